/*
 * Builds each icon of the sign-in form as one string that carries its own drawing, so no image
 * file is needed. A getter passes its key and shapes to svg() on first use and keeps the result in
 * a static local, so later calls return a reference to the same string until the process ends.
 */
#include "LoginIcons.h"

namespace Tazu::LoginIcons
{

namespace
{
    // Shapes in body use a 24 by 24 grid. A key must hold no slash, because the first one after
    // the prefix marks where the markup begins.
    juce::String svg (const char* key, const char* body)
    {
        // Starting from a juce::String makes each + join text; two plain char pointers could not
        // be added.
        return juce::String ("inline:") + key + "/<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" + body
               + "</svg>";
    }
} // namespace

const juce::String& solidUser()
{
    static const auto spec = svg ("solid-user",
                                  "<circle cx=\"12\" cy=\"7\" r=\"5\"/>"
                                  "<path d=\"M2 23c0-5.5 4.5-9 10-9s10 3.5 10 9z\"/>");
    return spec;
}

const juce::String& solidLock()
{
    // The even-odd rule leaves the second outline, the inside of the shackle, unfilled.
    static const auto spec = svg ("solid-lock",
                                  "<path fill-rule=\"evenodd\" d=\"M6 10V7a6 6 0 0 1 12 0v3h1.5A1.5 1.5 0 0 1 21 11.5v10A1.5 1.5 0 0 1 "
                                  "19.5 23h-15A1.5 1.5 0 0 1 3 21.5v-10A1.5 1.5 0 0 1 4.5 10zM9 10h6V7a3 3 0 0 0-6 0z\"/>");
    return spec;
}

const juce::String& solidEye()
{
    // Even-odd filling cuts a hole of radius 4.5 into the eye; the circle of radius 2.2 then fills
    // its middle.
    static const auto spec = svg ("solid-eye",
                                  "<path fill-rule=\"evenodd\" d=\"M12 4C6.5 4 2.4 8 1 12c1.4 4 5.5 8 11 8s9.6-4 11-8c-1.4-4-5.5-8-11-8z"
                                  "M12 7.5a4.5 4.5 0 1 1 0 9 4.5 4.5 0 0 1 0-9z\"/>"
                                  "<circle cx=\"12\" cy=\"12\" r=\"2.2\"/>");
    return spec;
}

const juce::String& solidEyeSlash()
{
    static const auto spec = svg ("solid-eye-slash",
                                  "<path fill-rule=\"evenodd\" d=\"M12 4C6.5 4 2.4 8 1 12c1.4 4 5.5 8 11 8s9.6-4 11-8c-1.4-4-5.5-8-11-8z"
                                  "M12 7.5a4.5 4.5 0 1 1 0 9 4.5 4.5 0 0 1 0-9z\"/>"
                                  "<path d=\"M3.5 1.5l19 19-2 2-19-19z\"/>");
    return spec;
}

const juce::String& loginKey()
{
    static const auto spec = svg ("login-key",
                                  "<path fill-rule=\"evenodd\" d=\"M7 5a6 6 0 0 1 5.7 8H23v4h-3v3h-4v-3h-3.3A6 6 0 1 1 7 5z"
                                  "M7 9a2 2 0 1 0 0 4 2 2 0 0 0 0-4z\"/>");
    return spec;
}

const juce::String& loginSignUp()
{
    static const auto spec = svg ("login-sign-up",
                                  "<path d=\"M13 2h8a2 2 0 0 1 2 2v16a2 2 0 0 1-2 2h-8v-3h7V5h-7z\"/>"
                                  "<path d=\"M9 6l6 6-6 6v-4H1v-4h8z\"/>");
    return spec;
}

} // namespace Tazu::LoginIcons
