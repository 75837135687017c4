/*
 * Steps through a juce::var with one of two cursors: an index for an array, a pointer into the
 * property set for an object. The cursor not in use is the same in begin and end, so comparing
 * both serves either kind. For any other value begin equals end at once.
 */
#include "VarIterator.h"

namespace Tazu
{

namespace
{
    juce::NamedValueSet* membersOf (const juce::var& value)
    {
        if (value.isArray())
            return nullptr;
        if (auto* object = value.getDynamicObject())
            return &object->getProperties();
        return nullptr;
    }
} // namespace

VarIterator::VarIterator (const juce::var* iterated, int pos, const juce::NamedValueSet::NamedValue* current)
    : value (iterated), position (pos), member (current)
{
}

VarIterator VarIterator::begin (const juce::var& value)
{
    if (auto* members = membersOf (value))
        return { &value, 0, members->begin() };
    return { &value, 0, nullptr };
}

VarIterator VarIterator::end (const juce::var& value)
{
    // Three elements give positions 0 to 2 and an end of 3; an empty array ends where it begins.
    if (auto* array = value.getArray())
        return { &value, array->size(), nullptr };
    if (auto* members = membersOf (value))
        return { &value, 0, members->end() };
    return { &value, 0, nullptr };
}

VarIterator& VarIterator::operator++()
{
    if (value->isArray())
        ++position;
    else if (member != nullptr)
        ++member;
    return *this;
}

bool VarIterator::operator!= (const VarIterator& other) const
{
    // value is not compared, so both sides must come from the same var.
    return position != other.position || member != other.member;
}

VarIterator::Item VarIterator::operator*() const
{
    if (auto* array = value->getArray())
        return { juce::var (position), position < array->size() ? array->getReference (position) : juce::var() };
    if (member != nullptr)
        return { juce::var (member->name.toString()), member->value };
    return {};
}

} // namespace Tazu
