#pragma once

#include "../ProductInfo.h"

/** Moves the Welko user files (favourites, likes, bookmarks, tags, preferences, user
    presets and samples) from the old shared folder <common documents>/Tazu/welko into the
    Welko user folder below the user-content root, for Welko 4.5.0 and later. A target that
    already holds data wins; the old file stays. Does nothing without an absolute
    user-content root. Runs on the message thread (ProductManager posts it there). */
void moveWelkoUserContent (const product::Info& product, const juce::String& userFolderRoot);
