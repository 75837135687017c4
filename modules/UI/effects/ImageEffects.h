#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Tazu
{

/** Image effects of the toolkit. They work on ARGB (premultiplied), RGB and
    single-channel images in place and may run on any thread for an image that
    no other thread touches. */

/** Radius limits of stackBlur: smaller radii are raised to 2, larger cut to 254. */
constexpr int minBlurRadius = 2;
constexpr int maxBlurRadius = 254;

/** Stack blur: each pixel becomes the triangle-weighted mean of its neighbours up to
    radius away (edges repeated), horizontally then vertically. */
void stackBlur (juce::Image& image, int radius);

/** Replaces every colour by its luminance (0.30 R + 0.59 G + 0.11 B), keeping alpha. */
void applyGreyScale (juce::Image& image);

/** contrast -100 (flat grey) .. 0 (unchanged) .. 100 (doubled distance from mid-grey). */
void applyContrast (juce::Image& image, float contrast);

/** brightness -100 .. 100 shifts every channel by brightness x 2.55, then contrast as above. */
void applyBrightnessContrast (juce::Image& image, float brightness, float contrast);

enum class BlendMode
{
    normal,
    multiply,
    screen,
    overlay,
    darken,
    lighten,
    add,
    subtract,
    difference
};

/** Blends one channel value (0..255, not premultiplied) of the source over the destination. */
juce::uint8 blendChannel (BlendMode mode, juce::uint8 source, juce::uint8 destination);

/** Blends source over destination (source's top-left at position) with the mode; the
    source's alpha times opacity says how much of the blend replaces the destination. */
void applyBlend (juce::Image& destination, const juce::Image& source, BlendMode mode, float opacity = 1.0f, juce::Point<int> position = {});

/** Blends a plain colour over the whole image with the mode, keeping the image's alpha. */
void applyBlend (juce::Image& destination, juce::Colour colour, BlendMode mode);

} // namespace Tazu
