/*
 * Runs the converter over in-memory files with no window and checks the run result, the calls its
 * listener receives and the NC text left in the file map. RunAlone stores a clsf, configures a
 * converter with the default settings and runs it, while the listener answers questions and
 * records what it is shown. A normal run and the output path rule are also compared with what the
 * dialog gives, so both routes must agree. Stopped and declined runs must leave the NC file absent
 * or untouched.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/MyDlg.h"
#include "convert/Converter.h"
#include "resources/Resource.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

// A caller without a window: answers its questions from a list and keeps every status text.
class ScriptedListener : public RunListener {
  public:
    // Used front to back, one for each yes/no question; load it before the run.
    std::deque<BoxAnswer> answers;
    std::vector<std::string> statuses;
    int statisticsShown = 0;

    // Notices are answered Ok without using up an answer. A question with no answer left gets No,
    // so a test that forgets to script one ends in a refusal and not in an overwrite.
    BoxAnswer ShowMessage(const std::string& /*text*/, BoxStyle style) override {
        if (style != BoxStyle::YesNoQuestion)
            return BoxAnswer::Ok;
        if (answers.empty())
            return BoxAnswer::No;
        const BoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowStatistics(const RunStatistics& /*statistics*/) override { ++statisticsShown; }
};

// The converter is local and is destroyed on return, so the result must hold everything it refers
// to. The caller keeps the file map and the listener, and can inspect them afterwards.
RunResult RunAlone(MemoryFiles& files, const std::string& clsf, ScriptedListener& listener,
                   RunOptions options = {}) {
    files.files[kClsfPath] = clsf;
    Converter converter(files);
    converter.Configure(DefaultConverterSettings());
    return converter.Run(kClsfPath, kNcPath, options, listener);
}

const std::string kProgram = Program(
    "SPINDL/ON\n"
    "RAPID\n"
    "GOTO/10.0,0.0,0.0\n"
    "FEDRAT/MMPM,100.0\n"
    "GOTO/10.0,5.5,-2.0\n"
    "COOLNT,FLOOD\n",
    "FROM/1.0,2.0,3.0");

TEST(ConverterTest, RunsWithoutAWindowAsTheDialogRunsIt) {
    MemoryFiles alone;
    ScriptedListener listener;
    // Moved once more, as a caller keeps it: the unused words stay views into its own text.
    RunResult run = RunAlone(alone, kProgram, listener);
    const RunResult result = std::move(run);

    MemoryFiles shownFiles;
    Session session(shownFiles);
    const Conversion shown = session.Convert(kProgram);

    EXPECT_EQ(result.outcome, RunOutcome::Written);
    EXPECT_EQ(alone.files.at(kNcPath), shown.ncFile);
    EXPECT_EQ(result.ncPath, kNcPath);
    EXPECT_EQ(result.error.line, 0);
    // Asserted, not expected, because the next lines index the first message.
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].text, "ncf を作成しました。");
    EXPECT_EQ(result.messages[0].style, BoxStyle::OkInformation);
    EXPECT_EQ(result.status, "SPINDL,COOLNT,");
    EXPECT_EQ(listener.statuses, std::vector<std::string>{result.status});
    EXPECT_EQ(listener.statisticsShown, 1);
    // The views are compared after the converter is gone and the result has been moved, so this
    // fails if they point into storage that did not travel with the result.
    EXPECT_EQ(result.unusedWords, (std::vector<std::string_view>{"SPINDL", "COOLNT"}));
    EXPECT_EQ(result.unusedWordList, "SPINDL,COOLNT,");
    EXPECT_FALSE(result.unusedWordsCut);
    EXPECT_EQ(result.from, (Vec3{1.0, 2.0, 3.0}));
    // The start point counts too: X runs over 1, 10, 10, Y over 2, 0, 5.5 and Z over 3, 0, -2. The
    // highest Z and the lowest X therefore come from FROM/ and not from a GOTO/.
    EXPECT_EQ(result.statistics.max, (Vec3{10.0, 5.5, 3.0}));
    EXPECT_EQ(result.statistics.min, (Vec3{1.0, 0.0, -2.0}));
    EXPECT_EQ(result.statistics.Text(StatField::MaxY), "5.500");
    EXPECT_EQ(result.statistics.Text(StatField::MinZ), "-2.000");
    // Compared by index, so kResultFields must list the dialog fields in the same order as the
    // statistics texts.
    for (std::size_t i = 0; i < kStatFieldCount; ++i)
        EXPECT_EQ(result.statistics.texts[i], shown.Field(res::kResultFields[i])) << "field " << i;
    EXPECT_EQ(result.stopCause, StopCause{});
    EXPECT_TRUE(result.notices.empty());
}

TEST(ConverterTest, ResultOfAStopNamesItsLineAndShowsNoStatistics) {
    struct Case {
        std::string clsf;
        RunErrorKind kind;
        LineNumber errorLine;
        std::string word;
        std::string status;
        // Separate from the error kind: a run can fail with an error and still have the cause
        // None.
        StopKind stop;
    };
    const Case cases[] = {
        {Program("RAPID\nGOTO/1.0,2.0\n"), RunErrorKind::Number, 4, "GOTO/",
         " 4行 GOTO/ 数値エラー", StopKind::None},
        {"GOTO/1.0,2.0,3.0\n", RunErrorKind::Position, 1, "GOTO/", " 1行 GOTO/ 位置エラー",
         StopKind::NoStartStatements},
        {Program(",1.0\n"), RunErrorKind::LineStart, 3, ",", " 3行 先頭 ,", StopKind::None},
        // At the end of the clsf the error names no line.
        {Program("RAPID\nGOTO/1.0,2.0,3.0\nFEDRAT/MMPM,500\nCUTCOM/LEFT,1\n"),
         RunErrorKind::NoCompOff, 0, "CUTCOM/", " CUTCOM/OFF 無しエラー", StopKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clsf);
        MemoryFiles files;
        ScriptedListener listener;
        const RunResult result = RunAlone(files, c.clsf, listener);
        EXPECT_EQ(result.outcome, RunOutcome::Error);
        EXPECT_EQ(result.error.kind, c.kind);
        EXPECT_EQ(result.error.line, c.errorLine);
        EXPECT_EQ(result.error.word, c.word);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.unusedWordList, "");
        EXPECT_EQ(result.stopCause.kind, c.stop);
        EXPECT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(listener.statisticsShown, 0);
        // After a stop the texts are empty, not formatted zeros.
        for (const std::string& text : result.statistics.texts)
            EXPECT_EQ(text, "");
        EXPECT_EQ(files.files.count(kNcPath), 0u);
    }
}

TEST(ConverterTest, OverwriteQuestionGoesToTheCaller) {
    for (const BoxAnswer answer : {BoxAnswer::Yes, BoxAnswer::No}) {
        MemoryFiles files;
        // The old file must be there before the run, since its presence is what raises the
        // question.
        files.files[kNcPath] = "old";
        ScriptedListener listener;
        listener.answers = {answer};
        const RunResult result = RunAlone(files, kProgram, listener);
        // Even a refusal is followed by another message after the question.
        ASSERT_GE(result.messages.size(), 2u);
        EXPECT_EQ(result.messages[0].style, BoxStyle::YesNoQuestion);
        EXPECT_EQ(result.messages[0].answer, answer);
        if (answer == BoxAnswer::Yes) {
            EXPECT_EQ(result.outcome, RunOutcome::Written);
            EXPECT_NE(files.files.at(kNcPath), "old");
        } else {
            EXPECT_EQ(result.outcome, RunOutcome::Declined);
            EXPECT_EQ(result.stopCause.kind, StopKind::OverwriteDeclined);
            EXPECT_EQ(result.status, "ncf 既存");
            EXPECT_EQ(result.unusedWordList, "");
            EXPECT_EQ(files.files.at(kNcPath), "old");
        }
    }
}

// The output path of a clsf, as the file selection and the command line both make it: the
// folder of the clsf, the output folder, the name without its last extension.
TEST(ConverterTest, NcPathForIsThePathTheDialogChooses) {
    // Only the last extension goes, so part.rev2.cls keeps rev2. A dot in a folder name is no
    // extension, and a name without one leaves just .ncf.
    struct Case {
        const char* clsf;
        const char* nc;
    };
#if defined(_WIN32)
    // C:part.cls is relative to the drive's current folder, so no backslash may appear after the
    // colon.
    const Case cases[] = {
        {"C:\\cam\\part.cls", "C:\\cam\\_ncf\\part.ncf"},
        {"C:\\cam\\part.rev2.cls", "C:\\cam\\_ncf\\part.rev2.ncf"},
        {"C:\\cam.d\\part", "C:\\cam.d\\_ncf\\.ncf"},
        {"C:part.cls", "C:_ncf\\part.ncf"},
        {"\\\\server\\share\\部品.cls", "\\\\server\\share\\_ncf\\部品.ncf"},
    };
#else
    const Case cases[] = {
        {"/cam/part.cls", "/cam/_ncf/part.ncf"},
        {"/cam/part.rev2.cls", "/cam/_ncf/part.rev2.ncf"},
        {"/cam.d/part", "/cam.d/_ncf/.ncf"},
        {"part.cls", "_ncf/part.ncf"},
        {"/加工/部品.cls", "/加工/_ncf/部品.ncf"},
    };
#endif
    ScriptedHost host;
    // One dialog serves all the cases, so each selection must fully replace the path left by the
    // one before.
    MyDlg dialog(host);
    dialog.OnInitDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clsf);
        EXPECT_EQ(NcPathFor(c.clsf, DefaultConverterSettings()), c.nc);
        dialog.SelectClsf(c.clsf);
        EXPECT_EQ(dialog.NcPath(), c.nc);
    }
}

}  // namespace
}  // namespace pellowrin::test
