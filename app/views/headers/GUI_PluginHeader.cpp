/*
 * Presents the first product of a list of ids: title, version, action button, menu and a panel
 * with screenshot, logo, badge and description. update() copies the product's state into the
 * controls and drops the loaded artwork, which the next paint reads again from the metadata cache.
 * Artwork requests finish later and cause another drop and repaint through the async update.
 * Clicks and menu choices go to the Controller, while the product manager's listener calls bring
 * state and progress back.
 */
#include "views/headers/GUI_PluginHeader.h"

#include "AppBehaviour.h"
#include "AppIcons.h"
#include "views/common/LookAndFeelFonts.h"
#include "views/style/GuiPalette.h"

#include "controller/Controller.h"
#include "views/content/GUI_ProductCard.h"

#include <Metadata.h>
#include <effects/SvgRasteriser.h>
#include <effects/WebpImage.h>

#include <algorithm>
#include <jobs/PluginLocations.h>

namespace
{
constexpr float panelTop = 74.0f, panelHeight = 158.0f, panelCorner = 4.0f;
// The picture spans 84 to 222 inside a panel spanning 74 to 232, leaving ten pixels above and
// below. At the widest aspect it is 2 x 138 = 276 pixels wide.
constexpr float pictureTop = 84.0f, pictureHeight = 138.0f, widestAspect = 2.0f, pictureCorner = 4.0f;
constexpr float pictureGap = 20.0f, fadeWidth = 24.0f;
// Logo and badge share a centre line: 114 + 15 and 117.5 + 11.5 both give 129. Moving one means
// moving the other.
constexpr float logoTop = 114.0f, logoHeight = 30.0f, badgeGap = 12.0f, badgeTop = 117.5f, badgeHeight = 23.0f;
constexpr float badgeCorner = 4.6f, descriptionTop = 154.0f, descriptionBottom = 222.0f;
constexpr int descriptionLines = 10;

// Ids start at 1 because a dismissed menu reports 0.
enum MenuItem
{
    installItem = 1,
    uninstallItem,
    verifyItem,
    versionHistoryItem
};

/** The picture drawn to fill the area, its cut sides fading out over fadeWidth pixels. */
juce::Image fadedFill (const juce::Drawable& picture, juce::Rectangle<float> area)
{
    // At least one pixel each way, since an area narrower than half a pixel would otherwise round
    // to an empty image.
    const auto w = juce::jmax (1, juce::roundToInt (area.getWidth()));
    const auto h = juce::jmax (1, juce::roundToInt (area.getHeight()));
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        // The scope destroys the Graphics before the pixels are opened below, so the drawing is
        // complete when the mask is applied.
        juce::Graphics g (image);
        picture.drawWithin (g, { 0.0f, 0.0f, (float) w, (float) h }, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination, 1.0f);
    }

    // The mask: a horizontal ramp from transparent at both ends to opaque fadeWidth in.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int x = 0; x < w; ++x)
    {
        const auto centre = (float) x + 0.5f;
        // Measured from the pixel's centre to the nearer side: column 0 gets 0.5 / 24, an alpha of
        // 5, column 23 gets 250, and column 24 is the first left opaque. In an image narrower than
        // 48 pixels the two ramps meet before reaching full opacity.
        const auto opacity = juce::jlimit (0.0f, 1.0f, juce::jmin (centre, (float) w - centre) / fadeWidth);
        if (opacity >= 1.0f)
            continue;
        // JUCE's ARGB pixels are premultiplied, so multiplyAlpha scales the colour channels along
        // with the alpha. The cast relies on the image having been created as ARGB.
        const auto alpha = (juce::uint8) juce::roundToInt (opacity * 255.0f);
        for (int y = 0; y < h; ++y)
            reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->multiplyAlpha (alpha);
    }
    return image;
}
} // namespace

GUI_PluginHeader::GUI_PluginHeader (Controller& controllerIn, ProductManager& productManagerIn, Metadata& metadataIn)
    : controller (controllerIn), productManager (productManagerIn), metadata (metadataIn)
{
    title.setSize (titleWidth, titleHeight);
    title.setTopLeftPosition (0, 0);

    menuButton.icon = AppIcons::get().menuIcon;
    menuButton.backgroundColour = GuiPalette::headerMenuButton.withAlpha (0.5f);
    menuButton.foregroundColour = GuiPalette::primaryText;
    menuButton.setSize (menuButtonSize, menuButtonSize);

    downloadButton.setSize (downloadButtonWidth, downloadButtonHeight);

    versionLabel.setSize (versionWidth, versionHeight);
    versionLabel.setColour (juce::Label::textColourId, GuiPalette::headerVersionText);
    versionLabel.setJustificationType (juce::Justification::bottomRight);

    // setSize can run resized(), which aligns the children by their own widths, so their sizes are
    // set before this.
    setSize (initialWidth, height);
    setTitle ("plugin");
    setDescription ("plugin");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    addAndMakeVisible (versionLabel);
    addAndMakeVisible (title);
    addAndMakeVisible (downloadButton);
    addAndMakeVisible (menuButton);
    downloadButton.onClick = [this]
    { downloadClicked(); };
    menuButton.onClick = [this]
    { showMenu(); };

    // Registered last, as the listener calls write to the button and label set up above.
    productManager.addListener (this);
}

GUI_PluginHeader::~GUI_PluginHeader()
{
    // Both steps stop callbacks into a header that is going away: no more listener calls, and no
    // async update left pending.
    productManager.removeListener (this);
    cancelPendingUpdate();
}

// An empty list yields id 0, which callers then look up like any other id.
int GUI_PluginHeader::shownId() const
{
    return productIds.isEmpty() ? 0 : productIds.getFirst();
}

// The list is taken by value so that productStateChanged can pass productIds itself; the copy is
// then moved back into the member.
void GUI_PluginHeader::update (juce::Array<int> newIds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    productIds = std::move (newIds);
    const auto& product = productManager.getProduct (shownId());
    const auto& info = product.info;
    const auto status = product.status.load();

    const auto& icons = AppIcons::get();
    // An installed product keeps the button enabled so that it isn't drawn darkened, though
    // downloadClicked does nothing in that state.
    downloadButton.setEnabled (status == product::Instance::download || status == product::Instance::update
                               || status == product::Instance::installed);
    downloadButton.icon = status == product::Instance::installed ? icons.checkIcon : icons.downloadIcon;
    // Cleared first, or the installed colour would stay on the icon after the product becomes
    // outdated or is removed.
    downloadButton.iconColour.reset();
    if (status == product::Instance::installed)
        downloadButton.iconColour = GuiPalette::headerInstalled;
    // A download that ended leaves no fill behind.
    if (std::none_of (productIds.begin(), productIds.end(), [this] (int id)
                      { return productManager.hasProduct (id) && productManager.getProduct (id).action.load() == product::Instance::downloading; }))
        downloadButton.progress = 0.0;
    // Every remaining status reads "Install", with the button disabled unless the status is
    // download.
    downloadButton.setButtonText (status == product::Instance::update      ? "Update"
                                  : status == product::Instance::installed ? "Latest Version"
                                                                           : "Install");

    const auto catalogueVersion = juce::String::fromUTF8 (info.version.c_str());
    auto versionText = catalogueVersion;
    // An outdated product shows both versions, for example 1.2.0, an arrow and 1.3.0. If the two
    // strings are equal, only one is shown.
    if (status == product::Instance::update)
    {
        const auto installedVersion = getInstalledPluginVersion (PluginInstallRecord (info, productManager.getVst2Folder()));
        versionText = installedVersion == catalogueVersion
                          ? installedVersion
                          : installedVersion + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + catalogueVersion;
    }
    versionLabel.setText (versionText, juce::dontSendNotification);

    // Clearing the artwork here makes the next paint load that of the product now shown instead of
    // keeping the previous one's.
    description = {};
    logo.reset();
    screenshot.reset();
    if (! info.clientDescription.empty())
        description = juce::String::fromUTF8 (info.clientDescription.c_str());

    const auto id = info.id;
    // The id is recorded before the requests go out, so the repeated updates that follow state
    // changes don't ask again for the same product.
    if (requestedIds.count (id) == 0)
    {
        requestedIds.insert (id);
        // Runs on the metadata thread under the message-manager lock, so the header cannot
        // go meanwhile; a completion for a product no longer shown is dropped.
        juce::WeakReference<GUI_PluginHeader> weakThis (this);
        const auto onDone = [weakThis, id]
        {
            if (auto* header = weakThis.get())
                if (header->shownId() == id)
                    header->triggerAsyncUpdate();
        };
        metadata.requestIcon (info.clientLogo, onDone);
        metadata.requestIcon (info.clientScreenshot, onDone);
        metadata.requestProductJson (id);
    }
    repaint();
}

// A change to any listed product refreshes the header, not just to the one shown, because the
// progress reset in update() looks at all of them.
void GUI_PluginHeader::productStateChanged (int productId)
{
    if (productIds.contains (productId))
        update (productIds);
}

void GUI_PluginHeader::progressChanged (int productId)
{
    if (! productIds.contains (productId))
        return;
    // Only a download fills the button: the share of files present that a verification
    // reports (most of an outdated plug-in's) is no progress of anything under way.
    const auto& product = productManager.getProduct (productId);
    // The value comes from whichever listed product reported last, even if it isn't the first. A
    // 0.0 removes the fill.
    downloadButton.progress = product.action.load() == product::Instance::downloading ? product.progress.completion.load() : 0.0;
    downloadButton.repaint();
}

// The drawables must be dropped because paint loads only those that are null. Completions that
// arrive close together can merge into a single call.
void GUI_PluginHeader::handleAsyncUpdate()
{
    logo.reset();
    screenshot.reset();
    repaint();
}

void GUI_PluginHeader::downloadClicked()
{
    const auto id = shownId();
    // The status is read at the click, so a product that has just been installed isn't downloaded
    // again.
    const auto status = productManager.getProduct (id).status.load();
    if (status == product::Instance::download || status == product::Instance::update)
        controller.download (id);
}

juce::PopupMenu GUI_PluginHeader::makeProductMenu()
{
    // Enabled states are a snapshot from when the menu opens. Uninstall is also offered for an
    // incompatible product, Verify depends only on the product being idle, and Version History is
    // always available.
    const auto& product = productManager.getProduct (shownId());
    const auto status = product.status.load();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (installItem, "Install", status == product::Instance::download || status == product::Instance::update);
    menu.addItem (uninstallItem, "Uninstall", status == product::Instance::installed || status == product::Instance::update || status == product::Instance::incompatible);
    menu.addItem (verifyItem, "Verify", product.isIdle());
    menu.addItem (versionHistoryItem, "Version History");
    return menu;
}

void GUI_PluginHeader::runMenuItem (int itemId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The product shown now, which may differ from the one shown when the menu opened.
    const auto id = shownId();
    switch (itemId)
    {
        case installItem:
            controller.download (id);
            break;
        case uninstallItem:
            controller.deleteProduct (id);
            break;
        case verifyItem:
            controller.deepVerify (id);
            break;
        case versionHistoryItem:
            controller.versionHistory (id);
            break;
        // Reached with 0 when the menu is dismissed.
        default:
            break;
    }
}

void GUI_PluginHeader::showMenu()
{
    // The choice arrives after this method has returned, possibly after the header is deleted,
    // hence the safe pointer.
    juce::Component::SafePointer<GUI_PluginHeader> safeThis (this);
    makeProductMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton), [safeThis] (int chosen)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->runMenuItem (chosen); });
}

// Gives an empty File when the link has no cache entry, which loadDrawable treats as no artwork.
juce::File GUI_PluginHeader::getArtworkCacheFile (const juce::String& link)
{
    const auto cache = Metadata::getLogoCache (link.toStdString());
    return cache.has_value() ? cache->file() : juce::File();
}

// Kind 0 selects the logo and any other value the screenshot. Null means no usable file yet, so a
// later paint tries again.
std::unique_ptr<juce::Drawable> GUI_PluginHeader::loadDrawable (int kind) const
{
    // An id the manager no longer knows (after a sign-out) has no artwork; asking for it
    // on every paint would only log the unknown id again and again.
    if (! productManager.hasProduct (shownId()))
        return {};
    const auto& info = productManager.getProduct (shownId()).info;
    const auto link = juce::String::fromUTF8 ((kind == 0 ? info.clientLogo : info.clientScreenshot).c_str());
    const auto file = getArtworkCacheFile (link);
    if (file == juce::File() || ! file.existsAsFile())
        return {};
    // SVG files stay vector drawables, which lets paint recolour the logo; everything else is
    // wrapped as a bitmap.
    if (file.getFileName().endsWithIgnoreCase (".svg"))
    {
        juce::MemoryBlock bytes;
        return file.loadFileAsData (bytes) ? Tazu::parseSvg (bytes) : nullptr;
    }

    const auto image = Tazu::loadImage (file);
    if (! image.isValid())
        return {};
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (image);
    return drawable;
}

void GUI_PluginHeader::resized()
{
    // Laid out from the right edge inwards. The menu button takes its position from the download
    // button, so that one is placed first.
    versionLabel.setTopLeftPosition (getWidth() - rightInset - versionLabel.getWidth(), versionTop);
    downloadButton.setTopLeftPosition (getWidth() - rightInset - downloadButton.getWidth(), buttonTop);
    menuButton.setTopLeftPosition (downloadButton.getX() - buttonGap - menuButton.getWidth(), downloadButton.getY());
}

void GUI_PluginHeader::paint (juce::Graphics& g)
{
    g.setColour (GuiPalette::headerPanelBackground);
    g.fillRoundedRectangle ({ 0.0f, panelTop, (float) getWidth(), panelHeight }, panelCorner);

    auto left = 10.0f;
    // With the menu button at x 600 this leaves 580 pixels, so the content ends at 590, ten short
    // of the button. A narrow header gives 0 rather than a negative width.
    auto avail = (float) juce::jmax (0, menuButton.getX() - 20);

    if (screenshot == nullptr)
        screenshot = loadDrawable (1);
    if (logo == nullptr)
    {
        // Recoloured once, straight after loading, because replaceColour alters the drawable
        // itself.
        logo = loadDrawable (0);
        if (logo != nullptr)
            logo->replaceColour (GuiPalette::logoArtwork, GuiPalette::primaryText);
    }

    if (screenshot != nullptr)
    {
        const auto bounds = screenshot->getDrawableBounds();
        // A 1920 x 1080 picture has aspect 1.78 and becomes about 245 wide. One of 3:1 is held to
        // 276, filled and cropped with faded sides. A zero height gives aspect 0 and so no width.
        const auto aspect = bounds.getHeight() > 0 ? bounds.getWidth() / bounds.getHeight() : 0.0f;
        const auto w = juce::jmin (aspect > widestAspect ? widestAspect * pictureHeight : aspect * pictureHeight, avail);
        const juce::Rectangle<float> area (left, pictureTop, w, pictureHeight);
        {
            juce::Graphics::ScopedSaveState state (g);
            juce::Path clip;
            clip.addRoundedRectangle (area, pictureCorner);
            g.reduceClipRegion (clip);
            if (aspect <= widestAspect)
                screenshot->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
            else if (w > 0)
            {
                g.setOpacity (1.0f); // images are drawn with the current colour's opacity
                g.drawImage (fadedFill (*screenshot, area), area);
            }
        }
        // The gap shrinks to what is left, so avail can't go below zero. For w 276 and avail 580
        // the step is 296, leaving 284; for avail 284 the step is 284, leaving 0.
        const auto step = w + juce::jmin (pictureGap, avail - w);
        left += step;
        avail -= step;
    }

    if (logo != nullptr)
    {
        juce::String badge;
        // A logo already loaded can outlast its product in the manager; the badge then stays
        // empty.
        if (productManager.hasProduct (shownId()))
        {
            const auto& product = productManager.getProduct (shownId());
            badge = product.status.load() == product::Instance::update                              ? "UPDATE"
                    : GUI_ProductCard::isNewProduct (product.info, controller.getBehaviour().now()) ? "NEW"
                                                                                                    : "";
        }
        const auto badgeFont = fontFor (*this, 400, 12.0f);
        const auto textWidth = badge.isEmpty() ? 0.0f : badgeFont.getStringWidthFloat (badge);
        // The 32 is the badge gap of 12 plus 20 of padding in the box. With 284 available and text
        // 40 wide, the logo gets 212, and 212 + 12 + 60 fills the row exactly.
        const auto logoWidth = badge.isEmpty() ? avail : avail - juce::jmin (textWidth + 32.0f, avail);

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<float> (left, logoTop, avail, logoHeight).getSmallestIntegerContainer());
        const juce::Rectangle<float> target (left, logoTop, logoWidth, logoHeight);
        const juce::RectanglePlacement placement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        logo->drawWithin (g, target, placement, 1.0f);
        if (badge.isNotEmpty())
        {
            // Repeats the placement used for drawing to find the logo's real right edge, so the
            // badge sits beside a narrow logo rather than at the end of its slot.
            const auto drawn = placement.appliedTo (logo->getDrawableBounds(), target);
            const juce::Rectangle<float> box (drawn.getRight() + badgeGap, badgeTop, textWidth + 20.0f, badgeHeight);
            g.setColour (GuiPalette::notice.withMultipliedAlpha (0.3f));
            g.fillRoundedRectangle (box, badgeCorner);
            g.setColour (GuiPalette::notice);
            g.setFont (badgeFont);
            g.drawText (badge, box, juce::Justification::centred, false);
        }
    }

    if (description.isNotEmpty())
    {
        // Without a logo the text moves up to the picture's top edge and gains its height, 138
        // pixels instead of 68. The final scale of 1.0 keeps the letters from being squeezed to
        // fit.
        const auto top = logo != nullptr ? descriptionTop : pictureTop;
        g.setColour (GuiPalette::primaryText);
        g.setFont (fontFor (*this, 500, 17.0f));
        g.drawFittedText (description, juce::Rectangle<float> (left, top, avail, descriptionBottom - top).toNearestInt(), juce::Justification::topLeft, descriptionLines, 1.0f);
    }
}
