// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor/StateReader.h"
#include "support/SavedBlocks.h"

#include <gtest/gtest.h>

using namespace plenth;

namespace
{
std::optional<savedState::Contents> readText (const std::string& text)
{
    // Gives the text a correct frame, so that the text alone decides whether it is read. The block
    // is gone when this returns, so the contents must not point into it.
    const auto block = test::framedAsSavedBlock (text.data(), (std::uint32_t) text.size());
    return savedState::read (block.getData(), block.getSize());
}

/** The contents as one line: root attributes, then each parameter's, "name=value" apart. */
std::string describe (const savedState::Contents& contents)
{
    const auto join = [] (const savedState::Attributes& attributes)
    {
        std::string text;
        for (const auto& [name, value] : attributes)
            text += (text.empty() ? "" : " ") + name + "=" + value;
        return text;
    };
    // A root without attributes gives an empty start, so the line then begins with the separator,
    // as in " | id=y".
    std::string text = join (contents.root);
    for (const auto& parameter : contents.parameters)
        text += " | " + join (parameter);
    return text;
}
} // namespace

TEST (StateReader, ReadsTheFormatAndPassesOverWhatItDoesNotHave)
{
    // PARAM elements count when they are direct children of the root; deeper ones are passed over.
    // A name with a character beyond ASCII drops that attribute or element and leaves its
    // neighbours. The largest characters are U+007F, U+07FF, U+D7FF, U+FFFF and U+10FFFF. Text
    // that ends within an end tag is still read, unlike text that ends between tags, which the
    // next test refuses.
    const struct
    {
        const char* name;
        const char* text;
        const char* contents;
    } cases[] = {
        { "as saved", R"(<?xml version="1.0" encoding="UTF-8"?> <KOVPlenth learnedIn="-9.5" windowSize="150"><PARAM id="pl_water" value="115.0"/></KOVPlenth>)",
          "learnedIn=-9.5 windowSize=150 | id=pl_water value=115.0" },
        { "no declaration, single quotes, spaces and line breaks", "<KOVPlenth a = 'x'>\n  <PARAM id='pl_sun' value='1'></PARAM >\n</KOVPlenth >\n",
          "a=x | id=pl_sun value=1" },
        { "the largest characters of each length", "<KOVPlenth a=\"\x7f\xdf\xbf\xed\x9f\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf\"/>",
          "a=\x7f\xdf\xbf\xed\x9f\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf" },
        { "the entities JUCE writes and numeric ones", R"(<KOVPlenth a="&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#233;"/>)", "a=&<>\"'AB\xc3\xa9" },
        { "a repeated attribute: the first counts", R"(<KOVPlenth a="1" a="2"><PARAM id="x" id="y"/></KOVPlenth>)", "a=1 | id=x" },
        { "a name that is not ASCII", "<KOVPlenth ab\xc3\xa9=\"1\" c=\"2\"><PARAM\xc3\xa9 id=\"x\"/><PARAM id=\"y\" z\xc3\xa9=\"3\"/></KOVPlenth>", "c=2 | id=y" },
        { "other elements, what a PARAM holds, text between", R"(<KOVPlenth>text<OTHER id="x"><PARAM id="deeper"/></OTHER><PARAM id="y">in<PARAM id="z"/></PARAM></KOVPlenth>)",
          " | id=y" },
        { "cut short in an end tag", R"(<KOVPlenth a="1"><PARAM id="x"><B/></PAR)", "a=1 | id=x" },
    };
    for (const auto& c : cases)
    {
        const auto contents = readText (c.text);
        // Stops here on a refused text, because the next line dereferences the result.
        ASSERT_TRUE (contents.has_value()) << c.name;
        EXPECT_EQ (describe (*contents), c.contents) << c.name;
    }
}

TEST (StateReader, RefusesABlockThatIsNotWellFormed)
{
    const std::string deep = "<KOVPlenth>" + std::string (200, '<') + "</KOVPlenth>";
    // Nine elements within the root, properly closed again, so the depth is the one thing to
    // object to.
    std::string tooDeep = "<KOVPlenth>";
    for (int i = 0; i < 9; ++i)
        tooDeep += "<A>";
    for (int i = 0; i < 9; ++i)
        tooDeep += "</A>";
    tooDeep += "</KOVPlenth>";
    // 65 attributes named a0 to a64. The names differ, so the number of them is what gets refused;
    // a repeated name would be accepted, with its first value counting.
    std::string manyAttributes;
    for (int i = 0; i < 65; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"1\"";

    // Several byte cases lie right beside an accepted one: ED A0 80 is U+D800, just after U+D7FF,
    // and F4 90 80 80 would be U+110000, just after the last character, U+10FFFF. The three
    // overlong forms all spell "/", which has a form of one byte, 2F. The character references to
    // zero and to a surrogate are refused although their syntax is right.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        { "another root", "<Other/>" },
        { "a comment", "<KOVPlenth><!-- x --></KOVPlenth>" },
        { "CDATA", "<KOVPlenth><![CDATA[x]]></KOVPlenth>" },
        { "a DOCTYPE", "<!DOCTYPE x><KOVPlenth/>" },
        { "an instruction after the declaration", "<?xml?><KOVPlenth><?a?> x</KOVPlenth>" },
        { "an unquoted value", "<KOVPlenth a=1/>" },
        { "no space between attributes", R"(<KOVPlenth a="1"b="2"/>)" },
        { "an attribute without a value", "<KOVPlenth a/>" },
        { "'<' in a value", R"(<KOVPlenth a="<"/>)" },
        { "an unknown entity", R"(<KOVPlenth a="&nbsp;"/>)" },
        { "character zero", R"(<KOVPlenth a="&#0;"/>)" },
        { "a surrogate", R"(<KOVPlenth a="&#xd800;"/>)" },
        { "an end tag of another name", "<KOVPlenth><PARAM></PARM></KOVPlenth>" },
        { "not closed", "<KOVPlenth><PARAM/>" },
        { "cut inside a value", R"(<KOVPlenth a="1)" },
        { "text after the root", "<KOVPlenth/>x" },
        { "a gap after '<'", "< KOVPlenth/>" },
        { "'<' with no name", deep },
        { "nested deeper than any version writes", tooDeep },
        { "a lone continuation byte", "<KOVPlenth a=\"\x96\"/>" },
        { "a lead byte at the end", "<KOVPlenth a=\"1\"/>\xe2\x82" },
        // what JUCE would read as a character it then saves as a reference refused above
        { "a surrogate in UTF-8", "<KOVPlenth a=\"\xed\xa0\x80\"/>" },
        { "an overlong two-byte form", "<KOVPlenth a=\"\xc0\xaf\"/>" },
        { "an overlong three-byte form", "<KOVPlenth a=\"\xe0\x80\xaf\"/>" },
        { "an overlong four-byte form", "<KOVPlenth a=\"\xf0\x80\x80\xaf\"/>" },
        { "past U+10FFFF", "<KOVPlenth a=\"\xf4\x90\x80\x80\"/>" },
        { "a lead byte F5", "<KOVPlenth a=\"\xf5\x80\x80\x80\"/>" },
        { "more attributes than any version writes", "<KOVPlenth" + manyAttributes + "/>" },
        { "empty", "" },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (readText (c.text).has_value()) << c.name;

    // and the frame
    auto block = test::framedAsSavedBlock ("<KOVPlenth/>", 12);
    // Until this bit is flipped the block is a good one: 12 is the length of "<KOVPlenth/>"
    // without its terminator.
    static_cast<char*> (block.getData())[0] ^= 1;
    EXPECT_FALSE (savedState::read (block.getData(), block.getSize()).has_value()) << "wrong magic";
    EXPECT_FALSE (savedState::read (block.getData(), 8).has_value()) << "only the frame";
    // The size claims 100 bytes, so the pointer itself has to be checked before the frame is read.
    EXPECT_FALSE (savedState::read (nullptr, 100).has_value()) << "no data";
}
