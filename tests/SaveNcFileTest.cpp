#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "app/MyDlg.h"
#include "app/Words.h"
#include "platform/FileServices.h"
#include "platform/scripted/ScriptedHost.h"
#include "resources/Resource.h"
#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

using test::Entries;
using test::ModeBits;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

constexpr const char* kEmptyProgram = "%\r\nM05\r\nM09\r\nM30\r\n%\r\n";
constexpr const char* kOldBytes = "%\r\nO1234\r\nN1\r\nG91G00X1.000\r\nM05\r\nM09\r\nM30\r\n%\r\n";

// A clsf part.cls in a real temporary folder, converted by the dialog with the real file
// services; the NC file goes to _ncf/part.ncf beside it.
class SaveNcFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        dlg.OnInitDialog();
        WriteBytes(clsf, "");
        host.SetChooserResult(clsf);
        dlg.OnBrowse();
        ASSERT_EQ(dlg.m_ncWords[kNcOutputPath], ncf);
    }

    void MakeNcfFolder() { ASSERT_EQ(::mkdir(ncfFolder.c_str(), 0755), 0); }

    RunOutcome Run(std::vector<BoxAnswer> answers = {}) {
        for (BoxAnswer answer : answers)
            host.QueueAnswer(answer);
        return dlg.OnOK();
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : host.Messages())
            texts.push_back(message.text);
        return texts;
    }
    std::vector<BoxStyle> MessageStyles() const {
        std::vector<BoxStyle> styles;
        for (const auto& message : host.Messages())
            styles.push_back(message.style);
        return styles;
    }
    std::string Status() const { return host.GetControlText(res::kStatusLine); }

    // Only the names given: a temporary file left behind would show up.
    void ExpectNcfFolderHolds(const std::vector<std::string>& names) const {
        EXPECT_EQ(Entries(ncfFolder), names);
    }

    void ExpectFileError(const std::string& reason) const {
        ASSERT_FALSE(host.Messages().empty());
        const auto& last = host.Messages().back();
        EXPECT_EQ(last.style, BoxStyle::Ok);
        const std::string tail = msg::kNoNcf;
        ASSERT_GT(last.text.size(), tail.size());
        EXPECT_EQ(last.text.substr(last.text.size() - tail.size()), tail);
        const std::string description = last.text.substr(0, last.text.size() - tail.size());
        EXPECT_NE(description.find("part.ncf"), std::string::npos) << description;
        EXPECT_NE(description.find(reason), std::string::npos) << description;
        EXPECT_LE(description.size(), kMaxErrorBytes);
        EXPECT_EQ(Status(), "ncf 保存エラー");
    }

    TempFolder folder;
    ScriptedHost host;
    MyDlg dlg{host, RealFileServices()};
    std::string clsf = folder / "part.cls";
    std::string ncfFolder = folder / "_ncf";
    std::string ncf = folder / "_ncf/part.ncf";
};

TEST_F(SaveNcFileTest, MissingNcfFolderIsAFileErrorAndIsNotCreated) {
    EXPECT_EQ(Run(), RunOutcome::FileError);
    ASSERT_EQ(host.Messages().size(), 1u);
    ExpectFileError("見つかりません");
    EXPECT_FALSE(std::filesystem::exists(ncfFolder));
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"part.cls"});
    // The statistics were shown before the file was attempted.
    EXPECT_EQ(host.GetControlText(res::kArcCount), "0");
}

TEST_F(SaveNcFileTest, EmptyRunWritesOpeningLineAndFooter) {
    MakeNcfFolder();
    EXPECT_EQ(Run(), RunOutcome::Written);
    EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"ncf を作成しました。"});
    EXPECT_EQ(MessageStyles(), std::vector<BoxStyle>{BoxStyle::OkInformation});
    EXPECT_EQ(Status(), "");
    ExpectNcfFolderHolds({"part.ncf"});
}

TEST_F(SaveNcFileTest, NewFileGetsPermissionsOfAPlainCreation) {
    MakeNcfFolder();
    const mode_t previous = ::umask(027);
    const RunOutcome outcome = Run();
    ::umask(previous);
    EXPECT_EQ(outcome, RunOutcome::Written);
    EXPECT_EQ(ModeBits(ncf), 0640u);
}

TEST_F(SaveNcFileTest, UnusedWordsAreListedBeforeTheSuccessMessage) {
    MakeNcfFolder();
    WriteBytes(clsf, "TOOL PATH/A\r\nSPINDL/ON\nCOOLNT,FLOOD\nSPINDL/OFF\nOFF");
    std::size_t messagesWhenListed = 99;
    host.SetTextObserver([&](int id, const std::string& text) {
        if (id == res::kStatusLine && !text.empty())
            messagesWhenListed = host.Messages().size();
    });
    EXPECT_EQ(Run(), RunOutcome::Written);
    EXPECT_EQ(Status(), "SPINDL,COOLNT,OFF,");
    EXPECT_EQ(messagesWhenListed, 0u);
    EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);
}

TEST_F(SaveNcFileTest, ExistingFileAnsweredYesIsReplacedCompletelyAndKeepsItsPermissions) {
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    ASSERT_EQ(::chmod(ncf.c_str(), 0604), 0);
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::Written);
    EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);
    EXPECT_EQ(ModeBits(ncf), 0604u);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"ncf が既に有ります。上書きしましか？",
                                                        "ncf を作成しました。"}));
    EXPECT_EQ(MessageStyles(),
              (std::vector<BoxStyle>{BoxStyle::YesNoQuestion, BoxStyle::OkInformation}));
    ExpectNcfFolderHolds({"part.ncf"});
}

TEST_F(SaveNcFileTest, SymbolicLinkAnsweredYesReplacesTheFileItPointsTo) {
    MakeNcfFolder();
    ASSERT_EQ(::mkdir((folder / "store").c_str(), 0755), 0);
    const std::string real = folder / "store/real.ncf";
    WriteBytes(real, kOldBytes);
    ASSERT_EQ(::chmod(real.c_str(), 0660), 0);
    ASSERT_EQ(::symlink("../store/real.ncf", ncf.c_str()), 0);

    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(ncf));
    EXPECT_EQ(ReadBytes(real), kEmptyProgram);
    EXPECT_EQ(ModeBits(real), 0660u);
    ExpectNcfFolderHolds({"part.ncf"});
    EXPECT_EQ(Entries(folder / "store"), std::vector<std::string>{"real.ncf"});
}

TEST_F(SaveNcFileTest, DanglingSymbolicLinkCountsAsExistingAndYesCreatesItsTarget) {
    MakeNcfFolder();
    ASSERT_EQ(::symlink("made.ncf", ncf.c_str()), 0);
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::Written);
    EXPECT_EQ(host.Messages().front().style, BoxStyle::YesNoQuestion);
    EXPECT_EQ(ReadBytes(folder / "_ncf/made.ncf"), kEmptyProgram);
    ExpectNcfFolderHolds({"made.ncf", "part.ncf"});
}

TEST_F(SaveNcFileTest, ExistingFileAnsweredNoKeepsBytesAndDate) {
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, ncf.c_str(), past, 0), 0);

    EXPECT_EQ(Run({BoxAnswer::No}), RunOutcome::Declined);
    EXPECT_EQ(ReadBytes(ncf), kOldBytes);
    struct stat st {};
    ASSERT_EQ(::stat(ncf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"ncf が既に有ります。上書きしましか？",
                                                        "ncf は作成しません。"}));
    EXPECT_EQ(MessageStyles(), (std::vector<BoxStyle>{BoxStyle::YesNoQuestion, BoxStyle::Ok}));
    EXPECT_EQ(Status(), "ncf 既存");
    ExpectNcfFolderHolds({"part.ncf"});
}

// Root may write any file; a file without write bits is still refused, as the read-only
// attribute is on Windows.
TEST_F(SaveNcFileTest, ReadOnlyFileIsAFileErrorAndStaysIntact) {
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    ASSERT_EQ(::chmod(ncf.c_str(), 0444), 0);
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::FileError);
    ASSERT_EQ(host.Messages().size(), 2u);
    ExpectFileError("読み取り専用");
    EXPECT_EQ(ReadBytes(ncf), kOldBytes);
    EXPECT_EQ(ModeBits(ncf), 0444u);
    ExpectNcfFolderHolds({"part.ncf"});
}

TEST_F(SaveNcFileTest, FolderAtTheOutputPathIsAskedAboutThenAFileError) {
    MakeNcfFolder();
    ASSERT_EQ(::mkdir(ncf.c_str(), 0755), 0);
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::FileError);
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[0].style, BoxStyle::YesNoQuestion);
    ExpectFileError("フォルダーです");
    EXPECT_TRUE(std::filesystem::is_directory(ncf));
    EXPECT_TRUE(Entries(ncf).empty());
    ExpectNcfFolderHolds({"part.ncf"});
}

TEST_F(SaveNcFileTest, UnwritableNcfFolderIsAFileError) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    ASSERT_EQ(::chmod(ncfFolder.c_str(), 0555), 0);
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::FileError);
    ExpectFileError("アクセスが拒否されました");
    EXPECT_EQ(ReadBytes(ncf), kOldBytes);
    ExpectNcfFolderHolds({"part.ncf"});
}

// A write that fails halfway (here: the file size limit) must leave the old file as it was
// and no partial file anywhere.
TEST_F(SaveNcFileTest, WriteFailingHalfwayLeavesTheOldFileAndNoTemporaryFile) {
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    dlg.m_ncText = "%\n" + std::string(64 * 1024, 'X') + "\n";

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    host.QueueAnswer(BoxAnswer::Yes);
    const RunOutcome outcome = dlg.SaveNcFile();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcome, RunOutcome::FileError);
    ExpectFileError("大きすぎます");
    EXPECT_EQ(ReadBytes(ncf), kOldBytes);
    ExpectNcfFolderHolds({"part.ncf"});
}

}  // namespace
}  // namespace pellowrin
