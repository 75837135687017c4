#include "GUI_ProductCard.h"

namespace
{
std::function<juce::Time()>& clockForTesting()
{
    static std::function<juce::Time()> clock;
    return clock;
}
} // namespace

bool GUI_ProductCard::AnimatedValue::advance() noexcept
{
    if (current == target)
        return false;
    current = current < target ? juce::jmin (target, current + step) : juce::jmax (target, current - step);
    return true;
}

GUI_ProductCard::GUI_ProductCard (ProductManager& productManagerIn, Controller& controllerIn, GUI_IconLoader& iconLoaderIn)
    : juce::Button ({}), productManager (productManagerIn), controller (controllerIn), iconLoader (iconLoaderIn), menuButton ("ellipsis-v.svg", 0.1f, true)
{
    setSize (cardWidth, cardHeight);
    iconLoader.addListener (this);
    addAndMakeVisible (menuButton);
    productManager.addListener (this);
}

GUI_ProductCard::~GUI_ProductCard()
{
    iconLoader.removeListener (this);
    productManager.removeListener (this);
}

void GUI_ProductCard::setProduct (int newProductId)
{
    if (newProductId != productId)
    {
        productId = newProductId;
        if (! iconLoader.getIcon (productId).requested)
            iconLoader.loadIconAsync (productId);
        repaint();
    }
    setSize (cardWidth, cardHeight);
}

void GUI_ProductCard::showContextMenu (juce::Component*) {}

std::vector<GUI_ProductCard::MenuEntry> GUI_ProductCard::menuEntries (const juce::String&, int, bool, bool)
{
    return {};
}

GUI_ProductCard::ClickAction GUI_ProductCard::clickActionFor (bool rightButton, int, bool)
{
    return rightButton ? ClickAction::showMenu : ClickAction::none;
}

bool GUI_ProductCard::isNewProduct (const product::Info&, juce::Time)
{
    return false;
}

void GUI_ProductCard::setClockForTesting (std::function<juce::Time()> clock)
{
    clockForTesting() = std::move (clock);
}

void GUI_ProductCard::drawIcon (juce::Graphics&, juce::Rectangle<float>, float, float) const {}
void GUI_ProductCard::mouseEnter (const juce::MouseEvent& e) { juce::Button::mouseEnter (e); }
void GUI_ProductCard::mouseExit (const juce::MouseEvent& e) { juce::Button::mouseExit (e); }
void GUI_ProductCard::resized() {}
void GUI_ProductCard::clicked (const juce::ModifierKeys&) {}
void GUI_ProductCard::paintButton (juce::Graphics&, bool, bool) {}
void GUI_ProductCard::iconLoaded (int id)
{
    if (id == productId)
        repaint();
}
void GUI_ProductCard::productStateChanged (int) {}
void GUI_ProductCard::progressChanged (int) {}
void GUI_ProductCard::timerCallback() {}
void GUI_ProductCard::setTarget (AnimatedValue&, float) {}
void GUI_ProductCard::runMenuResult (int) {}
