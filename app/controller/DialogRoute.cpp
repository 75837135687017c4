/*
 * Packs each dialog call into one Request and hands it to a single routing function, which gives
 * it either to an installed test handler or, by its kind, to the matching static helper of
 * MainComponent. The three public functions differ only in the fields they fill; everything else
 * keeps the Request's defaults.
 */
#include "DialogRoute.h"

#include "MainComponent.h"

namespace DialogRoute
{
namespace
{
    std::function<void (Request)>& testHandler()
    {
        // Shared by every call in the process and built on first use, so it exists whichever
        // static initialiser asks first.
        static std::function<void (Request)> handler;
        return handler;
    }

    void route (Request request)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (auto& handler = testHandler())
        {
            // The handler takes the whole request and the return follows, so no request reaches
            // both the handler and a real dialog.
            handler (std::move (request));
            return;
        }

        // MainComponent's helpers find the MainComponent above the origin (nothing is
        // shown without one) and apply the confirmation setting.
        switch (request.kind)
        {
            case Request::Kind::show:
                MainComponent::showDialogFrom (request.origin, request.title, request.message, request.buttons, std::move (request.onResult), request.skip, request.substitutions);
                break;
            case Request::Kind::confirmDestructive:
                MainComponent::confirmDestructiveFrom (request.origin, request.title, request.message, request.buttons, std::move (request.onResult), request.settingKey, request.substitutions);
                break;
            // This kind passes on only the origin and the message; the title and button that
            // showError() fills in are seen by a handler alone.
            case Request::Kind::error:
                MainComponent::showErrorFrom (request.origin, request.message);
                break;
        }
    }
} // namespace

void show (juce::Component& origin,
           const juce::String& title,
           const juce::String& message,
           const juce::String& buttons,
           std::function<void (int)> onResult,
           bool skip,
           const Substitutions& substitutions)
{
    Request r;
    r.kind = Request::Kind::show;
    r.origin = &origin;
    r.title = title;
    r.message = message;
    r.buttons = buttons;
    r.onResult = std::move (onResult);
    r.skip = skip;
    r.substitutions = substitutions;
    route (std::move (r));
}

void confirmDestructive (juce::Component& origin,
                         const juce::String& title,
                         const juce::String& message,
                         const juce::String& buttons,
                         std::function<void (int)> onResult,
                         const juce::String& settingKey,
                         const Substitutions& substitutions)
{
    Request r;
    r.kind = Request::Kind::confirmDestructive;
    r.origin = &origin;
    r.title = title;
    r.message = message;
    r.buttons = buttons;
    r.onResult = std::move (onResult);
    // skip stays false here, since the setting behind this key decides instead.
    r.settingKey = settingKey;
    r.substitutions = substitutions;
    route (std::move (r));
}

void showError (juce::Component& origin, const juce::String& message)
{
    Request r;
    r.kind = Request::Kind::error;
    r.origin = &origin;
    r.title = "Error";
    r.message = message;
    r.buttons = "OK";
    route (std::move (r));
}

void setHandlerForTesting (std::function<void (Request)> handler) { testHandler() = std::move (handler); }

} // namespace DialogRoute
