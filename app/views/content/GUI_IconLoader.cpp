#include "GUI_IconLoader.h"

#include "products/Metadata.h"
#include "products/ProductManager.h"
#include "views/style/GuiPalette.h"

#include <effects/ImageEffects.h>
#include <effects/SvgRasteriser.h>
#include <effects/WebpImage.h>

#include <algorithm>

namespace
{
juce::Image copyOf (const juce::Image& image)
{
    return image.createCopy();
}

/** The source glowMargin wider on every side, stack-blurred by glowBlurRadius: made at
    1 / haloScale of that size (margin and radius scaled alike), which the blur hides. */
juce::Image haloOf (const juce::Image& source)
{
    constexpr int scale = GUI_IconLoader::haloScale;
    constexpr int margin = GUI_IconLoader::glowMargin;
    const int width = (source.getWidth() + 2 * margin + scale - 1) / scale;
    const int height = (source.getHeight() + 2 * margin + scale - 1) / scale;
    juce::Image halo (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (halo);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (source, juce::Rectangle<float> ((float) margin, (float) margin, (float) source.getWidth(), (float) source.getHeight()) / (float) scale);
    }
    Tazu::stackBlur (halo, GUI_IconLoader::glowBlurRadius / scale);
    return halo;
}

/** Loaders whose views were hidden, the most recent first. Message thread. */
std::vector<GUI_IconLoader*>& hiddenLoaders()
{
    static std::vector<GUI_IconLoader*> loaders;
    return loaders;
}

void forget (GUI_IconLoader* loader)
{
    auto& loaders = hiddenLoaders();
    loaders.erase (std::remove (loaders.begin(), loaders.end(), loader), loaders.end());
}

GUI_IconLoader::LogoReader& logoReaderForTesting()
{
    static GUI_IconLoader::LogoReader reader;
    return reader;
}

/** Workers whose job outlived its loader. Each gets a last job that posts its release to
    the message thread, so a worker is deleted only once idle; what is left at shutdown is
    waited for there (the jobs give up at their next check). Message thread. */
class RetiredWorkers : private juce::DeletedAtShutdown
{
public:
    static RetiredWorkers& get()
    {
        if (instance == nullptr)
            instance = new RetiredWorkers();
        return *instance;
    }

    static int count() { return instance != nullptr ? (int) instance->workers.size() : 0; }

    void retire (std::unique_ptr<Tazu::WorkerPool> worker)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* raw = worker.get();
        workers.push_back (std::move (worker));
        raw->addJob ([raw]
                     { juce::MessageManager::callAsync ([raw]
                                                        {
                                                            if (instance != nullptr)
                                                                instance->release (raw); }); });
    }

private:
    ~RetiredWorkers() override
    {
        for (auto& worker : workers)
            worker->removeAllJobs (true, -1);
        workers.clear();
        instance = nullptr;
    }

    void release (Tazu::WorkerPool* worker)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        workers.erase (std::remove_if (workers.begin(), workers.end(), [worker] (const auto& w)
                                       { return w.get() == worker; }),
                       workers.end());
    }

    static inline RetiredWorkers* instance = nullptr;
    std::vector<std::unique_ptr<Tazu::WorkerPool>> workers;
};

void multiplyAlpha (juce::Image& image, float factor)
{
    if (! image.hasAlphaChannel())
        return;

    // Premultiplied pixels: scaling every channel scales the alpha and keeps the colour.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            pixel->multiplyAlpha (factor);
        }
}
} // namespace

//==============================================================================
class GUI_IconLoader::LoadJob : public juce::ThreadPoolJob
{
public:
    LoadJob (int productIdIn, std::optional<juce::File> fileIn, juce::WeakReference<GUI_IconLoader> ownerIn, int releasesIn)
        : juce::ThreadPoolJob ("IconLoadJob"), productId (productIdIn), file (std::move (fileIn)), owner (std::move (ownerIn)), releases (releasesIn)
    {
    }

    JobStatus runJob() override
    {
        if (shouldExit())
            return jobHasFinished;

        const auto& testReader = logoReaderForTesting();
        const auto image = ! file.has_value() ? juce::Image() : testReader ? testReader (*file, this)
                                                                           : readLogo (*file, this);
        if (shouldExit())
            return jobHasFinished;

        auto rendered = renderVariants (image);
        if (shouldExit())
            return jobHasFinished;

        // The weak reference is only read on the message thread.
        juce::MessageManager::callAsync ([target = owner, id = productId, rendered = std::move (rendered), r = releases]() mutable
                                         {
                                             if (auto* loader = target.get(); loader != nullptr && loader->releases == r)
                                                 loader->deliver (id, std::move (rendered)); });
        return jobHasFinished;
    }

private:
    const int productId;
    const std::optional<juce::File> file;
    const juce::WeakReference<GUI_IconLoader> owner;
    const int releases; // a delivery after the images were released is dropped
};

//==============================================================================
GUI_IconLoader::GUI_IconLoader (ProductManager& productManagerIn, Metadata& metadataIn)
    : productManager (productManagerIn), metadata (metadataIn), pool (std::make_unique<Tazu::WorkerPool> ("Icons", 1, juce::Thread::Priority::low))
{
}

GUI_IconLoader::~GUI_IconLoader()
{
    JUCE_ASSERT_MESSAGE_THREAD
    forget (this);
    cancelPendingUpdate();
    removeAllJobs();

    // A job that did not stop within the short wait is decoding or rendering and stops at
    // its next check: it keeps the worker, which is released once it ended, rather than
    // hold the message thread (or have its thread killed).
    if (pool->getNumJobs() > 0)
        RetiredWorkers::get().retire (std::move (pool));

    listeners.clear();
    icons.clear();
    masterReference.clear();
}

const GUI_IconLoader::Icon& GUI_IconLoader::getIcon (int productId) const
{
    static const Icon empty;
    const auto it = icons.find (productId);
    return it != icons.end() ? it->second : empty;
}

void GUI_IconLoader::loadIconAsync (int productId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! productManager.hasProduct (productId))
        return;

    const auto logo = productManager.getProduct (productId).info.logo;
    juce::WeakReference<GUI_IconLoader> self (this);

    // Metadata calls this on its download thread while it holds the message-manager lock,
    // so the weak reference and the map are safe to touch there.
    metadata.requestIcon (logo, [self, productId, r = releases]
                          {
                              // A download that completes after the images were released
                              // loads nothing: the card asks again when it is drawn.
                              if (auto* loader = self.get(); loader != nullptr && loader->releases == r)
                              {
                                  loader->icons[productId].requested = false;
                                  loader->queueLoadJob (productId);
                              } });
    metadata.requestProductJson (productId);

    icons[productId].requested = true;
    queueLoadJob (productId);
}

void GUI_IconLoader::requestIcon (int productId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (getIcon (productId).requested || std::find (pendingRequests.begin(), pendingRequests.end(), productId) != pendingRequests.end())
        return;
    pendingRequests.push_back (productId);
    triggerAsyncUpdate();
}

void GUI_IconLoader::handleAsyncUpdate()
{
    const auto ids = std::exchange (pendingRequests, {});
    for (const auto id : ids)
        if (! getIcon (id).requested)
            loadIconAsync (id);
}

void GUI_IconLoader::setShown (bool isShown)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forget (this);
    if (isShown)
        return;

    auto& loaders = hiddenLoaders();
    loaders.insert (loaders.begin(), this);
    while ((int) loaders.size() > keptHiddenLoaders)
    {
        loaders.back()->releaseImages();
        loaders.pop_back();
    }
}

void GUI_IconLoader::releaseImages()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++releases;
    pool->removeAllJobs (true, 0); // a job told to stop posts nothing
    pendingRequests.clear();
    cancelPendingUpdate();
    juce::Array<int> dropped;
    for (auto& entry : icons)
    {
        if (entry.second.loaded)
            dropped.add (entry.first);
        entry.second = Icon();
    }
    // The cards let go of what they drew from the images.
    for (const auto id : dropped)
        listeners.call ([id] (Listener& l)
                        { l.iconLoaded (id); });
}

void GUI_IconLoader::queueLoadJob (int productId)
{
    // The logo link is read here, on the message thread (or under its lock): the worker
    // never reads the product table, which a catalogue load rebuilds on the message thread.
    if (! productManager.hasProduct (productId))
        return;

    auto file = getCacheFile (productManager.getProduct (productId).info.logo);
    pool->addJob (new LoadJob (productId, std::move (file), juce::WeakReference<GUI_IconLoader> (this), releases), true);
}

void GUI_IconLoader::deliver (int productId, Icon rendered)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! productManager.hasProduct (productId))
        return;

    auto& entry = icons[productId];
    entry.base = std::move (rendered.base);
    entry.contrast = std::move (rendered.contrast);
    entry.grey = std::move (rendered.grey);
    entry.greyBright = std::move (rendered.greyBright);
    entry.glow = std::move (rendered.glow);
    entry.greyGlow = std::move (rendered.greyGlow);
    entry.loaded = true;

    listeners.call ([productId] (Listener& l)
                    { l.iconLoaded (productId); });
}

void GUI_IconLoader::addListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.add (listener);
}

void GUI_IconLoader::removeListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.remove (listener);
}

void GUI_IconLoader::removeAllJobs()
{
    JUCE_ASSERT_MESSAGE_THREAD
    pool->removeAllJobs (true, shutdownWaitMs);
}

int GUI_IconLoader::getNumPendingJobs() const
{
    return pool->getNumJobs();
}

int GUI_IconLoader::getNumRetiredWorkers() { return RetiredWorkers::count(); }

void GUI_IconLoader::setLogoReaderForTesting (LogoReader reader) { logoReaderForTesting() = std::move (reader); }

//==============================================================================
std::optional<juce::File> GUI_IconLoader::getCacheFile (const std::string& logoLink)
{
    const auto cache = Metadata::getLogoCache (logoLink);
    if (! cache.has_value())
        return std::nullopt;
    return cache->file();
}

juce::Image GUI_IconLoader::readLogo (const juce::File& file, juce::ThreadPoolJob* job)
{
    if (! file.existsAsFile())
        return {};

    if (file.getFileName().endsWithIgnoreCase (".svg"))
    {
        juce::MemoryBlock bytes;
        return file.loadFileAsData (bytes) && bytes.getSize() > 0 ? Tazu::rasteriseSvg (bytes, svgSize, svgSize, job) : juce::Image();
    }

    return Tazu::loadImage (file);
}

GUI_IconLoader::Icon GUI_IconLoader::renderVariants (const juce::Image& image)
{
    Icon icon;
    if (! image.isValid())
        return icon;

    icon.base = juce::SoftwareImageType().convert (image);
    if (icon.base.getPixelData() == image.getPixelData())
        icon.base = copyOf (icon.base); // never share pixels with the caller's image

    icon.contrast = copyOf (icon.base);
    Tazu::applyContrast (icon.contrast, contrastAmount);

    icon.grey = copyOf (icon.base);
    Tazu::applyGreyScale (icon.grey);
    Tazu::applyBlend (icon.grey, GuiPalette::primaryText, Tazu::BlendMode::multiply);
    multiplyAlpha (icon.grey, greyAlpha);

    icon.greyBright = copyOf (icon.grey);
    Tazu::applyBrightnessContrast (icon.greyBright, greyBrightBrightness, greyBrightContrast);

    icon.glow = haloOf (icon.base);
    icon.greyGlow = haloOf (icon.grey);
    return icon;
}
