#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace Tazu
{

/** Walks the elements of an array (key: the index) or the members of an object (key:
    the member name) held in a juce::var, in their own order; any other value is an
    empty range. The iterated var must outlive the iterator and stay unchanged. */
class VarIterator
{
public:
    using Item = std::pair<juce::var, juce::var>;

    static VarIterator begin (const juce::var& value);
    static VarIterator end (const juce::var& value);

    VarIterator& operator++();
    bool operator!= (const VarIterator& other) const;
    Item operator*() const;

private:
    VarIterator (const juce::var* iterated, int position, const juce::NamedValueSet::NamedValue* member);

    const juce::var* value = nullptr;
    int position = 0;
    const juce::NamedValueSet::NamedValue* member = nullptr;
};

/** Range over a var for range-based for: for (auto [key, value] : iterate (v)).
    Holds its own copy of the var (sharing the array or object), so a temporary works. */
struct VarRange
{
    juce::var value;
    VarIterator begin() const { return VarIterator::begin (value); }
    VarIterator end() const { return VarIterator::end (value); }
};

inline VarRange iterate (const juce::var& value)
{
    return { value };
}

} // namespace Tazu
