/*
 * Shows one product as a clickable card and turns clicks and menu choices into controller calls.
 * Cards are reused: setProduct switches the product id, and everything shown is read from the
 * ProductManager and the icon loader at paint time. Notifications from both carry a product id,
 * are ignored for other products, and mostly end in a repaint. Two animated values, hover and
 * busy, are stepped by a timer that runs while one of them is still short of its target. Painting
 * goes through a fade mask near the top of a viewport, then draws tile, icon, badge, ring, title
 * and pill in that order.
 */
#include "GUI_ProductCard.h"

#include "AppBehaviour.h"
#include "ContentDependencies.h"

#include <Drawing.h>
#include <LookAndFeel.h>

namespace
{
constexpr float tileCorner = 7.0f;
constexpr float tileAlpha = 0.125f;
constexpr float tileHoverAlpha = 0.055f;
constexpr int iconInset = 6;
constexpr float ringSize = 58.0f;
constexpr float ringThickness = 2.0f;
constexpr float ringDarkAlpha = 0.75f;
// The ring's centre moves up by half of this, 11.5 pixels, to make room for the pill, which is 23
// pixels high.
constexpr int ringPillOffset = 23;
// Progress from this value on counts as finished, and paintContent then leaves out the ring and
// its dark backdrop.
constexpr double fullProgress = 0.99999997;
constexpr float pillCorner = 4.6f;
constexpr int menuButtonInset = 4;

const StateStyle& styleOf (const product::Instance& product)
{
    // An idle product is described by its status, a working one by its running action, so a
    // product being updated shows the job's text and colours instead of those for "update".
    return product.isIdle() ? styleForStatus (product.status.load()) : styleForJob (product.action.load());
}

bool isBusyAction (int action)
{
    // These are the actions that bring up the progress ring. Other actions still make the product
    // non-idle for clicks and the menu, but show no ring.
    return action == product::Instance::downloading || action == product::Instance::verifying || action == product::Instance::uninstalling;
}
} // namespace

//==============================================================================
bool GUI_ProductCard::AnimatedValue::advance() noexcept
{
    // Comparing floats exactly works here because the last step assigns the target itself. With a
    // step of 0.1, a value of 0.95 heading for 1 is within one step and becomes exactly 1. The
    // factor 1.0001 lets a distance that rounding left slightly above one step still count as the
    // last one, instead of costing an extra tick.
    if (current == target)
        return false;
    // The last step lands exactly on the target, whatever the rounding of the steps before.
    current = std::abs (target - current) <= step * 1.0001f ? target : current + (current < target ? step : -step);
    // The step that arrives also reports true, so that the caller paints the final value.
    return true;
}

//==============================================================================
GUI_ProductCard::GUI_ProductCard (ProductManager& productManagerIn, Controller& controllerIn, GUI_IconLoader& iconLoaderIn)
    : juce::Button ({}),
      productManager (productManagerIn),
      controller (controllerIn),
      iconLoader (iconLoaderIn),
      menuButton ("ellipsis-v.svg", 0.1f, true)
{
    setSize (cardWidth, cardHeight);
    iconLoader.addListener (this);

    // Reachable from the keyboard only: the mouse always reaches the card.
    menuButton.setWantsKeyboardFocus (true);
    menuButton.setMouseClickGrabsKeyboardFocus (true);
    menuButton.onClick = [this]
    { showContextMenu (&menuButton); };
    // The button is made transparent instead of invisible, because JUCE gives no keyboard focus to
    // a component that is not visible. With its clicks switched off, the mouse goes through to the
    // card below.
    menuButton.setAlpha (0.0f);
    menuButton.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (menuButton);

    productManager.addListener (this);
}

GUI_ProductCard::~GUI_ProductCard()
{
    // Both registrations from the constructor are undone here, otherwise the loader or the manager
    // would call into a destroyed card. Both are held by reference and must outlive it.
    JUCE_ASSERT_MESSAGE_THREAD
    iconLoader.removeListener (this);
    productManager.removeListener (this);
}

void GUI_ProductCard::setProduct (int newProductId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (newProductId != productId)
    {
        productId = newProductId; // the icon is asked for when the card is first drawn
        // The cached picture is keyed by hover, completion and scale but not by product, so it
        // would show the previous product's icon if it stayed.
        iconCache = {};

        const auto& product = productManager.getProduct (productId);
        menuButton.setButtonText (product.info.displayName + " actions");
        // Painting never draws this text. JUCE offers a button's text to screen readers as its
        // title, so it has to follow the product's state, as it does again in productStateChanged.
        setButtonText (product.info.displayName + " " + styleOf (product).action);

        // A reused card starts at its new product's state instead of fading from the old one.
        hover = { 0.0f, 0.0f, hoverStep };
        const float busyNow = isBusyAction (product.action.load()) ? 1.0f : 0.0f;
        // Current value and target are the same, so the ring of a product that is already busy
        // appears at full strength at once.
        busy = { busyNow, busyNow, busyStep };
        // Both values now rest at their targets, so a fade left over from the old product has
        // nothing more to move.
        stopTimer();
        repaint();
    }
    setSize (cardWidth, cardHeight);
}

//==============================================================================
std::vector<GUI_ProductCard::MenuEntry> GUI_ProductCard::menuEntries (const juce::String& category, int status, bool idle, bool canUninstallNow)
{
    // The entries depend on the arguments alone. For a busy product of category "main" they are
    // Version History enabled, Verify disabled, a separator and Uninstall disabled, with no
    // Download.
    const auto& style = styleForStatus (status);
    std::vector<MenuEntry> entries;

    if (category == "main")
        entries.push_back ({ versionHistoryItem, "Version History", true });
    entries.push_back ({ verifyItem, "Verify", style.canVerify && idle });
    // Id 0 stands for a separator. A popup menu also reports 0 when it is dismissed, so no real
    // entry may use it.
    entries.push_back ({ 0, {}, false });
    // Download is left out when it is not possible, while Verify and Uninstall stay in the menu
    // greyed out.
    if (style.canDownload && idle)
        entries.push_back ({ downloadItem, "Download", true });

    // The reason is given only where status and idleness would allow uninstalling and
    // canUninstallNow alone forbids it.
    if (style.canUninstall && idle)
        entries.push_back (canUninstallNow ? MenuEntry { uninstallItem, "Uninstall", true }
                                           : MenuEntry { uninstallItem, "Uninstall [Disabled: required expansion]", false });
    else
        entries.push_back ({ uninstallItem, "Uninstall", false });

    return entries;
}

GUI_ProductCard::ClickAction GUI_ProductCard::clickActionFor (bool rightButton, int status, bool idle)
{
    // The order of the tests matters. The right button opens the menu even during a job. A left
    // click on a busy product asks to cancel, whatever its status, so a product with status
    // "update" starts its download when idle and cancels when busy.
    if (rightButton)
        return ClickAction::showMenu;
    if (! idle)
        return ClickAction::cancelDownload;
    if (status == product::Instance::download || status == product::Instance::update)
        return ClickAction::download;
    return ClickAction::none;
}

bool GUI_ProductCard::isNewProduct (const product::Info& info, juce::Time currentTime)
{
    // The parts are cut out by position, so "2024-03-09" gives 2024, 3 and 9 and the separators
    // are not looked at. An empty text gives year 0.
    const auto date = juce::String (info.paymentDate);
    const int year = date.substring (0, 4).getIntValue();
    const int month = date.substring (5, 7).getIntValue();
    const int day = date.substring (8, 10).getIntValue();
    if (year <= 0)
        return false; // no date: never new

    // JUCE counts months from 0, hence the minus one. The time is midnight, local time, at the
    // start of that day, and the product stops being new exactly newForDays days later.
    const juce::Time bought (year, month - 1, day, 0, 0, 0, 0, true);
    return currentTime - bought < juce::RelativeTime::days (newForDays);
}

//==============================================================================
void GUI_ProductCard::showContextMenu (juce::Component* target)
{
    // A null target means the menu was opened with the mouse; otherwise it is attached to the
    // given component.
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& product = productManager.getProduct (productId);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    for (const auto& entry : menuEntries (juce::String (product.info.category), product.status.load(), product.isIdle(), productManager.canUninstall (productId)))
    {
        if (entry.id == 0)
            menu.addSeparator();
        else
            menu.addItem (entry.id, entry.text, entry.enabled);
    }

    // Without a target the menu opens at a strip one pixel high, as wide as the card. For a card
    // at screen x 200 and the mouse at y 350 the strip starts at 204, 340.
    auto options = juce::PopupMenu::Options().withMinimumWidth (getWidth());
    if (target != nullptr)
        options = options.withTargetComponent (target);
    else
        options = options.withTargetScreenArea ({ getScreenX() + 4, juce::Desktop::getMousePosition().y - 10, getWidth(), 1 });

    // The menu answers later, when the card may be gone or may have been given another product.
    // The weak reference covers the first case. The remembered id covers the second, where the
    // choice would otherwise act on a product the user did not pick.
    juce::WeakReference<GUI_ProductCard> self (this);
    const int shownId = productId;
    menu.showMenuAsync (options, [self, shownId] (int result)
                        {
                            if (auto* card = self.get(); card != nullptr && card->productId == shownId)
                                card->runMenuResult (result); });
}

void GUI_ProductCard::runMenuResult (int result)
{
    // The ids are those handed out by menuEntries. A new entry needs a case here too, or choosing
    // it does nothing, just like dismissing the menu.
    switch (result)
    {
        case uninstallItem:
            controller.deleteProduct (productId);
            break;
        case verifyItem:
            controller.deepVerify (productId);
            break;
        case downloadItem:
            controller.download (productId);
            break;
        case versionHistoryItem:
            controller.versionHistory (productId);
            break;
        default:
            break; // dismissed
    }
}

void GUI_ProductCard::clicked (const juce::ModifierKeys& modifiers)
{
    const auto& product = productManager.getProduct (productId);
    switch (clickActionFor (modifiers.isRightButtonDown(), product.status.load(), product.isIdle()))
    {
        case ClickAction::showMenu:
            showContextMenu (nullptr);
            break;
        case ClickAction::cancelDownload:
            controller.cancelDownload (productId);
            break;
        case ClickAction::download:
            controller.download (productId);
            break;
        case ClickAction::none:
            break;
    }
}

//==============================================================================
void GUI_ProductCard::setTarget (AnimatedValue& value, float target)
{
    value.target = target;
    if (value.hasArrived())
        return;
    // A running timer is left alone, because starting it again would restart its interval and
    // delay the next step of the other value.
    if (! isTimerRunning())
        startTimerHz (animationHz);
}

void GUI_ProductCard::timerCallback()
{
    // Both steps are taken before the test. Calling them inside the || would skip busy whenever
    // hover moved, and the ring would stand still during a hover fade.
    const bool hoverMoved = hover.advance();
    const bool busyMoved = busy.advance();
    if (hoverMoved || busyMoved)
        repaint();
    if (hover.hasArrived() && busy.hasArrived())
        stopTimer();
}

void GUI_ProductCard::mouseEnter (const juce::MouseEvent& e)
{
    // Button keeps its own over and down state in these handlers, so the base call has to stay.
    juce::Button::mouseEnter (e);
    setTarget (hover, 1.0f);
}

void GUI_ProductCard::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    setTarget (hover, 0.0f);
}

void GUI_ProductCard::resized()
{
    // The tile takes the top cardWidth pixels and the title strip the rest. The menu button is a
    // square at the strip's right end: a strip 50 pixels high gives a button of 42 by 42 after the
    // inset.
    auto strip = getLocalBounds().withTrimmedTop (cardWidth);
    menuButton.setBounds (strip.removeFromRight (strip.getHeight()).reduced (menuButtonInset));
}

void GUI_ProductCard::iconLoaded (int id)
{
    if (id != productId)
        return;
    // The cached picture was made from earlier variants, and its key would not reveal that they
    // have been replaced.
    iconCache = {};
    repaint();
}

void GUI_ProductCard::drawCachedIcon (juce::Graphics& g, juce::Rectangle<float> area, float hoverAmount, float completion)
{
    // While the hover fades, draw directly; at rest the drawn icon is kept, so repainting a
    // view costs one unscaled image per card.
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // During a fade each frame has another hover amount, so a cached picture would be rebuilt for
    // every frame and never reused. Without a loaded icon drawIcon paints nothing, and no blank
    // picture is kept.
    if ((hoverAmount > 0.0f && hoverAmount < 1.0f) || ! iconLoader.getIcon (productId).loaded)
    {
        iconCache = {};
        drawIcon (g, area, hoverAmount, completion);
        return;
    }

    // At rest the hover amount is 0 or 1, so what usually triggers a redraw is a hover that has
    // ended, a change in completion, or a move to a display with another scale.
    if (! iconCache.isValid() || cachedHover != hoverAmount || cachedCompletion != completion || cachedScale != scale)
    {
        // The picture has physical pixels: a card 200 wide at scale 1.5 gets 300. The transform
        // below lets drawIcon keep working in card coordinates. It covers the whole card because
        // the halo reaches beyond the icon area.
        iconCache = juce::Image (juce::Image::ARGB, juce::roundToInt (getWidth() * scale), juce::roundToInt (getHeight() * scale), true);
        juce::Graphics c (iconCache);
        c.addTransform (juce::AffineTransform::scale (scale));
        c.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        drawIcon (c, area, hoverAmount, completion);
        cachedHover = hoverAmount;
        cachedCompletion = completion;
        cachedScale = scale;
    }

    g.setOpacity (1.0f); // an image is drawn with the current colour's alpha
    if (scale == 1.0f)
        g.drawImageAt (iconCache, 0, 0);
    else
        g.drawImageTransformed (iconCache, juce::AffineTransform::scale (1.0f / scale));
}

void GUI_ProductCard::productStateChanged (int id)
{
    if (id != productId)
        return;

    const auto& product = productManager.getProduct (productId);
    setButtonText (product.info.displayName + " " + styleOf (product).action);
    // Only the target changes here, so the ring fades in or out, unlike in setProduct.
    setTarget (busy, isBusyAction (product.action.load()) ? 1.0f : 0.0f);
    repaint();
}

void GUI_ProductCard::progressChanged (int id)
{
    if (id == productId)
        repaint();
}

//==============================================================================
void GUI_ProductCard::paintButton (juce::Graphics& g, bool, bool)
{
    // Only cards that are drawn load their icons (a view holds a card per product).
    if (productId != 0 && ! iconLoader.getIcon (productId).requested)
        iconLoader.requestIcon (productId);

    // 1. Fade out under the pinned header: transparent above the viewport's fade start,
    //    opaque again fadeHeight pixels lower. The card is drawn whole into a layer that
    //    goes through the mask, so overlapping parts fade as one.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        // A view can set its own band through properties on the viewport; the defaults apply
        // otherwise.
        const int fadeStart = viewport->getProperties().getWithDefault ("fadeStart", defaultFadeStart);
        const int fadeHeight = viewport->getProperties().getWithDefault ("fadeHeight", defaultFadeHeight);
        const int top = viewport->getLocalPoint (this, juce::Point<int>()).y;

        // Only a card whose top lies above the band's end needs the mask. With a start of 100 and
        // a height of 40, a card at 150 is painted directly, without the cost of two extra images.
        if (fadeStart + fadeHeight - top > 0)
        {
            // With the same band and the card's top at 90, s is 10 and e is 50: the first 10 rows
            // are transparent, the next 40 fade in and the rest are opaque.
            const int s = fadeStart - top;
            if (s >= getHeight())
                return; // entirely under the header

            const int e = s + fadeHeight; // the band's end in card coordinates
            juce::Image mask (juce::Image::ARGB, getWidth(), getHeight(), true);
            {
                juce::Graphics m (mask);
                // A height of 0 gives a hard edge at s and avoids a gradient whose two ends
                // coincide.
                if (fadeHeight > 0)
                {
                    // The gradient keeps its true start even when s is negative, and just the
                    // filled area is clamped. With the card's top at 120 it runs from -20 to 20,
                    // so row 0 correctly begins at half opacity.
                    m.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), 0.0f, (float) s, juce::Colours::white, 0.0f, (float) e, false));
                    m.fillRect (0, juce::jmax (0, s), getWidth(), juce::jmax (0, e - juce::jmax (0, s)));
                }
                m.setColour (juce::Colours::white);
                m.fillRect (0, juce::jmax (0, e), getWidth(), juce::jmax (0, getHeight() - juce::jmax (0, e)));
            }

            const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
            // The layer has physical pixels to keep text and icon sharp on scaled displays, while
            // the mask stays in card coordinates.
            juce::Image layer (juce::Image::ARGB, juce::roundToInt (getWidth() * scale), juce::roundToInt (getHeight() * scale), true);
            {
                juce::Graphics l (layer);
                l.addTransform (juce::AffineTransform::scale (scale));
                paintContent (l);
            }
            g.reduceClipRegion (mask, {});
            g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / scale));
            return;
        }
    }

    paintContent (g);
}

void GUI_ProductCard::paintContent (juce::Graphics& g)
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();

    // 2.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The hover effect runs at double pace: it is complete at 0.5 and stays so up to 1. On
    // leaving, the card therefore keeps its full hover look for the first half of the fade.
    const float h = juce::jmin (2.0f * hover.current, 1.0f);
    const auto& product = productManager.getProduct (productId);
    const auto& style = styleOf (product);

    // 3.1 The tile.
    const juce::Rectangle<float> square (0.0f, 0.0f, width, width);
    // The tile's opacity goes from 0.125 at rest to 0.18 under the mouse.
    g.setColour (GuiPalette::cardTile.withAlpha (tileAlpha + tileHoverAlpha * h));
    g.fillRoundedRectangle (square, tileCorner);

    // 3.2 The icon.
    drawCachedIcon (g, square.reduced ((float) iconInset), h, (float) product.progress.completion.load());

    // 3.3 Badge: free wins over new.
    const bool isFree = product.info.isFree;
    if (isFree || isNewProduct (product.info, controller.getBehaviour().now()))
    {
        const auto colour = isFree ? GuiPalette::cardFreeBadge : GuiPalette::cardNewBadge;
        const juce::Rectangle<float> badge (width - 54.0f, 8.0f, 46.0f, 23.0f);
        g.setColour (colour);
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (colour.withAlpha (1.0f));
        g.setFont (fontFor (*this, 400, 12.0f));
        g.drawText (isFree ? "FREE" : "NEW", badge, juce::Justification::centred, false);
    }

    // 3.4 Progress ring.
    const float busyAmount = busy.current;
    if (busyAmount >= 0.01f)
    {
        const double p = ringProgress (product);

        // A finished job drops ring and backdrop at once, even while busy is still fading out.
        if (p < fullProgress)
        {
            g.setColour (GuiPalette::cardRingBackground.withAlpha (ringDarkAlpha * busyAmount));
            // The backdrop covers tile, icon and badge, which are already drawn. The pill comes
            // later and stays undimmed.
            g.fillRoundedRectangle (square, tileCorner);

            const float offset = style.action.isNotEmpty() ? (float) ringPillOffset : 0.0f;
            const auto circle = juce::Rectangle<float> (ringSize, ringSize).withCentre ({ width / 2.0f, (width - offset) / 2.0f });

            g.setColour (GuiPalette::cardRingTrack.withAlpha (ringDarkAlpha * busyAmount));
            g.drawEllipse (circle, ringThickness);

            juce::Path arc;
            // Angles start at the top and run clockwise, so a progress of 0.25 ends at three
            // o'clock. A negative progress gives an empty arc.
            arc.addCentredArc (circle.getCentreX(), circle.getCentreY(), ringSize / 2.0f, ringSize / 2.0f, 0.0f, 0.0f, (float) (juce::jmax (0.0, p) * juce::MathConstants<double>::twoPi), true);
            g.setColour (style.labelColour.withAlpha (busyAmount));
            g.strokePath (arc, juce::PathStrokeType (ringThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            g.setFont (fontFor (*this, 400, 15.0f));
            // The percentage is cut off, not rounded: 0.999 shows 99%, and 100% does not appear
            // while the ring is drawn.
            g.drawText (juce::String::formatted ("%d%%", (int) (p * 100.0)), circle, juce::Justification::centred, false);
        }
    }

    // 3.5 Title.
    g.setColour (GuiPalette::cardTitle);
    g.setFont (fontFor (*this, 500, 15.0f));
    Tazu::drawWrappedText (g, product.info.displayName, { 15.0f, width + 10.0f, juce::jmax (0.0f, width - 30.0f), juce::jmax (0.0f, height - width - 10.0f) }, juce::Justification::centredTop, 1.1f);

    // 3.6 Pill.
    if (style.action.isNotEmpty() && style.action != "installed")
    {
        // The pill ends 8 pixels above the tile's lower edge, the same margin as at its sides: on
        // a tile 200 wide it runs from 169 to 192.
        const juce::Rectangle<float> pill (8.0f, width - 31.0f, juce::jmax (0.0f, width - 16.0f), 23.0f);
        g.setColour (GuiPalette::cardPill);
        g.fillRoundedRectangle (pill, pillCorner);
        g.setColour (style.actionColour.withAlpha (0.3f));
        g.fillRoundedRectangle (pill, pillCorner);
        g.setColour (style.actionColour);
        g.setFont (fontFor (*this, 500, 13.0f));
        g.drawText (style.action.toUpperCase(), pill, juce::Justification::centred, false);
    }
}

double GUI_ProductCard::ringProgress (const product::Instance& product)
{
    // Verifying and uninstalling have a progress of their own. The ring follows that, while the
    // icon's colouring keeps using completion.
    const auto action = product.action.load();
    if (action == product::Instance::verifying || action == product::Instance::uninstalling)
        return product.progress.actionProgress.load();
    // While downloading, completion holds the downloaded share of the download's bytes.
    return product.progress.completion.load();
}

void GUI_ProductCard::drawIcon (juce::Graphics& g, juce::Rectangle<float> area, float hoverAmount, float completion) const
{
    const auto& icon = iconLoader.getIcon (productId);
    if (! icon.loaded)
        return;

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The inset shrinks from 10% to 6.6% of the width on hover, so in an area 200 wide the logo
    // grows from 160 to 173.6.
    const float d = w * (0.1f - 0.034f * hoverAmount);
    const juce::Rectangle<float> imageArea (x + d, y + d, juce::jmax (0.0f, w - 2.0f * d), juce::jmax (0.0f, h - 2.0f * d));
    const float lift = 0.066f * hoverAmount * w;
    // The halo grows evenly around its centre, from 200 to 226.4 in the same area, and sits a
    // tenth of the width lower than the area.
    const juce::Rectangle<float> glowArea (x - lift, y + 0.1f * w - lift, w * (1.0f + 0.132f * hoverAmount), h + 0.132f * hoverAmount * w);

    const auto draw = [&g] (const juce::Image& image, juce::Rectangle<float> target, float opacity)
    {
        if (! image.isValid() || opacity <= 0.0f)
            return;
        g.setOpacity (opacity);
        g.drawImage (image, target, juce::RectanglePlacement::centred);
    };
    // The halos are blurred: plain bilinear scaling shows no difference and costs less.
    const auto drawHalo = [&g, &draw] (const juce::Image& image, juce::Rectangle<float> target, float opacity)
    {
        // The saved state brings back the high resampling quality for the sharp images drawn after
        // the halo.
        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        draw (image, target, opacity);
    };

    // The grey logo is the ground on which the coloured one appears; once completion reaches 1 the
    // colour covers it fully and it is skipped.
    if (completion < 1.0f)
    {
        drawHalo (icon.greyGlow, glowArea, 0.5f);
        draw (icon.grey, imageArea, 1.0f);
        if (hoverAmount > 0.0f)
            draw (icon.greyBright, imageArea, hoverAmount);
    }

    if (completion > 0.0f)
    {
        // Squaring holds the colour back at first: at half completion it has an opacity of 0.25.
        const float a = completion * completion;
        drawHalo (icon.glow, glowArea, 0.5f * a);
        if (hoverAmount < 1.0f)
            draw (icon.base, imageArea, a);
        // During a hover fade the contrast variant comes in over the base. At full hover the base
        // is left out and contrast alone carries the colour.
        if (hoverAmount > 0.0f)
            draw (icon.contrast, imageArea, hoverAmount * a);
    }

    // The opacity set for the last image would otherwise stay on the context for whatever is drawn
    // next.
    g.setOpacity (1.0f);
}
