// A clsf saved in UTF-16 or UTF-32, or in UTF-8 with a byte-order mark, converts as the same
// text in plain UTF-8: the same NC bytes, messages, status line and result fields.
#include <gtest/gtest.h>

#include <string>

#include "platform/TextEncoding.h"
#include "tests/Harness.h"
#include "tests/WideText.h"

namespace pellowrin::test {
namespace {

// The example with a Japanese comment and an unused word in Japanese, CR LF line ends as
// Notepad writes them.
std::string ExampleWithCrLf() {
    const std::string lf = Program(
        "$$ 加工 部品①\nRAPID\nGOTO/-10.0,0.0,50.0\nFEDRAT/MMPM,200.0\nGOTO/-10.0,0.0,5.0\n"
        "CUTCOM/RIGHT,1\nGOTO/5.0,0.0,5.0\nGOTO/35.0,0.0,5.0\n"
        "CIRCLE/35.0,5.0,5.0,0.0,0.0,-1.0,5.0\nGOTO/40.0,5.0,5.0\nCUTCOM/OFF\nGOTO/40.0,9.0,5.0\n"
        "工具/1\nEND-OF-PATH\n",
        "FROM/0.0,0.0,50.0");
    std::string crlf;
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

struct Form {
    const char* name;
    std::string (*encode)(const std::string&);
};

const Form kForms[] = {
    {"UTF-8 with a byte-order mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
    {"UTF-16 LE", [](const std::string& t) { return EncodeWide(t, 2, true, true); }},
    {"UTF-16 BE", [](const std::string& t) { return EncodeWide(t, 2, false, true); }},
    {"UTF-16 LE without a mark",
     [](const std::string& t) { return EncodeWide(t, 2, true, false); }},
    {"UTF-32 LE", [](const std::string& t) { return EncodeWide(t, 4, true, true); }},
    {"UTF-32 BE without a mark",
     [](const std::string& t) { return EncodeWide(t, 4, false, false); }},
};

void ExpectSameConversion(const Conversion& got, const Conversion& expected) {
    EXPECT_EQ(got.outcome, expected.outcome);
    EXPECT_EQ(got.ncFile, expected.ncFile);
    EXPECT_EQ(got.messages, expected.messages);
    EXPECT_EQ(got.status, expected.status);
    EXPECT_EQ(got.fields, expected.fields);
}

TEST(ClsfEncodingTest, EveryFormConvertsAsItsUtf8Text) {
    const std::string text = ExampleWithCrLf();
    const Conversion expected = Convert(text);
    ASSERT_EQ(expected.outcome, RunOutcome::Written);
    ASSERT_NE(expected.ncFile.find("G03X5.Y5.I0.J5."), std::string::npos) << expected.ncFile;
    ASSERT_EQ(expected.status, "$$ 加工 部品①,工具,");
    // One thread, and reading ahead and writing behind in the smallest pieces.
    ConvertOptions threads;
    threads.scanThreads = 3;
    threads.scanPieceBytes = 16;
    threads.blocksBehind = 1;
    threads.blockBatch = 1;
    threads.chunkBytes = 8;
    ConvertOptions oneThread;
    oneThread.scanThreads = 0;
    oneThread.blocksBehind = 0;
    for (const Form& form : kForms) {
        for (const ConvertOptions& options : {oneThread, threads}) {
            SCOPED_TRACE(testing::Message() << form.name << ", threads " << options.scanThreads);
            ExpectSameConversion(Convert(form.encode(text), options), expected);
        }
    }
}

// An error names the line it names in UTF-8; before the mark was skipped, the first FROM/ was
// "\ufeffFROM", an unused word, and USRSEQ/ on line 2 a position error.
TEST(ClsfEncodingTest, ErrorsNameTheSameLine) {
    const std::string cases[] = {
        Program("RAPID\nGOTO/0.0,0.0,5.0\nGOTO/1.0,0.0,5.0\n"),
        "FROM/0.0,0.0,0.0\nUSRSEQ/2,1,1000\nRAPID\nRAPID\n",
        "SPINDL/ON\n/X\n",
    };
    for (const std::string& text : cases) {
        const Conversion expected = Convert(text);
        ASSERT_EQ(expected.outcome, RunOutcome::Error);
        for (const Form& form : kForms) {
            SCOPED_TRACE(testing::Message() << form.name << ": " << text);
            ExpectSameConversion(Convert(form.encode(text)), expected);
        }
    }
}

}  // namespace
}  // namespace pellowrin::test
