#include "GUI_SettingsFrame.h"

GUI_SettingsFrame::GUI_SettingsFrame (Tazu::JsonFile& settingsIn, Controller& controllerIn, ProductManager& productManagerIn)
    : settings (settingsIn), controller (controllerIn), productManager (productManagerIn), grid ({}, nullptr)
{
    setTitle ("settings");
    setDescription ("settings");
    addAndMakeVisible (grid);
    productManager.addListener (this);
}

GUI_SettingsFrame::~GUI_SettingsFrame()
{
    productManager.removeListener (this);
}

void GUI_SettingsFrame::resized()
{
    grid.setBounds (getLocalBounds());
}

void GUI_SettingsFrame::setDefaultFolders (const juce::StringArray&) {}

void GUI_SettingsFrame::updateContent()
{
    grid.updateContent();
}

void GUI_SettingsFrame::productsChanged()
{
    updateContent();
}

void GUI_SettingsFrame::taskStateChanged (Task task, State state, float)
{
    if (task == Task::moveContentFolder && state == State::finished)
        updateContent();
}

juce::Component* GUI_SettingsFrame::getPage (int index) const
{
    return grid.getComponentForItem (index);
}

int GUI_SettingsFrame::getNumItems()
{
    return 0;
}

juce::Component* GUI_SettingsFrame::refreshComponentForItem (int, bool, juce::Component* existing)
{
    delete existing;
    return nullptr;
}

bool GUI_SettingsFrame::layoutItems()
{
    return true;
}
