/*
 * Gives a grid model's optional callbacks neutral defaults, so a subclass has to write just the
 * item count and the component factory.
 */
#include "GridViewModel.h"

namespace Tazu
{

// Names count from one: index 0 gives "Item 1".
juce::String GridViewModel::getNameForItem (int index) { return "Item " + juce::String (index + 1); }
bool GridViewModel::isItemSelectable (int) { return true; }
void GridViewModel::itemClicked (int, const juce::MouseEvent&) {}
void GridViewModel::itemDoubleClicked (int, const juce::MouseEvent&) {}
void GridViewModel::backgroundClicked (const juce::MouseEvent&) {}
void GridViewModel::selectedItemsChanged (int) {}
void GridViewModel::deleteKeyPressed (int) {}
void GridViewModel::returnKeyPressed (int) {}
void GridViewModel::gridWasScrolled() {}
juce::var GridViewModel::getDragSourceDescription (const juce::SparseSet<int>&) { return {}; }
bool GridViewModel::mayDragToExternalWindows() { return true; }
juce::String GridViewModel::getTooltipForItem (int) { return {}; }
juce::MouseCursor GridViewModel::getMouseCursorForItem (int) { return juce::MouseCursor::NormalCursor; }
// This default goes with the empty size from getContentSize: the model places nothing and fixes no
// size, so the content is sized to the items and layoutFinished applies.
bool GridViewModel::layoutItems() { return false; }
void GridViewModel::layoutFinished() {}
std::optional<juce::Point<int>> GridViewModel::getContentSize() { return std::nullopt; }
juce::String GridViewModel::getAccessibilityTitleForItem (int index) { return juce::String (index + 1); }

} // namespace Tazu
