// pellowrin-convert.exe as a Windows user meets it: its text in a file that Windows' own tools
// read, and paths as Windows has them.
#if defined(_WIN32)

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/RunProgram.h"
#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

using test::RunProgram;
using test::TempFolder;

// The system's ANSI code page of the test run: 932 in the Japanese locale, 1252 in the English.
bool JapaneseCodePage() {
    return GetACP() == 932;
}

// Redirected text is in the code page, with CR LF, and "?" where the code page has no
// character: "ü" is no character of 932 (a best fit would write "u", another name), nor are
// the Japanese texts of 1252. JSON stays UTF-8 with LF.
TEST(WindowsCommandTest, RedirectedTextIsInTheCodePageAndJsonInUtf8) {
    TempFolder folder;
    const test::ProgramResult plain =
        RunProgram(PELLOWRIN_CONVERT_EXE, {"Müller.cls"}, folder.Path());
    EXPECT_EQ(plain.exitStatus, 1);
    EXPECT_EQ(plain.out, "");
    const std::string cannotOpen =
        JapaneseCodePage()
            ? "\\M?ller.cls\x81\x76\x82\xF0\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x81\x42"
            : "\\M\xFCller.cls????????";
    EXPECT_NE(plain.err.find(cannotOpen), std::string::npos) << plain.err;
    const std::string lastLine =
        JapaneseCodePage()
            ? "\r\nncf \x82\xCD\x8D\xEC\x90\xAC\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81\x42\r\n"
            : "\r\nncf ????????\r\n";
    ASSERT_GE(plain.err.size(), lastLine.size());
    EXPECT_EQ(plain.err.substr(plain.err.size() - lastLine.size()), lastLine) << plain.err;
    for (std::size_t at = plain.err.find('\n'); at != std::string::npos;
         at = plain.err.find('\n', at + 1)) {
        EXPECT_TRUE(at > 0 && plain.err[at - 1] == '\r') << "a line without CR at " << at;
    }

    const test::ProgramResult json =
        RunProgram(PELLOWRIN_CONVERT_EXE, {"--json", "Müller.cls"}, folder.Path());
    EXPECT_EQ(json.exitStatus, 1);
    EXPECT_EQ(json.err, "");
    EXPECT_TRUE(IsValidUtf8(json.out));
    EXPECT_NE(json.out.find("\"clsf\":\"Müller.cls\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("ncf は作成しません。"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find('\r'), std::string::npos);
    EXPECT_EQ(json.out.back(), '\n');
}

}  // namespace
}  // namespace pellowrin

#endif
