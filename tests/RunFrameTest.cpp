/*
 * Checks what surrounds the conversion of a clsf: reading lines, the status line, message boxes,
 * the output path and the writing of the NC file. Where one run is enough, Convert does it and
 * returns the results; the other tests drive a MyDlg over a ScriptedHost and read the host
 * afterwards. A run there needs OnInitDialog, SetChooserResult, OnBrowse and OnOK in that order,
 * and answers or failures must be set before the call that meets them. Messages pile up in the
 * host over several runs, so later checks index or compare the whole list.
 */
#include <gtest/gtest.h>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "resources/Resource.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/Harness.h"
#include "tests/TempFolder.h"

namespace pellowrin::test {
namespace {

// Nothing stands between the opening % and the closing words. The settings hold those words with
// bare line feeds (ncWords[20]), so the carriage returns are added on the way to the file.
const std::string kEmptyProgramFile = "%\r\nM05\r\nM09\r\nM30\r\n%\r\n";

TEST(RunFrameTest, EmptyOrUnusedOnlyClsfWritesTheBareProgram) {
    // No text at all, skipped words, and a last line without a line feed; none may turn up in the
    // status line as unused.
    for (const char* clsf : {"", "TOOL PATH/X\nEND-OF-PATH\n", "$$ centerline data\nPAINT/A"}) {
        SCOPED_TRACE(clsf);
        const Conversion run = Convert(clsf);
        EXPECT_EQ(run.outcome, RunOutcome::Written);
        EXPECT_EQ(run.ncFile, kEmptyProgramFile);
        EXPECT_EQ(run.messages, std::vector<std::string>{"ncf を作成しました。"});
        EXPECT_EQ(run.status, "");
        // Without a motion the extents read zero; a run that fails leaves the fields empty
        // instead.
        EXPECT_EQ(run.Field(res::kMinX), "0.000");
        EXPECT_EQ(run.Field(res::kTime), "0.0");
        EXPECT_EQ(run.Field(res::kArcCount), "0");
    }
}

TEST(RunFrameTest, UnusedCommandWordsAreCollectedOnceInFirstOrder) {
    const std::string clsf =
        "SPINDL/ON\n"
        "COOLNT,FLOOD\n"
        "OFF\n"
        "LEFT,3\n"
        "\n"
        "  GOTO/1.0,2.0,3.0\n"
        "goto/1.0,2.0,3.0\n"
        "X TLDATA/1\n"
        "$$ other comment\n"
        "SPINDL/OFF\n"
        "spindl/on\n"
        "\n"
        "A,B/C\n";
    const Conversion run = Convert(clsf);
    EXPECT_EQ(run.outcome, RunOutcome::Written);
    // A word ends at the / if the line has one, else at the first comma: COOLNT,FLOOD gives
    // COOLNT, but A,B/C gives A,B. Spaces and case count, so the indented GOTO and the small goto
    // are unused words. The first blank line adds an empty word, seen as the double comma after
    // LEFT; the second blank line and SPINDL/OFF add nothing.
    EXPECT_EQ(run.status,
              "SPINDL,COOLNT,OFF,LEFT,,  GOTO,goto,X TLDATA,$$ other comment,spindl,A,B,");
}

TEST(RunFrameTest, LinesEndAtLineFeedsWithOrWithoutCarriageReturn) {
    // CR LF, a lone CR kept in its line, NUL and Ctrl-Z as ordinary bytes, no final line feed.
    static constexpr char kClsf[] = "ONE\r\nTWO\rX\nTH\0REE\x1a\nLAST";
    static constexpr char kWords[] = "ONE,TWO\rX,TH\0REE\x1a,LAST,";
    // The length is passed because a string made from the bare pointer would stop at the NUL;
    // minus one drops the literal's own terminator.
    const Conversion run = Convert(std::string(kClsf, sizeof kClsf - 1));
    EXPECT_EQ(run.status, std::string(kWords, sizeof kWords - 1));
}

TEST(RunFrameTest, ProgressIsShownEveryHundredTwentyThirdLine) {
    // One line short of the step, exactly on it, and past two steps: 250 lines show 123 and 246.
    for (int lines : {122, 123, 250}) {
        SCOPED_TRACE(lines);
        ScriptedHost host;
        host.RecordTextHistory(true);
        MemoryFiles files;
        std::string clsf;
        for (int i = 0; i < lines; ++i)
            clsf += "TLDATA/MILL\n";
        files.files[kClsfPath] = clsf;
        MyDlg dialog(host, files);
        dialog.OnInitDialog();
        host.SetChooserResult(kClsfPath);
        dialog.OnBrowse();
        // Every text the status line was given, not only the last: the success clears it.
        dialog.OnOK();
        std::vector<std::string> progress;
        // Texts that clear the line are left out, so only progress remains; TLDATA is a known word
        // and adds no list of unused words at the end.
        for (const std::string& text : host.TextHistory(res::kStatusLine)) {
            if (!text.empty())
                progress.push_back(text);
        }
        std::vector<std::string> expected;
        for (int n = 123; n <= lines; n += 123)
            expected.push_back(" " + std::to_string(n));
        EXPECT_EQ(progress, expected);
    }
}

TEST(RunFrameTest, ProgressStaysUntilAnErrorReplacesIt) {
    std::string clsf;
    for (int i = 0; i < 123; ++i)
        clsf += "TLDATA/MILL\n";
    clsf += ",x\n";
    const Conversion run = Convert(clsf);
    EXPECT_EQ(run.outcome, RunOutcome::Error);
    EXPECT_EQ(run.status, " 124行 先頭 ,");
}

TEST(RunFrameTest, LineStartErrorsNameTheLine) {
    const struct {
        const char* clsf;
        const char* message;
        const char* status;
    } cases[] = {
        {"A\nB\nC\nD\nE\nF\n/X\n", "7 行目の先頭が / です。\nncf は作成しません。", " 7行 先頭 /"},
        {",1.0\n", "1 行目の先頭が , です。\nncf は作成しません。", " 1行 先頭 ,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clsf);
        const Conversion run = Convert(c.clsf);
        EXPECT_EQ(run.outcome, RunOutcome::Error);
        EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.ncFile, "");
        EXPECT_EQ(run.Field(res::kMinX), "");
    }
}

TEST(RunFrameTest, RunWithoutClsfOrWithUnreadableClsf) {
    ScriptedHost host;
    MemoryFiles files;
    MyDlg dialog(host, files);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.OnOK(), RunOutcome::Error);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "clsf が選択されていません。\nncf は作成しません。");
    EXPECT_EQ(host.Messages()[0].style, BoxStyle::Ok);
    EXPECT_EQ(host.GetControlText(res::kStatusLine), "clsf 未選択");

    host.SetChooserResult("/cam/missing.cls");
    dialog.OnBrowse();
    EXPECT_EQ(dialog.OnOK(), RunOutcome::Error);
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[1].text,
              "ファイルが見つかりません: /cam/missing.cls\nncf は作成しません。");
    EXPECT_EQ(host.GetControlText(res::kStatusLine), "clsf 開くエラー");
    EXPECT_EQ(host.GetControlText(res::kMinX), "");
}

TEST(RunFrameTest, FailedCheckBoxExchangeEndsTheRunSilently) {
    ScriptedHost host;
    MemoryFiles files;
    files.files[kClsfPath] = "";
    MyDlg dialog(host, files);
    dialog.OnInitDialog();
    host.SetChooserResult(kClsfPath);
    dialog.OnBrowse();
    // The clsf is present, so the missing NC file and the missing message come from this failure
    // alone.
    host.SetCheckExchangeFails(true);
    EXPECT_EQ(dialog.OnOK(), RunOutcome::NotStarted);
    EXPECT_TRUE(host.Messages().empty());
    // Uses count because operator[] would insert the entry it looks for.
    EXPECT_TRUE(files.files.count(kNcPath) == 0);
}

TEST(RunFrameTest, DialogStartsEmptyAndExitAsksFirst) {
    ScriptedHost host;
    MyDlg dialog(host);
    dialog.OnInitDialog();
    EXPECT_FALSE(host.Checked(res::kCheckShowMaxLines));
    EXPECT_EQ(dialog.GetConverter().Settings().ncWords.size(), std::size_t{kNcWordCount});
    EXPECT_EQ(dialog.NcPath(), "");
#if defined(_WIN32)
    EXPECT_EQ(dialog.GetConverter().Settings().ncWords[23], "_ncf\\");
#else
    EXPECT_EQ(dialog.GetConverter().Settings().ncWords[23], "_ncf/");
#endif
    EXPECT_EQ(dialog.GetConverter().Settings().stmtWords[6], "FEDRAT/MMPM,");
    EXPECT_EQ(dialog.GetConverter().Settings().skipWords[3], "$$ centerline data");
    EXPECT_EQ(dialog.GetConverter().Settings().ncWords[20], "M05\nM09\nM30\n%\n");
    EXPECT_TRUE(dialog.LastResult().unusedWords.empty());

    EXPECT_FALSE(dialog.OnCancel());  // answered No
    EXPECT_EQ(dialog.GetConverter().Settings().stmtWords.size(), 12u);
    host.QueueAnswer(BoxAnswer::Yes);
    EXPECT_TRUE(dialog.OnCancel());
    // Yes empties the three lists, so the checks by index above have to come before it.
    EXPECT_TRUE(dialog.GetConverter().Settings().stmtWords.empty() &&
                dialog.GetConverter().Settings().ncWords.empty() &&
                dialog.GetConverter().Settings().skipWords.empty());
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[0].text, "Pellowrin を終了しますか？");
    EXPECT_EQ(host.Messages()[0].style, BoxStyle::YesNoQuestion);
}

TEST(RunFrameTest, BrowseDerivesTheOutputPath) {
    // The name is kept up to its last dot, so part.rev2.cls becomes part.rev2.ncf. A name without
    // a dot leaves nothing in front of .ncf, and the dot in the folder /a.b/ is not taken for one
    // in the name.
    const struct {
        const char* chosen;
        const char* ncPath;
    } cases[] = {
        {"/cam/part1.cls", "/cam/_ncf/part1.ncf"},
        {"/cam/part.rev2.cls", "/cam/_ncf/part.rev2.ncf"},
        {"/cam/part.txt", "/cam/_ncf/part.ncf"},
        {"/cam/noextension", "/cam/_ncf/.ncf"},
        {"/a.b/part", "/a.b/_ncf/.ncf"},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        MyDlg dialog(host);
        dialog.OnInitDialog();
        host.SetChooserResult(Native(c.chosen));
        dialog.OnBrowse();
        EXPECT_EQ(dialog.NcPath(), Native(c.ncPath));
        EXPECT_EQ(host.GetControlText(res::kClsfPath), Native(c.chosen));
    }
}

TEST(RunFrameTest, BrowseAsksForClsfFilesAndCancelKeepsTheChoice) {
    ScriptedHost host;
    MyDlg dialog(host);
    dialog.OnInitDialog();
    host.SetChooserResult(kClsfPath);
    dialog.OnBrowse();
    host.SetControlText(res::kStatusLine, "old");
    host.SetChooserResult(std::nullopt);
    dialog.OnBrowse();
    EXPECT_EQ(host.GetControlText(res::kStatusLine), "");
    EXPECT_EQ(host.GetControlText(res::kClsfPath), kClsfPath);
    EXPECT_EQ(dialog.NcPath(), kNcPath);

    const OpenFileRequest& request = host.ChooserRequests().back();
    EXPECT_EQ(request.title, "clsf を選択");
    EXPECT_EQ(request.defaultExtension, "cls");
    EXPECT_EQ(request.initialFileName, "*.cls");
    EXPECT_EQ(request.filter, "clsf(*.cls)|*.cls|すべてのファイル(*.*)|*.*||");
    EXPECT_TRUE(request.mustExist);
}

TEST(RunFrameTest, ClicksOpenTheChosenFilesOnlyOnceChosen) {
    ScriptedHost host;
    MyDlg dialog(host);
    dialog.OnInitDialog();
    dialog.OnOpenClsf();
    dialog.OnOpenNcFile();
    EXPECT_TRUE(host.OpenedDocuments().empty());
    host.SetChooserResult(kClsfPath);
    dialog.OnBrowse();
    dialog.OnOpenClsf();
    // No run has taken place, so opening the NC file needs just the derived path.
    dialog.OnOpenNcFile();
    using Opened = ScriptedHost::OpenedDocument;
    EXPECT_EQ(host.OpenedDocuments(),
              (std::vector<Opened>{{kClsfPath, /*asText=*/true}, {kNcPath, /*asText=*/false}}));
}

TEST(RunFrameTest, ADroppedFileMovesTheFocusToCreateAndBrowsingDoesNot) {
    ScriptedHost host;
    MyDlg dialog(host);
    dialog.OnInitDialog();
    host.SetChooserResult(kClsfPath);
    dialog.OnBrowse();
    EXPECT_EQ(host.FocusedControl(), std::nullopt);
    // The same path as before, so the focus depends on how the file came in.
    dialog.OnDropFile(kClsfPath);
    EXPECT_EQ(host.FocusedControl(), res::kIdOk);
}

TEST(RunFrameTest, AnExistingNcFileIsReplacedOnlyAfterYes) {
    ScriptedHost host;
    MemoryFiles files;
    files.files[kClsfPath] = "SPINDL/ON\n";
    files.files[kNcPath] = "old";
    MyDlg dialog(host, files);
    dialog.OnInitDialog();
    host.SetChooserResult(kClsfPath);
    dialog.OnBrowse();

    // No answer is queued, which counts as No. The fields are filled all the same: the answer
    // decides about the file alone.
    EXPECT_EQ(dialog.OnOK(), RunOutcome::Declined);
    EXPECT_EQ(files.files[kNcPath], "old");
    EXPECT_EQ(host.GetControlText(res::kStatusLine), "ncf 既存");
    EXPECT_EQ(host.GetControlText(res::kMinX), "0.000");

    host.QueueAnswer(BoxAnswer::Yes);
    EXPECT_EQ(dialog.OnOK(), RunOutcome::Written);
    EXPECT_EQ(files.files[kNcPath], kEmptyProgramFile);
    EXPECT_EQ(host.GetControlText(res::kStatusLine), "SPINDL,");

    files.failWrites = true;
    // The second run left an NC file, so the question comes again, before the write that fails.
    host.QueueAnswer(BoxAnswer::Yes);
    EXPECT_EQ(dialog.OnOK(), RunOutcome::FileError);
    EXPECT_EQ(host.GetControlText(res::kStatusLine), "ncf 保存エラー");

    std::vector<std::pair<std::string, BoxStyle>> shown;
    for (const auto& m : host.Messages())
        shown.emplace_back(m.text, m.style);
    // Two messages for each run, the question first. Success has the information style, the other
    // two endings the plain one.
    const std::vector<std::pair<std::string, BoxStyle>> expected{
        {"ncf が既に有ります。上書きしましか？", BoxStyle::YesNoQuestion},
        {"ncf は作成しません。", BoxStyle::Ok},
        {"ncf が既に有ります。上書きしましか？", BoxStyle::YesNoQuestion},
        {"ncf を作成しました。", BoxStyle::OkInformation},
        {"ncf が既に有ります。上書きしましか？", BoxStyle::YesNoQuestion},
        {std::string("ディスクがいっぱいです: ") + kNcPath + "\nncf は作成しません。",
         BoxStyle::Ok},
    };
    EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace pellowrin::test
