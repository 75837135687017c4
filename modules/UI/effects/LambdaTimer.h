#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace Tazu
{

/** A timer that calls a function; message thread. The function may delete the timer
    or replace onTimer: it runs from a copy. */
class LambdaTimer : public juce::Timer
{
public:
    LambdaTimer() = default;
    explicit LambdaTimer (std::function<void()> fn) : onTimer (std::move (fn)) {}
    ~LambdaTimer() override { stopTimer(); }

    std::function<void()> onTimer;

    void timerCallback() override
    {
        if (auto fn = onTimer)
            fn();
    }
};

} // namespace Tazu
