/*
 * Names fixed ARGB colours in which the top byte is the alpha, so several entries are one tone at
 * different strengths.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours the content headers paint with. */
struct HeaderColours
{
    static inline const juce::Colour text { 0xff94aac2u };
    static inline const juce::Colour panel { 0x26000000u };
    /* Alpha 0xb2 is 178 of 255, black at about 70 percent. */
    static inline const juce::Colour barTrack { 0xb2000000u };
    static inline const juce::Colour cancel { 0xffff662au };
    static inline const juce::Colour transparent { 0x00000000u };
    /* The RGB of text at alpha 0x99, which is 153 of 255 or 60 percent. */
    static inline const juce::Colour queueStatusDetail { 0x9994aac2u };
    static inline const juce::Colour expStatusDetail { 0x99acbdd5u };
    static inline const juce::Colour versionText { 0xff677483u };
    static inline const juce::Colour menuButton { 0x80344253u };
    static inline const juce::Colour downloadButton { 0xff252f3au };
    static inline const juce::Colour progress { 0xff01e789u };
    static inline const juce::Colour installedCheck { 0xff01e789u };
    static inline const juce::Colour badge { 0xfffaa020u };
    static inline const juce::Colour logoOriginal { 0xffe0e0e8u };
    /* The RGB of text again, at about half strength. */
    static inline const juce::Colour searchHint { 0x8094aac2u };
};
