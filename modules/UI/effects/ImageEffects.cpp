/*
 * Image effects that rewrite pixel memory in place through BitmapData. The blur works on raw,
 * still premultiplied bytes, one line and one channel at a time, while the colour effects and
 * blends go pixel by pixel through readStraight and writeStraight, so their formulas see straight
 * colour whatever the image format. Brightness, contrast and grey scale produce new channel values
 * from a pixel alone; the two applyBlend overloads combine it with another pixel or a fixed colour
 * through blendPixel, which calls blendChannel per channel. Float results pass through toByte,
 * which rounds and clamps them. Images that are null come back untouched.
 */
#include "ImageEffects.h"

#include <vector>

namespace Tazu
{

namespace
{
    // One line of one channel, blurred with the triangle kernel of a stack blur: two running
    // box sums of length radius + 1, the first looking forward, the second backward.
    void blurLine (juce::uint8* start, int count, int stride, int radius, std::vector<juce::uint32>& forward)
    {
        // A line of one pixel is its own mean. From here on count is at least 2, so forward has
        // more than radius + 1 entries and the first outer sum stays inside it.
        if (count <= 1)
            return;

        // Positions beyond either end read the edge pixel, so the windows keep their full length
        // and the divisor is the same everywhere.
        auto at = [&] (int i) -> juce::uint32
        { return start[juce::jlimit (0, count - 1, i) * stride]; };

        // forward[i + radius] = sum of s[i .. i + radius] for i in [-radius, count - 1]
        const int n = count + radius;
        // The caller passes the same vector for every line, so its storage is reused once it has
        // grown to the longest line.
        forward.resize ((size_t) n);
        juce::uint32 sum = 0;
        for (int k = 0; k <= radius; ++k)
            sum += at (-radius + k);
        // This pass reads the whole line before the next one writes to it, which is what lets the
        // blur work in place.
        for (int i = -radius; i < count; ++i)
        {
            forward[(size_t) (i + radius)] = sum;
            sum += at (i + radius + 1);
            sum -= at (i);
        }

        // out[x] = sum of forward[x - radius .. x] (indices shifted by radius)
        const juce::uint32 divisor = (juce::uint32) ((radius + 1) * (radius + 1));
        juce::uint32 outer = 0;
        for (int k = 0; k <= radius; ++k)
            outer += forward[(size_t) k];
        for (int x = 0; x < count; ++x)
        {
            // Adding half the divisor rounds to the nearest value instead of down.
            start[x * stride] = (juce::uint8) ((outer + divisor / 2) / divisor);
            // After the last pixel there is no further window; sliding once more would read one
            // entry past the end of forward.
            if (x + 1 < count)
            {
                outer += forward[(size_t) (x + 1 + radius)];
                outer -= forward[(size_t) x];
            }
        }
    }

    // Calls fn with the address and format of each pixel, row by row; fn changes the pixel by
    // writing through the pointer.
    template <typename Fn>
    void forEachPixel (juce::Image& image, Fn&& fn)
    {
        if (! image.isValid())
            return; // e.g. a picture that did not decode
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                fn (data.getPixelPointer (x, y), data.pixelFormat);
    }

    // Reads a pixel as straight (not premultiplied) ARGB.
    juce::PixelARGB readStraight (const juce::uint8* p, juce::Image::PixelFormat format)
    {
        juce::PixelARGB c;
        if (format == juce::Image::ARGB)
        {
            // The copy is converted, not the image, so the caller has to store its result with
            // writeStraight, which premultiplies again.
            c = *reinterpret_cast<const juce::PixelARGB*> (p);
            c.unpremultiply();
        }
        else if (format == juce::Image::RGB)
        {
            const auto& rgb = *reinterpret_cast<const juce::PixelRGB*> (p);
            c = juce::PixelARGB (255, rgb.getRed(), rgb.getGreen(), rgb.getBlue());
        }
        else
        {
            // A single-channel pixel is treated as the alpha of white, so it can serve as a blend
            // source like a mask.
            c = juce::PixelARGB (*p, 255, 255, 255);
        }
        return c;
    }

    // Counterpart of readStraight. RGB drops the alpha and a single-channel image keeps nothing
    // but the alpha, so the colour part of a result is lost there.
    void writeStraight (juce::uint8* p, juce::Image::PixelFormat format, juce::PixelARGB c)
    {
        if (format == juce::Image::ARGB)
        {
            c.premultiply();
            *reinterpret_cast<juce::PixelARGB*> (p) = c;
        }
        else if (format == juce::Image::RGB)
        {
            reinterpret_cast<juce::PixelRGB*> (p)->setARGB (255, c.getRed(), c.getGreen(), c.getBlue());
        }
        else
        {
            *p = c.getAlpha();
        }
    }

    // Rounding happens before clamping, so results outside the byte range end at 0 or 255 instead
    // of wrapping round.
    juce::uint8 toByte (float v)
    {
        return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v));
    }

    template <typename Fn>
    void mapColourChannels (juce::Image& image, Fn&& fn)
    {
        // Such an image holds no colour, and its value would come back unchanged as alpha.
        if (image.getFormat() == juce::Image::SingleChannel)
            return;

        forEachPixel (image, [&] (juce::uint8* p, juce::Image::PixelFormat format)
                      {
        auto c = readStraight (p, format);
        c.setARGB (c.getAlpha(), fn (c.getRed()), fn (c.getGreen()), fn (c.getBlue()));
        writeStraight (p, format, c); });
    }
} // namespace

void stackBlur (juce::Image& image, int radius)
{
    if (! image.isValid())
        return;

    // The upper limit also bounds the sums in blurLine, which are 32 bits wide.
    radius = juce::jlimit (minBlurRadius, maxBlurRadius, radius);

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // Every byte of a pixel counts as a channel, alpha included. Because ARGB is blurred
    // premultiplied, transparent pixels add no colour to their neighbours.
    const int channels = data.pixelStride;
    std::vector<juce::uint32> scratch;

    for (int y = 0; y < data.height; ++y)
        for (int c = 0; c < channels; ++c)
            blurLine (data.getLinePointer (y) + c, data.width, data.pixelStride, radius, scratch);

    // The vertical pass reads what the horizontal one wrote; stepping by lineStride turns a column
    // into a line for blurLine.
    for (int x = 0; x < data.width; ++x)
        for (int c = 0; c < channels; ++c)
            blurLine (data.getPixelPointer (x, 0) + c, data.height, data.lineStride, radius, scratch);
}

void applyGreyScale (juce::Image& image)
{
    if (image.getFormat() == juce::Image::SingleChannel)
        return;

    forEachPixel (image, [] (juce::uint8* p, juce::Image::PixelFormat format)
                  {
        auto c = readStraight (p, format);
        // The weights add up to 1, so greys keep their value; pure green gives 0.59 x 255 =
        // 150.45, stored as 150.
        const auto v = toByte (0.30f * c.getRed() + 0.59f * c.getGreen() + 0.11f * c.getBlue());
        c.setARGB (c.getAlpha(), v, v, v);
        writeStraight (p, format, c); });
}

void applyContrast (juce::Image& image, float contrast)
{
    applyBrightnessContrast (image, 0.0f, contrast);
}

void applyBrightnessContrast (juce::Image& image, float brightness, float contrast)
{
    // The shift comes before the scaling around 127.5, and clamping waits until the end.
    // Brightness 20 and contrast 50 give shift 51 and factor 1.5, so 100 becomes (151 - 127.5) x
    // 1.5 + 127.5 = 162.75, stored as 163.
    const float shift = juce::jlimit (-100.0f, 100.0f, brightness) * 2.55f;
    const float factor = (100.0f + juce::jlimit (-100.0f, 100.0f, contrast)) / 100.0f;

    mapColourChannels (image, [=] (juce::uint8 v)
                       { return toByte (((float) v + shift - 127.5f) * factor + 127.5f); });
}

juce::uint8 blendChannel (BlendMode mode, juce::uint8 source, juce::uint8 destination)
{
    // The products need int, as they exceed a byte. Adding 127 before dividing by 255 rounds to
    // nearest: multiply of 128 and 128 is 16511 / 255 = 64.
    const int s = source, d = destination;
    switch (mode)
    {
        case BlendMode::normal:
            return source;
        case BlendMode::multiply:
            return (juce::uint8) ((s * d + 127) / 255);
        case BlendMode::screen:
            return (juce::uint8) (255 - ((255 - s) * (255 - d) + 127) / 255);
        case BlendMode::overlay:
            // The destination picks the branch: dark values are multiplied, light ones screened,
            // both doubled. Source 100 over destination 64 gives 12927 / 255 = 50.
            return d < 128 ? (juce::uint8) ((2 * s * d + 127) / 255)
                           : (juce::uint8) (255 - (2 * (255 - s) * (255 - d) + 127) / 255);
        case BlendMode::darken:
            return (juce::uint8) juce::jmin (s, d);
        case BlendMode::lighten:
            return (juce::uint8) juce::jmax (s, d);
        case BlendMode::add:
            return (juce::uint8) juce::jmin (255, s + d);
        case BlendMode::subtract:
            // The source is taken away from the destination, so swapping the arguments changes the
            // result.
            return (juce::uint8) juce::jmax (0, d - s);
        case BlendMode::difference:
            return (juce::uint8) std::abs (d - s);
    }
    return source;
}

namespace
{
    // Moves each destination channel towards its blended value by the fraction a, and the alpha
    // towards 255 by the same fraction. With an opaque source at opacity 0.5 in normal mode, 200
    // over 100 gives 150 and a destination alpha of 55 becomes 155. Both pixels must be straight.
    juce::PixelARGB blendPixel (BlendMode mode, juce::PixelARGB src, juce::PixelARGB dst, float opacity)
    {
        const float a = (float) src.getAlpha() / 255.0f * opacity;
        auto mix = [&] (juce::uint8 s, juce::uint8 d)
        {
            return toByte ((float) d + ((float) blendChannel (mode, s, d) - (float) d) * a);
        };
        const auto alpha = toByte ((float) dst.getAlpha() + (255.0f - (float) dst.getAlpha()) * a);
        juce::PixelARGB out;
        out.setARGB (alpha, mix (src.getRed(), dst.getRed()), mix (src.getGreen(), dst.getGreen()), mix (src.getBlue(), dst.getBlue()));
        return out;
    }
} // namespace

void applyBlend (juce::Image& destination, const juce::Image& source, BlendMode mode, float opacity, juce::Point<int> position)
{
    if (! destination.isValid() || ! source.isValid())
        return;

    // The overlap is in destination coordinates, so subtracting position gives the source pixel. A
    // 10 pixel wide source at x = -3 covers destination columns 0 to 6 and is read from columns 3
    // to 9.
    const auto area = destination.getBounds().getIntersection (source.getBounds() + position);
    if (area.isEmpty())
        return;

    juce::Image::BitmapData dst (destination, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            auto* d = dst.getPixelPointer (x, y);
            const auto s = readStraight (src.getPixelPointer (x - position.x, y - position.y), src.pixelFormat);
            writeStraight (d, dst.pixelFormat, blendPixel (mode, s, readStraight (d, dst.pixelFormat), opacity));
        }
    }
}

void applyBlend (juce::Image& destination, juce::Colour colour, BlendMode mode)
{
    if (! destination.isValid() || destination.getFormat() == juce::Image::SingleChannel)
        return;

    // juce::Colour hands out straight components, which is the form blendPixel expects.
    const juce::PixelARGB src (colour.getAlpha(), colour.getRed(), colour.getGreen(), colour.getBlue());
    forEachPixel (destination, [&] (juce::uint8* p, juce::Image::PixelFormat format)
                  {
        const auto d = readStraight (p, format);
        auto out = blendPixel (mode, src, d, 1.0f);
        // blendPixel raises the alpha wherever the colour covers; putting the old one back keeps
        // the shape of the picture.
        out.setAlpha (d.getAlpha());
        writeStraight (p, format, out); });
}

} // namespace Tazu
