/*
 * Sorts an action message by testing it against fixed words and prefixes, then cuts the payload
 * out of those that carry one. parse starts from a result of kind unknown and fills just the
 * fields its branch needs, so the other fields keep their defaults. Folder errors go through
 * splitPermissionError and progress numbers through parseFraction.
 */
#include "ActionMessage.h"

#include <cmath>
#include <cstdlib>

namespace
{
void splitPermissionError (const juce::String& field, const juce::StringArray& knownFolders, ActionMessage& result)
{
    // A folder on this system may hold ":" itself, so the folders the sender can name
    // are matched first, the longest one winning.
    int matched = -1;
    // Matching starts at -1, and the test includes the colon, so "/data" does not claim a field
    // that starts with "/data2:".
    for (const auto& folder : knownFolders)
        if (folder.isNotEmpty() && folder.length() > matched && field.startsWith (folder + ":"))
            matched = folder.length();

    if (matched < 0)
    {
        // The search starts past a drive colon: "C:\Data:denied" is searched from 2, finds the
        // colon at 7 and gives folder "C:\Data" and text "denied".
        const auto from = field.length() > 1 && field[1] == ':' ? 2 : 0;
        const auto colon = field.indexOfChar (from, ':');
        // Without a separator the whole field is the folder and text stays empty.
        if (colon < 0)
        {
            result.folder = field;
            return;
        }
        matched = colon;
    }

    result.folder = field.substring (0, matched);
    result.text = field.substring (matched + 1);
}
} // namespace

double ActionMessage::parseFraction (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return 0.0;
    char* end = nullptr;
    const auto value = std::strtod (trimmed.c_str(), &end);
    // The number must reach the end of the text, so "0.5x" gives 0, as do "nan", "inf" and an
    // overflowing "1e999".
    if (end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
        return 0.0;
    return value;
}

ActionMessage ActionMessage::parse (const juce::String& message, const juce::StringArray& knownFolders)
{
    ActionMessage result;

    if (message == "show_login")
        result.kind = Kind::showLogin;
    else if (message == "hide_login")
        result.kind = Kind::hideLogin;
    else if (message == "logout")
        result.kind = Kind::logout;
    else if (message == "load_data")
        result.kind = Kind::loadData;
    else if (message.startsWith ("verifycontent:"))
    {
        result.kind = Kind::verifyContent;
        result.failed = message.contains ("fail:");
    }
    else if (message.startsWith ("permission_error:"))
    {
        result.kind = Kind::permissionError;
        splitPermissionError (message.substring (juce::String ("permission_error:").length()), knownFolders, result);
    }
    else if (message.startsWith ("install:start:"))
    {
        result.kind = Kind::installStart;
        result.label = message.fromFirstOccurrenceOf ("install:start:", false, false);
    }
    else if (message.startsWith ("install:finished"))
        result.kind = Kind::installFinished;
    else if (message == "firstrun:start")
        result.kind = Kind::firstRunStart;
    else if (message == "firstrun:end")
        result.kind = Kind::firstRunEnd;
    else if (message.startsWith ("firstrun:status:"))
    {
        result.kind = Kind::firstRunStatus;
        // Whatever stands before the last colon is dropped: "firstrun:status:copy:0.25" gives
        // 0.25.
        result.value = parseFraction (message.fromLastOccurrenceOf (":", false, false));
    }

    return result;
}
