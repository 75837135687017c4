#pragma once

#include <juce_graphics/juce_graphics.h>

/** The application's named colours; every colour the views and the application's
    look and feel paint with is named here. Constants, read on the message thread. */
struct GuiPalette
{
    // The application palette.
    static inline const juce::Colour sidebarBackground { 0xff13161bu };
    static inline const juce::Colour backgroundGlow { 0xff143646u };
    static inline const juce::Colour contentBackground { 0xff191f26u };
    static inline const juce::Colour scrollBarThumb { 0xff94aac2u };
    static inline const juce::Colour scrollBarBackground { 0x66000000u };
    static inline const juce::Colour navButtonBackground { 0xff252f3au };
    static inline const juce::Colour navButtonText { 0xff94aac2u };
    static inline const juce::Colour notice { 0xfffaa020u };
    static inline const juce::Colour primaryText { 0xff94aac2u };
    static inline const juce::Colour subtleButtonBackground { 0x26000000u };
    static inline const juce::Colour subtleButtonText { 0xff94aac2u };
    static inline const juce::Colour headerPanelBackground { 0x26000000u };
    static inline const juce::Colour settingsPanelBackground { 0x26000000u };
    static inline const juce::Colour queueButtonBackground { 0xff0e1014u };

    // Window frame, title bar and window buttons.
    static inline const juce::Colour windowBackground { 0xff252f3au };
    static inline const juce::Colour titleBarBackground { 0xff252f3au };
    static inline const juce::Colour titleBarText { 0xff9ca0aau };
    static inline const juce::Colour windowButtonHover { 0x33ffffffu };
    static inline const juce::Colour closeButtonHover { 0xffff0000u };
    static inline const juce::Colour windowButtonShape { 0xffffffffu };

    // Controls of the application's look and feel.
    static inline const juce::Colour textButton { 0xff27313cu };
    static inline const juce::Colour iconButtonIcon { 0xff888888u };
    static inline const juce::Colour iconButtonIconOver { 0xffddddddu };
    static inline const juce::Colour iconButtonIconOn { 0xff444444u };
    static inline const juce::Colour iconButtonBackgroundOn { 0xff888888u };
    static inline const juce::Colour tick { 0xff4284ffu };
    static inline const juce::Colour toggleTrack { 0xff0a0d10u };
    static inline const juce::Colour progressFill { 0xff01e789u };
    static inline const juce::Colour progressText { 0xffffffffu };
    static inline const juce::Colour modalTitle { 0xffb5b7c4u };
    static inline const juce::Colour modalDefaultButton { 0xff01e789u };
    static inline const juce::Colour modalDefaultButtonText { 0xff242a3au };
    static inline const juce::Colour modalButton { 0x33000000u };
    static inline const juce::Colour accent { 0xff1ab188u };

    // Common widgets and the sidebar.
    static inline const juce::Colour barFill { 0xff00e789u };
    static inline const juce::Colour barTrack { 0x33242a3au };
    static inline const juce::Colour queueBarTrack { 0x33242a3au };

    // Product cards.
    static inline const juce::Colour cardTile { 0x00bcc6ffu }; // drawn at alpha 0.125, 0.18 under the mouse
    static inline const juce::Colour cardFreeBadge { 0x4d38bdf8u };
    static inline const juce::Colour cardNewBadge { 0x4dfaa020u };
    static inline const juce::Colour cardTitle { 0xff94aac2u };
    static inline const juce::Colour cardPill { 0xff252f3au };
    static inline const juce::Colour cardRingBackground { 0xff13161bu };
    static inline const juce::Colour cardRingTrack { 0xff0e1014u };

    // Content headers (queue, plug-in and expansions headers).
    static inline const juce::Colour headerBarTrack { 0xb2000000u };
    static inline const juce::Colour headerCancel { 0xffff662au };
    static inline const juce::Colour headerStatusDetail { 0xffacbdd5u };
    static inline const juce::Colour headerVersionText { 0xff677483u };
    static inline const juce::Colour headerMenuButton { 0xff344253u };
    static inline const juce::Colour headerInstalled { 0xff01e789u };
    static inline const juce::Colour headerProgress { 0xff01e789u };
    static inline const juce::Colour logoArtwork { 0xffe0e0e8u };

    // Settings pages: a folder that cannot be used, and the base hue of the disk-space segments.
    static inline const juce::Colour folderWarning { 0xb2ff0000u };
    static inline const juce::Colour diskSegment { 0xff01e789u };
};
