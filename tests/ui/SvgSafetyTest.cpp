// SVG from outside: the strict reader, the preparation for JUCE's SVG parser and what the
// rasteriser makes of hostile documents (each one crashed or froze the process when it
// reached JUCE's XML reader or SVG parser).

#include "effects/SvgSafety.h"
#include "effects/SafeXmlReader.h"
#include "effects/SvgRasteriser.h"

#include <Logging.h>

#include <gtest/gtest.h>

namespace
{
Tazu::SafeXmlReader::Result readXml (const std::string& text)
{
    return Tazu::SafeXmlReader::read (text.data(), text.size());
}

juce::String svg (const juce::String& body)
{
    return R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10">)x" + body + "</svg>";
}

std::string repeated (const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

/** The log lines written while fn runs. */
template <typename Fn>
juce::StringArray logLinesDuring (Fn&& fn)
{
    auto* log = Tazu::Logging::getInstance();
    const auto first = log->getEntries().size();
    fn();
    juce::StringArray lines;
    for (const auto& entry : log->getEntriesFrom (first))
        lines.add (entry.text);
    return lines;
}

bool isRed (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() < 50 && c.getBlue() < 50 && c.getAlpha() > 200;
}
} // namespace

TEST (SafeXmlReader, ReadsWellFormedDocumentsIntoTheTreeJuceWouldBuild)
{
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!-- Generator: an editor -->\n"
                             "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
                             "<svg:svg xmlns:svg='http://www.w3.org/2000/svg' title=\"a &amp; b &lt;&gt; &quot;&apos; &#65;&#x42; \xC3\xA9\">\r\n"
                             "  <?editor hint?><!-- x --><g id = \"g1\" ><text>T&#x1F600;<![CDATA[<b>&]]>\r\nz</text></g>\n"
                             "  <rect/>\n"
                             "</svg:svg>\n<!-- end -->\n";
    const auto result = readXml (text);
    ASSERT_NE (result.document, nullptr) << result.error;
    const auto& root = *result.document;
    EXPECT_EQ (root.getTagName(), "svg:svg");
    EXPECT_EQ (root.getStringAttribute ("title"), juce::String::fromUTF8 ("a & b <> \"' AB \xC3\xA9"));
    EXPECT_EQ (root.getNumChildElements(), 2) << "white space between elements is dropped";
    auto* group = root.getChildElement (0);
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->getStringAttribute ("id"), "g1");
    auto* textElement = group->getChildByName ("text");
    ASSERT_NE (textElement, nullptr);
    EXPECT_EQ (textElement->getAllSubText(), juce::String::fromUTF8 ("T\xF0\x9F\x98\x80<b>&\nz"));
    EXPECT_TRUE (root.getChildElement (1)->hasTagName ("rect"));
    EXPECT_EQ (result.elements, 4);
}

TEST (SafeXmlReader, RefusesWhatIsNotWellFormedOrOverTheLimits)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        // Looped for ever in JUCE's XML reader.
        { "an instruction without a target before text", "<svg><?"
                                                         "?>t</svg>" },
        // JUCE's reader ends a closing tag at its first '>' and then recursed 30,000 deep.
        { "a quote in an end tag", "<svg><a></a '>" + repeated ("<g>", 30000) },
        { "nesting over 256", repeated ("<g>", 257) + repeated ("</g>", 257) },
        { "an empty element over 256 deep", repeated ("<g>", 256) + "<g/>" + repeated ("</g>", 256) },
        { "an end tag of another element", "<svg><a><b></a></b></svg>" },
        { "an unclosed element", "<svg><g>" },
        { "text after the document", "<svg/>text" },
        { "a second document element", "<svg/><svg/>" },
        { "no element", "just text" },
        { "empty", "" },
        { "a stray byte 0xAC", "<svg title=\"a\xAC\"/>" },
        { "an overlong form", "<svg title=\"\xC0\x80\"/>" },
        { "a surrogate", "<svg title=\"\xED\xA0\x80\"/>" },
        { "a sequence cut at the end", "<svg/>\xE2\x82" },
        { "a NUL byte", std::string ("<svg>a\0b</svg>", 14) },
        { "a control character", "<svg>\x01</svg>" },
        { "an unknown entity", "<svg>&nbsp;</svg>" },
        { "an entity without its semicolon", "<svg>&amp</svg>" },
        { "a reference to NUL", "<svg>&#0;</svg>" },
        { "a reference to a surrogate", "<svg>&#xD800;</svg>" },
        { "a reference out of range", "<svg>&#x110000;</svg>" },
        { "a huge decimal reference", "<svg>&#99999999999999999999;</svg>" },
        { "a duplicate attribute", "<svg a=\"1\" a=\"2\"/>" },
        { "an unquoted attribute", "<svg a=1/>" },
        { "attributes without space", "<svg a=\"1\"b=\"2\"/>" },
        { "a '<' in an attribute", "<svg a=\"<\"/>" },
        { "a name outside ASCII", "<sv\xC3\xA9g/>" },
        { "a document type with declarations", "<!DOCTYPE svg [<!ENTITY e \"<g>\">]><svg>&e;</svg>" },
        { "an XML declaration inside", "<svg><?xml version=\"1.0\"?></svg>" },
        { "an unterminated comment", "<svg><!-- </svg>" },
        { "an unterminated CDATA section", "<svg><![CDATA[ </svg>" },
        { "a declaration inside", "<svg><!ELEMENT g ANY></svg>" },
        { "a space after '<'", "<svg>< g/></svg>" },
        { "too many attributes", "<svg" + []
                                     { std::string s; for (int i = 0; i < 65; ++i) s += " a" + std::to_string (i) + "=\"\""; return s; }()
                                     + "/>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = readXml (c.text);
        EXPECT_EQ (result.document, nullptr);
        EXPECT_TRUE (result.error.isNotEmpty());
    }

    Tazu::SafeXmlReader::Limits small;
    small.maxBytes = 10;
    const std::string eleven = "<svg>1</svg>";
    EXPECT_EQ (Tazu::SafeXmlReader::read (eleven.data(), eleven.size(), small).document, nullptr);
    small = {};
    small.maxElements = 2;
    const std::string three = "<a><b/><c/></a>";
    EXPECT_EQ (Tazu::SafeXmlReader::read (three.data(), three.size(), small).document, nullptr);

    // 256 deep is still read.
    EXPECT_NE (readXml (repeated ("<g>", 255) + "<g/>" + repeated ("</g>", 255)).document, nullptr);
}

TEST (SvgSafety, HostileDocumentsAreRefusedWithALogLineAndNoDrawing)
{
    const juce::String rect = R"x(<rect id="r" width="10" height="10" fill="#ff0000"/>)x";
    juce::String manyUses;
    for (int i = 0; i < 20000; ++i)
        manyUses << R"x(<use xlink:href="#r"/>)x";
    // A style sheet of 2,000 classes read again for every ancestor of every element: 72 KB
    // that kept JUCE's SVG parser busy for 5 s under the message-manager lock.
    juce::String classes ("<style>");
    for (int i = 0; i < 2000; ++i)
        classes << ".c" << i << "{fill:#ff0000;stroke:none}";
    classes << "</style>" << juce::String::repeatedString (R"x(<g class="c1999">)x", 50)
            << juce::String::repeatedString (R"x(<rect class="zz" width="1" height="1"/>)x", 200) << juce::String::repeatedString ("</g>", 50);
    juce::String manyPictures;
    for (int i = 0; i < 257; ++i)
        manyPictures << R"x(<image width="1" height="1" xlink:href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="/>)x";

    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        // Recursed without end in JUCE's SVG parser (a segmentation fault).
        { "a use of itself", svg (R"x(<use id="a" xlink:href="#a"/>)x") },
        { "two uses of each other", svg (R"x(<use id="a" xlink:href="#b"/><use id="b" xlink:href="#a"/>)x") },
        { "a chain of nine uses", svg (rect + R"x(<use id="u1" xlink:href="#r"/>)x" + []
                                       { juce::String s; for (int i = 2; i <= 9; ++i) s << "<use id=\"u" << i << "\" xlink:href=\"#u" << (i - 1) << "\"/>"; return s; }()) },
        // The parser's reader looped for ever, or recursed once per level.
        { "an instruction without a target", "<svg><?"
                                             "?>t</svg>" },
        { "a quote in an end tag before 30000 groups", juce::String ("<svg><a></a '>") + juce::String::repeatedString ("<g>", 30000) },
        { "not SVG", "<html><body/></html>" },
        // Each lookup walks the whole tree: 20,000 uses of 20,000 elements.
        { "more work than the budget", svg (rect + manyUses) },
        { "a style sheet read for every ancestor", svg (classes) },
        { "more pictures than allowed", svg (manyPictures) },
        // Found by the fuzz target: JUCE's integer bounds of the shape overflowed.
        { "a coordinate of 10^100", svg (R"x(<path d="M136 7777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777176 L176 120 Z"/>)x") },
        { "relative steps that add up to 10^8", svg ("<path d=\"M0 0" + juce::String::repeatedString (" l1000000 0", 100) + "\"/>") },
        { "scales nested ten deep", svg (juce::String::repeatedString (R"x(<g transform="scale(10)">)x", 10) + R"x(<rect width="100" height="100"/>)x" + juce::String::repeatedString ("</g>", 10)) },
        { "a stroke width of 10^9", svg (R"x(<path d="M0 0 L1 1" stroke="#000000" style="stroke-width:1e9"/>)x") },
        // JUCE makes every dash of a dashed stroke while it parses: 10^8 of them here.
        { "dashes of nothing along a long line", svg (R"x(<path d="M0 0 L100000 0" stroke="#000000" stroke-dasharray="0 0"/>)x") },
        { "dashes of nothing from a style sheet", svg (R"x(<style>.d{stroke-dasharray:0}</style><path class="d" d="M0 0 L100000 0" stroke="#000000"/>)x") },
        // Found by the fuzz target: the drawing is scaled to fit its view box, and JUCE's
        // clip, taken back into its units, overflowed int.
        { "a view box of 4e28", R"x(<svg viewBox="77777777777 0 4e28 8e21"><rect width="1" height="1"/></svg>)x" },
        // JUCE reads "-M" as a number: the box is 1e-6 wide, every unit in it 5e8 long.
        { "a view box read with a sign for a number", R"x(<svg viewBox="0 -M 0.000001 0.000001"><rect width="100" height="100"/></svg>)x" },
        { "a view box in inches beyond the range", R"x(<svg viewBox="0 0 200000in 10"><rect width="1" height="1"/></svg>)x" },
        // Found by the fuzz target: JUCE's number reading gathers the exponent in an int.
        { "an exponent of ten digits", R"x(<svg viewBox="0E7777777778"/>)x" },
        { "an exponent of ten digits in an opacity", svg (R"x(<rect width="1" height="1" opacity="5e-0003000000000"/>)x") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image image;
        const auto lines = logLinesDuring ([&]
                                           { image = Tazu::rasteriseSvg (c.text, 20, 20); });
        EXPECT_FALSE (image.isValid());
        EXPECT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines[0].startsWith ("SVG refused")) << lines[0];
        EXPECT_EQ (Tazu::parseSvg (c.text), nullptr);
    }
}

TEST (SvgSafety, WhatCannotBeDrawnSafelyIsLeftOutAndTheRestIsDrawn)
{
    const juce::String rect = R"x(<rect id="r" width="10" height="10" fill="#ff0000"/>)x";
    const juce::String png1x1 = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        // A use draws its target's outline in its own paint.
        { "a use of a rectangle", svg ("<defs>" + rect + R"x(</defs><use xlink:href="#r" fill="#ff0000"/>)x") },
        { "a chain of three uses", svg ("<defs>" + rect + R"x(<use id="u1" xlink:href="#r"/><use id="u2" xlink:href="#u1"/></defs><use xlink:href="#u2" fill="#ff0000"/>)x") },
        // The group inside the clip path was clipped by the clip path itself, for ever.
        { "a clip path that clips its own content",
          svg (R"x(<defs><clipPath id="c"><g clip-path="url(#c)"><rect width="10" height="10"/></g><rect width="10" height="10"/></clipPath></defs>)x"
               R"x(<g clip-path="url(#c)">)x"
               + rect + "</g>") },
        { "a clip path holding a use of itself", svg (R"x(<clipPath id="c"><use xlink:href="#c"/><rect width="10" height="10"/></clipPath><rect clip-path="url(#c)" width="10" height="10" fill="#ff0000"/>)x") },
        // JUCE scaled the picture to the size of its attributes: 10^9 x 10^9.
        { "a picture claiming 1e9 x 1e9 pixels", svg (rect + R"x(<image width="1e9" height="1e9" xlink:href=")x" + png1x1 + R"x("/>)x") },
        { "a picture of a negative size", svg (rect + R"x(<image width="-5" height="3" xlink:href=")x" + png1x1 + R"x("/>)x") },
        { "a picture whose size is not a number", svg (rect + R"x(<image width="1e400" height="3" xlink:href=")x" + png1x1 + R"x("/>)x") },
        // JUCE's path parser read past the end of these (found by the fuzz target).
        { "path data ending in a V without its number", svg (rect + R"x(<path d="M0 0 L1 1 V"/><path d="M0 0 h1 H , "/>)x") },
        { "a dashed outline", svg (rect + R"x(<path d="M0 1 L10 1" stroke="#0000ff" stroke-dasharray="1 0.5"/>)x") },
        { "a scaled and moved group", svg (R"x(<g transform="translate(-5 -5) scale(2) rotate(10)"><rect x="2" y="2" width="10" height="10" fill="#ff0000" transform="rotate(-10)"/></g>)x") },
        { "a gradient fill and a use of a picture",
          svg (R"x(<defs><linearGradient id="g"><stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#ff0000"/></linearGradient>)x"
               R"x(<image id="p" width="1" height="1" xlink:href=")x"
               + png1x1 + R"x("/></defs><rect width="10" height="10" fill="url(#g)"/><use xlink:href="#p"/>)x") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image image;
        const auto lines = logLinesDuring ([&]
                                           { image = Tazu::rasteriseSvg (c.text, 20, 20); });
        ASSERT_TRUE (image.isValid()) << lines.joinIntoString ("\n");
        EXPECT_TRUE (isRed (image.getPixelAt (10, 10))) << image.getPixelAt (10, 10).toDisplayString (true);
    }
}

TEST (SvgSafety, TheRasteriserReadsBytesAndRefusesInvalidText)
{
    const auto text = svg (R"x(<rect width="10" height="10" fill="#ff0000"/>)x");
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    EXPECT_TRUE (isRed (Tazu::rasteriseSvg (bytes, 10, 10).getPixelAt (5, 5)));

    // A byte that is no UTF-8 anywhere in the file refuses it; JUCE's text walking read
    // past such bytes.
    bytes.append ("<!-- \xAC -->", 10);
    EXPECT_FALSE (Tazu::rasteriseSvg (bytes, 10, 10).isValid());
}
