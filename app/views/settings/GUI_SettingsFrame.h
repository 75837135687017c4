#pragma once

#include "products/ProductManager.h"

#include <GridView.h>
#include <JsonFile.h>

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

/** The settings view: one scrolling column of five pages (header, file locations, content
    locations, plug-in formats, advanced), each a rounded panel, centred in the view. The
    frame is the grid's model and places the pages itself. All five pages are built by the
    constructor, so the stored folders, formats and options reach ProductManager before the
    first sign-in. Message thread only. */
class GUI_SettingsFrame : public juce::Component,
                          private Tazu::GridViewModel,
                          private ProductManager::Listener
{
public:
    static constexpr int numPages = 5;
    static constexpr int maxPageWidth = 670;
    static constexpr int pageWidthInset = 20;
    static constexpr int pageGap = 35;
    static constexpr int scrollBarThickness = 12;

    GUI_SettingsFrame (Tazu::JsonFile& settings, Controller& controller, ProductManager& productManager);
    ~GUI_SettingsFrame() override;

    void resized() override;

    /** Runs the "Default" action of every content row whose family key is in families. */
    void setDefaultFolders (const juce::StringArray& families);

    /** Asks the grid for every page again (each kept, only its width re-applied). */
    void updateContent();

    /** The product list changed: the pages are asked for again. */
    void productsChanged() override;

    /** The end of a content-folder move refreshes the pages; other calls do nothing. */
    void taskStateChanged (Task task, State state, float progress) override;

    /** The page shown at a grid index (0 header ... 4 advanced), null when there is none. */
    juce::Component* getPage (int index) const;

    Tazu::GridView& getGrid() noexcept { return grid; }

    /** A page's width in a grid of the given width: min(width, 670) - 20, at least 0. */
    static int pageWidthFor (int gridWidth);

private:
    int getNumItems() override;
    juce::Component* refreshComponentForItem (int index, bool isSelected, juce::Component* existing) override;
    bool layoutItems() override;

    Tazu::JsonFile& settings;
    Controller& controller;
    ProductManager& productManager;
    Tazu::GridView grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_SettingsFrame)
};
