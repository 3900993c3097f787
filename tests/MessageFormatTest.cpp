#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "convert/Messages.h"

namespace pellowrin::msg {
namespace {

TEST(MessageFormatTest, LineNumbersOfAnyWidthAreShownInFull) {
    constexpr std::int64_t kPastInt = (std::int64_t{1} << 31) + 2;
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {Format(kLineStart, 7, "/"), "7 行目の先頭が / です。\nncf は作成しません。"},
        {Format(kLineStart, kPastInt, "/"),
         "2147483650 行目の先頭が / です。\nncf は作成しません。"},
        {Format(kLineStartStatus, kPastInt, ","), " 2147483650行 先頭 ,"},
        {Format(kProgress, std::numeric_limits<std::int64_t>::max()), " 9223372036854775807"},
        {Format(kOutOfMemory, kPastInt),
         "2147483650 行目の変換中にメモリが不足しました。\nncf は作成しません。"},
        {Format(kOutOfMemoryStatus, 12), " 12行 メモリ不足"},
        // Header numbers are plain ints, negative ones too.
        {Format(kHeaderTemplates[1], -5, -5, 1000), "O-5\nN-5\nM03S1000\n"},
        {Format(kNoCompOff, "CUTCOM/", "CUTCOM/", std::string("OFF")),
         "CUTCOM/ 後に CUTCOM/OFF が有りません。\nncf は作成しません。"},
        {Format("100%% %d%%", 5), "100% 5%"},
        // A text of the clsf may hold anything, a conversion mark included: it stays as it is.
        {Format(kMaxLine, "%d %s", 3), "%d %s 3 行目"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace pellowrin::msg
