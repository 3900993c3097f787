#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/WideText.h"

namespace pellowrin {
namespace {

using test::EncodeWide;

TEST(TextEncodingTest, Utf8ValidityIsStrict) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"GOTO/1.0,2.0", true},
        {"漢字ｶﾀｶﾅ", true},
        {"\xF0\x9F\x94\xA7", true},   // U+1F527, four bytes
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last one
        {"\xC0\xAF", false},          // overlong "/"
        {"\xE0\x80\xAF", false},      // overlong "/" in three bytes
        {"\xF0\x80\x80\xAF", false},  // overlong "/" in four bytes
        {"\xED\xA0\x80", false},      // surrogate U+D800
        {"\xED\xBF\xBF", false},      // surrogate U+DFFF
        {"\xF4\x90\x80\x80", false},  // U+110000
        {"\x80", false},              // continuation without a lead
        {"\xE6\xBC", false},          // cut off at the end
        {"\xE6\xBCX", false},         // cut off before another character
        {"\x8A\xBF\x8E\x9A", false},  // 漢字 in Shift JIS
        {"\xFF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

TEST(TextEncodingTest, DisplayDecodingKeepsUtf8AndDecodesCodePage932) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"", ""},
        {"SPINDL", "SPINDL"},
        {"漢字ｶﾀｶﾅ", "漢字ｶﾀｶﾅ"},      // valid UTF-8 is never decoded again
        {"\xB6\xC0\xB6\xC5", "ｶﾀｶﾅ"},  // half-width katakana, one byte each
        {"\x8A\xBF\x8E\x9A", "漢字"},
        {"X\x82\xA0Y", "XあY"},
        {"\x87\x40", "①"},       // an extension of code page 932
        {"\x80", "\uFFFD"},      // no character
        {"\x81", "\uFFFD"},      // a lead byte at the end
        {"\x81 A", "\uFFFD A"},  // a lead byte without its trail costs one byte only
        {"\xFD\xFE\xFF", "\uFFFD\uFFFD\uFFFD"},
        {std::string("\x82\xA0\0", 3), std::string("あ\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(DecodeForDisplay(c.bytes), c.shown);
        EXPECT_TRUE(IsValidUtf8(DecodeForDisplay(c.bytes)));
    }
}

// A console shows text in pieces; a character must never be cut between two of them.
TEST(TextEncodingTest, CompletePrefixNeverEndsInsideACharacter) {
    struct Case {
        std::string bytes;
        std::size_t complete;
    };
    const Case cases[] = {
        {"", 0},
        {"AB", 2},
        {"A\xE9\x83", 1},      // 部 cut after two of its three bytes
        {"A\xE9", 1},          // ... after its lead byte
        {"A\xE9\x83\xA8", 4},  // whole
        {"\xC3\xA9\xC3", 2},   // é, then the lead of another
        {"\xF0\x9F\x94", 0},   // a four-byte character cut after three
        {"\xF0\x9F\x94\xA7", 4},
        {"A\x80\x80\x80\x80", 5},  // stray continuation bytes are not held back
        {"\x8A\xBF\x8E\x9A", 4},   // Shift JIS ends on a continuation-like byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(CompleteUtf8Prefix(c.bytes), c.complete);
    }
}

TEST(TextEncodingTest, Cp932DecodingIsNeverEmptyForBytes) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        SCOPED_TRACE(byte);
        const std::string decoded = DecodeCp932(one);
        EXPECT_FALSE(decoded.empty());
        EXPECT_TRUE(IsValidUtf8(decoded));
    }
}

TEST(TextEncodingTest, ListPiecesAreDecodedEachOnItsOwn) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"", ""},
        {",", ","},
        {"SPINDL,COOLNT,,OFF,", "SPINDL,COOLNT,,OFF,"},
        // A whole-text decode would garble the UTF-8 word as code page 932.
        {"日本,\x8A\xBF\x8E\x9A,", "日本,漢字,"},
        {"\xB6\xC0,ｶﾀ,\x80", "ｶﾀ,ｶﾀ,\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(DecodeListForDisplay(c.bytes), c.shown);
    }
}

// What a read gives: a CR directly before an LF dropped from the bytes.
std::string AsRead(std::string bytes) {
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at))
        bytes.erase(at, 1);
    return bytes;
}

std::string Decoded(const std::string& bytes, bool inBlock = false) {
    TextBuffer text;
    if (inBlock) {
        std::memcpy(text.Allocate(bytes.size()), bytes.data(), bytes.size());
    } else {
        text.Assign(bytes);
    }
    DecodeTextToUtf8(text);
    return std::string(text.View());
}

TEST(TextEncodingTest, WideTextIsRecognisedByItsMarkOrItsNulBytes) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        TextForm form;
    };
    const Case cases[] = {
        {"", TextForm::Utf8},
        {"FROM/0.0,0.0,0.0\n", TextForm::Utf8},
        {"\xEF\xBB\xBF"
         "FROM/",
         TextForm::Utf8WithMark},
        {"\xFF\xFE", TextForm::Utf16Le},
        {"\xFE\xFF", TextForm::Utf16Be},
        {"\xFF\xFE\0\0"s, TextForm::Utf32Le},
        {"\0\0\xFE\xFF"s, TextForm::Utf32Be},
        {"F\0R\0O\0M\0/\0"s, TextForm::Utf16Le},
        {"\0F\0R\0O\0M\0/"s, TextForm::Utf16Be},
        {"F\0\0\0R\0\0\0"s, TextForm::Utf32Le},
        {"\0\0\0F\0\0\0R"s, TextForm::Utf32Be},
        // NUL bytes that do not stand in the pattern of wide text leave a text as it is.
        {"A\0"s, TextForm::Utf8},
        {"GOTO/\0\0\n"s, TextForm::Utf8},
        {"F\0R\0OM/\0"s, TextForm::Utf8},
        {"\x8A\0\x8E\0"s, TextForm::Utf8},
        {"\0\0\0\0\0\0\0\0"s, TextForm::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(DetectTextForm(c.bytes), c.form);
    }
}

// UTF-16 and UTF-32 of either byte order, with a mark or without, read as the UTF-8 text they
// hold: CR LF as LF, Japanese, a character beyond U+FFFF, NUL kept.
TEST(TextEncodingTest, WideTextDecodesToTheSameUtf8) {
    using namespace std::string_literals;
    const std::string text =
        "FROM/0.0,0.0,100.0\r\nPAINT/COLOR,1\r\n$$ 加工 ①ｶﾅ \xF0\x9F\x94\xA7\rX\0Y\n\r\r\nEND"s;
    const std::string expected = AsRead(text);
    for (const std::size_t width : {2, 4}) {
        for (const bool little : {true, false}) {
            for (const bool mark : {true, false}) {
                for (const bool inBlock : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "width " << width << " little " << little
                                                    << " mark " << mark << " block " << inBlock);
                    EXPECT_EQ(Decoded(AsRead(EncodeWide(text, width, little, mark)), inBlock),
                              expected);
                }
            }
        }
    }
    EXPECT_EQ(Decoded("\xEF\xBB\xBF" + text), text);
    EXPECT_EQ(Decoded("\xFF\xFE"), "");
}

TEST(TextEncodingTest, BrokenWideUnitsBecomeReplacementCharacters) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"\xFF\xFE"
         "A\0\x00\xD8"
         "B\0"s,
         "A\uFFFDB"},  // a high surrogate alone
        {"\xFF\xFE"
         "A\0\x00\xDC"
         "B\0"s,
         "A\uFFFDB"},  // a low surrogate alone
        {"\xFF\xFE"
         "A\0\x00\xD8"s,
         "A\uFFFD"},  // a high surrogate at the end
        {"\xFF\xFE"
         "A\0B"s,
         "A\uFFFD"},  // half a unit at the end
        {"\xFF\xFE\0\0"
         "A\0\0\0\0\0\x11\0"
         "B\0"s,
         "A\uFFFD\uFFFD"},  // beyond U+10FFFF, then a cut unit
        {"\xFF\xFE\0\0"
         "\0\xD8\0\0"s,
         "\uFFFD"},  // a surrogate in UTF-32
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Decoded(c.bytes), c.text);
        EXPECT_EQ(Decoded(c.bytes, true), c.text);
    }
}

// Characters from U+0800 on take three UTF-8 bytes for two of UTF-16: text that begins with
// many of them runs ahead of the reading, and text made only of them outgrows its buffer.
TEST(TextEncodingTest, WideTextThatGrowsInUtf8DecodesWhole) {
    std::string kanjiFirst;
    for (int i = 0; i < 20000; ++i)
        kanjiFirst += "加工";
    std::string rest = kanjiFirst;
    for (int i = 0; i < 30000; ++i)
        rest += "GOTO/1.0,2.0,3.0\n";
    for (const std::string& text : {kanjiFirst, rest}) {
        for (const bool inBlock : {false, true}) {
            SCOPED_TRACE(testing::Message() << text.size() << " block " << inBlock);
            EXPECT_EQ(Decoded(EncodeWide(text, 2, true, true), inBlock), text);
            EXPECT_EQ(Decoded(EncodeWide(text, 2, false, true), inBlock), text);
        }
    }
}

// Plain UTF-8 is neither copied nor moved: a clsf of gigabytes costs no second copy, and the
// byte-order mark is skipped where the text lies.
TEST(TextEncodingTest, Utf8StaysWhereItWasRead) {
    const std::string bytes =
        "\xEF\xBB\xBF"
        "FROM/0.0,0.0,0.0\nSPINDL/\x8A\xBF\n";
    TextBuffer text;
    char* block = text.Allocate(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    EXPECT_EQ(DecodeTextToUtf8(text), TextForm::Utf8WithMark);
    EXPECT_EQ(text.View().data(), block + 3);
    EXPECT_EQ(text.View(), bytes.substr(3));
    EXPECT_EQ(DecodeTextToUtf8(text), TextForm::Utf8);
    EXPECT_EQ(text.View().data(), block + 3);
    EXPECT_EQ(text.View(), bytes.substr(3));
}

}  // namespace
}  // namespace pellowrin
