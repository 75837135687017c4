/*
 * Decodes PNG and JPEG data from memory into juce::Image through libpng and libjpeg directly. Both
 * paths check the signature, read the header, test the claimed size with isAllowedImageSize and
 * only then allocate, decode into a plain byte buffer and copy that into an image. Failures the
 * libraries report end in a null image: libpng signals them by return value, libjpeg by a longjmp
 * from jpegErrorExit back into decodeJpeg.
 */
#include "PngJpegImage.h"

#include "ImageLimits.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace Tazu
{

namespace
{
    // manager has to stay the first member: libjpeg hands back a pointer to it, which
    // jpegErrorExit casts to the whole struct to reach jump.
    struct JpegError
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    void jpegErrorExit (j_common_ptr info)
    {
        // Leave the decoder: libjpeg must not continue after an error.
        std::longjmp (reinterpret_cast<JpegError*> (info->err)->jump, 1);
    }

    // These replace libjpeg's default handlers, which print messages to stderr.
    void jpegSilent (j_common_ptr) {}
    void jpegSilentLevel (j_common_ptr, int) {}
} // namespace

bool PngJpegImage::isPng (const void* data, size_t size)
{
    // As loose as JUCE's own test ("PNG" after any first byte), so that nothing JUCE
    // would hand to libpng reaches it through JUCE.
    return data != nullptr && size >= 4 && std::memcmp (static_cast<const char*> (data) + 1, "PNG", 3) == 0;
}

bool PngJpegImage::isJpeg (const void* data, size_t size)
{
    const auto* b = static_cast<const unsigned char*> (data);
    return data != nullptr && size >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}

juce::Image PngJpegImage::decodePng (const void* data, size_t size)
{
    if (! isPng (data, size))
        return {};

    // libpng's simplified interface keeps its error handling to itself.
    png_image png;
    // libpng expects the structure zeroed apart from the version before reading begins.
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    // The second test keeps the byte length of a row, width x 4, within int.
    if (! isAllowedImageSize (png.width, png.height)
        || png.width > (png_uint_32) std::numeric_limits<int>::max() / 4)
    {
        png_image_free (&png);
        return {};
    }

    // JUCE keeps ARGB pixels as B, G, R, A bytes in memory on little-endian machines.
    png.format = PNG_FORMAT_BGRA;
    const auto width = (int) png.width, height = (int) png.height;
    std::vector<png_byte> pixels ((size_t) width * (size_t) height * 4);

    // The zero row stride means tightly packed rows, which matches the row offsets used below.
    if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    // Clearing is skipped because the loop writes every pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* row = pixels.data() + (size_t) y * (size_t) width * 4;
        for (int x = 0; x < width; ++x)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y));
            const auto* s = row + (size_t) x * 4;
            // The buffer holds B, G, R, A while setARGB takes alpha first. libpng delivers
            // straight colour here and JUCE's ARGB images hold premultiplied, hence the next step.
            p->setARGB (s[3], s[2], s[1], s[0]);
            p->premultiply();
        }
    }
    return image;
}

juce::Image PngJpegImage::decodeJpeg (const void* data, size_t size)
{
    if (! isJpeg (data, size))
        return {};

    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error (&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.output_message = jpegSilent;
    error.manager.emit_message = jpegSilentLevel;

    // Objects with destructors are made before setjmp: the jump back skips no destructor.
    std::vector<JSAMPLE> pixels;

    jpeg_create_decompress (&info);

    // setjmp returns 0 when called directly and 1 when jpegErrorExit jumps here, so an error in
    // any later libjpeg call ends in this branch, which frees the decoder.
    if (setjmp (error.jump) != 0)
    {
        jpeg_destroy_decompress (&info);
        return {};
    }

    jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) size);

    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK || ! isAllowedImageSize (info.image_width, info.image_height))
    {
        jpeg_destroy_decompress (&info);
        return {};
    }

    // The output format must be chosen between reading the header and starting decompression; grey
    // and YCbCr files are then converted to RGB.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress (&info);

    // The buffer and row offsets count three bytes per pixel; more components would write past its
    // end.
    if (info.output_components != 3)
    {
        jpeg_destroy_decompress (&info);
        return {};
    }

    const auto width = (int) info.output_width, height = (int) info.output_height;
    pixels.resize ((size_t) width * (size_t) height * 3);

    // libjpeg advances output_scanline itself with each row it delivers, so it serves as loop
    // counter and row index.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW rowPointer = pixels.data() + (size_t) info.output_scanline * (size_t) width * 3;
        if (jpeg_read_scanlines (&info, &rowPointer, 1) != 1)
        {
            jpeg_destroy_decompress (&info);
            return {};
        }
    }

    jpeg_finish_decompress (&info);
    jpeg_destroy_decompress (&info);

    // The image is made after the last libjpeg call, when no jump can pass over its destructor any
    // more.
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* s = pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * 3;
            reinterpret_cast<juce::PixelRGB*> (bitmap.getPixelPointer (x, y))->setARGB (255, s[0], s[1], s[2]);
        }
    return image;
}

} // namespace Tazu
