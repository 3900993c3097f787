#include <gtest/gtest.h>

#include <string>

#include "platform/TextEncoding.h"

namespace pellowrin {
namespace {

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

}  // namespace
}  // namespace pellowrin
