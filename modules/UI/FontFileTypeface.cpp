/*
 * Turns the outlines of a font held in memory into a JUCE CustomTypeface by way of FreeType.
 * createTypefaceFromFontData() opens the face; later, JUCE asks for characters one at a time
 * through loadGlyphIfPossible(), which adds shape, advance and kerning. Measures are divided by
 * the face's height, ascender minus descender. The faces share one Library, whose faceLock must be
 * held while a face is made or released.
 */
#include "FontFileTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>

namespace Tazu
{

namespace
{
    /** One FreeType library for every face made here; each face keeps a share. */
    class Library
    {
    public:
        Library()
        {
            if (FT_Init_FreeType (&library) != 0)
                library = nullptr;
        }

        ~Library()
        {
            if (library != nullptr)
                FT_Done_FreeType (library);
        }

        FT_Library get() const noexcept { return library; }

        static std::shared_ptr<Library> shared()
        {
            static std::mutex lock;
            // The weak pointer lets the library go with its last typeface, and a later call makes
            // a new one. The lock keeps two threads from each making their own.
            static std::weak_ptr<Library> current;
            const std::lock_guard<std::mutex> guard (lock);
            auto library = current.lock();
            if (library == nullptr)
                current = library = std::make_shared<Library>();
            return library;
        }

        /** Face creation and release share the library's state. */
        std::mutex faceLock;

    private:
        FT_Library library = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Library)
    };

    class FreeTypeFontFileTypeface : public juce::CustomTypeface
    {
    public:
        FreeTypeFontFileTypeface (std::shared_ptr<Library> lib, const void* data, size_t size, bool copyBytes)
            : library (std::move (lib))
        {
            if (library->get() == nullptr)
                return;

            // FreeType reads the bytes for as long as the face is open, so they must outlive it,
            // either in ownCopy or for the whole process.
            if (copyBytes)
            {
                ownCopy.replaceAll (data, size);
                data = ownCopy.getData();
            }

            const std::lock_guard<std::mutex> guard (library->faceLock);
            if (FT_New_Memory_Face (library->get(), (const FT_Byte*) data, (FT_Long) size, 0, &face) != 0)
            {
                face = nullptr;
                return;
            }

            // Falls back to the face's first character map when there is no Unicode one.
            if (FT_Select_Charmap (face, ft_encoding_unicode) != 0 && face->num_charmaps > 0)
                FT_Set_Charmap (face, face->charmaps[0]);

            // The descender is normally negative: with 1600 and -400 the height is 2000 and the
            // ascent 0.8.
            setCharacteristics (face->family_name, face->style_name, (float) face->ascender / (float) (face->ascender - face->descender), L' ');
        }

        ~FreeTypeFontFileTypeface() override
        {
            if (face != nullptr)
            {
                // Members are destroyed after this body, so the face closes while its bytes and
                // the library still exist.
                const std::lock_guard<std::mutex> guard (library->faceLock);
                FT_Done_Face (face);
            }
        }

        bool isValid() const noexcept { return face != nullptr; }

    protected:
        bool loadGlyphIfPossible (juce::juce_wchar character) override
        {
            if (face == nullptr)
                return false;

            // A character the face lacks gives index 0, whose glyph is loaded like any other.
            // FT_LOAD_NO_SCALE yields font units, so the face needs no size set.
            const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);
            if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
                || face->glyph->format != ft_glyph_format_outline)
                return false;

            const auto scale = 1.0f / (float) (face->ascender - face->descender);
            juce::Path shape;
            if (! outlineToPath (shape, face->glyph->outline, scale))
                return false;

            // The glyph goes in before its kerning, because addKerningPair() attaches a pair to
            // the first character's glyph.
            addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * scale);

            if ((face->face_flags & FT_FACE_FLAG_KERNING) != 0)
                addKerningAfter (character, glyphIndex);

            return true;
        }

    private:
        /** The outline in units of the face's height, y pointing down. */
        static bool outlineToPath (juce::Path& path, const FT_Outline& outline, float scale)
        {
            const auto pointAt = [&] (int i)
            { return juce::Point<float> (scale * (float) outline.points[i].x, -scale * (float) outline.points[i].y); };
            const auto tagAt = [&] (int i)
            { return FT_CURVE_TAG (outline.tags[i]); };

            for (int c = 0; c < outline.n_contours; ++c)
            {
                // The contours array holds the index of each contour's last point: ends of 3 and 7
                // give the ranges 0 to 3 and 4 to 7.
                const int first = c == 0 ? 0 : outline.contours[c - 1] + 1;
                const int last = outline.contours[c];

                for (int p = first; p <= last; ++p)
                {
                    const auto here = pointAt (p);

                    if (p == first)
                    {
                        // A contour that starts off the curve starts at the middle of its
                        // last segment (or at its last point, when that one is on it).
                        if (tagAt (p) == FT_CURVE_TAG_CONIC)
                        {
                            auto start = pointAt (last);
                            if (tagAt (last) != FT_CURVE_TAG_ON)
                                start = (here + start) * 0.5f;
                            path.startNewSubPath (start);
                        }
                        else
                        {
                            path.startNewSubPath (here);
                        }
                    }

                    if (tagAt (p) == FT_CURVE_TAG_ON)
                    {
                        if (p != first)
                            path.lineTo (here);
                    }
                    else if (tagAt (p) == FT_CURVE_TAG_CONIC)
                    {
                        // Two conic points in a row imply a curve point halfway between them; p
                        // then stays, so the second becomes the next control point. Otherwise the
                        // segment uses up the point on the curve and p skips it. For on, conic,
                        // conic, on, the first curve ends at the midpoint and the second at the
                        // last point.
                        const int next = p == last ? first : p + 1;
                        auto end = pointAt (next);
                        if (tagAt (next) == FT_CURVE_TAG_CONIC)
                            end = (here + end) * 0.5f;
                        else
                            ++p;
                        path.quadraticTo (here, end);
                    }
                    else if (tagAt (p) == FT_CURVE_TAG_CUBIC)
                    {
                        const int control2 = p + 1;
                        const int end = p == last - 1 ? first : p + 2;
                        // A cubic needs two control points and an end on the curve, which wraps to
                        // first when the contour stops at the second control. On false the caller
                        // gives up the glyph before anything is added.
                        if (p >= last || tagAt (control2) != FT_CURVE_TAG_CUBIC || tagAt (end) != FT_CURVE_TAG_ON)
                            return false;
                        path.cubicTo (here, pointAt (control2), pointAt (end));
                        p += 2;
                    }
                }

                path.closeSubPath();
            }

            return true;
        }

        /** The kerning of character before every character of the face. */
        void addKerningAfter (juce::juce_wchar character, FT_UInt glyphIndex)
        {
            const auto height = (float) (face->ascender - face->descender);
            FT_UInt rightGlyph = 0;
            auto rightCharacter = FT_Get_First_Char (face, &rightGlyph);

            // FreeType sets the glyph index to 0 after the last mapped character, which ends the
            // loop. Each glyph loaded from a face with kerning costs one pass over its character
            // map.
            while (rightGlyph != 0)
            {
                FT_Vector kerning {};
                if (FT_Get_Kerning (face, glyphIndex, rightGlyph, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
                    addKerningPair (character, (juce::juce_wchar) rightCharacter, (float) kerning.x / height);

                rightCharacter = FT_Get_Next_Char (face, rightCharacter, &rightGlyph);
            }
        }

        std::shared_ptr<Library> library;
        juce::MemoryBlock ownCopy; // the bytes FreeType reads, unless they live for the process
        FT_Face face = nullptr;

        JUCE_DECLARE_NON_COPYABLE (FreeTypeFontFileTypeface)
    };
} // namespace

juce::Typeface::Ptr createTypefaceFromFontData (const void* data, size_t size, bool bytesLiveForTheProcess)
{
    if (data == nullptr || size == 0)
        return nullptr;

    auto typeface = new FreeTypeFontFileTypeface (Library::shared(), data, size, ! bytesLiveForTheProcess);
    // The counted pointer takes hold before the check, so a typeface whose face did not open is
    // freed on the early return.
    juce::Typeface::Ptr result (typeface);
    if (! typeface->isValid())
        return nullptr;
    return result;
}

} // namespace Tazu
