#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include "app/MyDlg.h"
#include "base/Words.h"
#include "convert/Messages.h"
#include "platform/FileServices.h"
#include "resources/Resource.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

using test::Entries;
using test::Exists;
using test::MakeFolder;
using test::PathOf;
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
        // Threads for the NC file's writing and flushing, as the program has them.
        dlg.GetConverter().Tuning().parallelism = Parallelism(8);
        WriteBytes(clsf, "");
        host.SetChooserResult(clsf);
        dlg.OnBrowse();
        ASSERT_EQ(dlg.NcPath(), ncf);
    }

    void MakeNcfFolder() { ASSERT_TRUE(MakeFolder(ncfFolder)); }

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
    EXPECT_FALSE(Exists(ncfFolder));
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

// One window, three presses of the create button on the real disk: each run makes its own
// temporary file and its own NC text, whatever the run before it left. Every line's text goes
// to the file at once, so the run that stops at an error has written some of it.
TEST_F(SaveNcFileTest, RunsInARowEachWriteTheirOwnFile) {
    MakeNcfFolder();
    dlg.GetConverter().Tuning().ncChunkBytes = 1;
    const std::string moves = "FROM/0.0,0.0,10.0\nUSRSEQ/2,1,1000\nRAPID\nGOTO/1.0,2.0,3.0\n";
    WriteBytes(clsf, moves);
    ASSERT_EQ(Run(), RunOutcome::Written);
    const std::string first = ReadBytes(ncf);
    ASSERT_NE(first, kEmptyProgram);

    WriteBytes(clsf, "");
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::Written);
    EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);

    WriteBytes(clsf, moves + "GOTO/1.0,2.0\n");
    EXPECT_EQ(Run(), RunOutcome::Error);
    EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);

    WriteBytes(clsf, moves);
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::Written);
    EXPECT_EQ(ReadBytes(ncf), first);
    ExpectNcfFolderHolds({"part.ncf"});
}

TEST_F(SaveNcFileTest, NewFileGetsPermissionsOfAPlainCreation) {
#if defined(_WIN32)
    GTEST_SKIP() << "mode bits and the umask exist on POSIX only";
#else
    using test::ModeBits;
    MakeNcfFolder();
    const mode_t previous = ::umask(027);
    const RunOutcome outcome = Run();
    ::umask(previous);
    EXPECT_EQ(outcome, RunOutcome::Written);
    EXPECT_EQ(ModeBits(ncf), 0640u);
#endif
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
#if !defined(_WIN32)
    ASSERT_EQ(::chmod(ncf.c_str(), 0604), 0);
#endif
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::Written);
    EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);
#if !defined(_WIN32)
    EXPECT_EQ(test::ModeBits(ncf), 0604u);
#endif
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"ncf が既に有ります。上書きしましか？",
                                                        "ncf を作成しました。"}));
    EXPECT_EQ(MessageStyles(),
              (std::vector<BoxStyle>{BoxStyle::YesNoQuestion, BoxStyle::OkInformation}));
    ExpectNcfFolderHolds({"part.ncf"});
}

TEST_F(SaveNcFileTest, SymbolicLinkAnsweredYesReplacesTheFileItPointsTo) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need a privilege on Windows and are not followed there";
#else
    using test::ModeBits;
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
#endif
}

TEST_F(SaveNcFileTest, DanglingSymbolicLinkCountsAsExistingAndYesCreatesItsTarget) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need a privilege on Windows and are not followed there";
#else
    MakeNcfFolder();
    ASSERT_EQ(::symlink("made.ncf", ncf.c_str()), 0);
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::Written);
    EXPECT_EQ(host.Messages().front().style, BoxStyle::YesNoQuestion);
    EXPECT_EQ(ReadBytes(folder / "_ncf/made.ncf"), kEmptyProgram);
    ExpectNcfFolderHolds({"made.ncf", "part.ncf"});
#endif
}

// The modification time in nanoseconds since 1970, read and set with the system's own calls
// (std::filesystem keeps only seconds on Windows).
long long ModifiedNs(const std::string& path) {
#if defined(_WIN32)
    HANDLE file = CreateFileW(PathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    const long long ticks = static_cast<long long>(
        (static_cast<unsigned long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    return (ticks - 116444736000000000LL) * 100;  // 100 ns since 1601
#else
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
#endif
}

bool SetModifiedNs(const std::string& path, long long ns) {
#if defined(_WIN32)
    HANDLE file = CreateFileW(PathOf(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    const unsigned long long ticks =
        static_cast<unsigned long long>(ns / 100) + 116444736000000000ULL;
    const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const bool ok = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    return ok;
#else
    const struct timespec times[2] = {{ns / 1000000000, ns % 1000000000},
                                      {ns / 1000000000, ns % 1000000000}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}

TEST_F(SaveNcFileTest, ExistingFileAnsweredNoKeepsBytesAndDate) {
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    // In 2001, on a step that every system here keeps exactly (100 ns on Windows).
    const long long past = 1000000000LL * 1000000000LL + 123456700LL;
    ASSERT_TRUE(SetModifiedNs(ncf, past));

    EXPECT_EQ(Run({BoxAnswer::No}), RunOutcome::Declined);
    EXPECT_EQ(ReadBytes(ncf), kOldBytes);
    EXPECT_EQ(ModifiedNs(ncf), past);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"ncf が既に有ります。上書きしましか？",
                                                        "ncf は作成しません。"}));
    EXPECT_EQ(MessageStyles(), (std::vector<BoxStyle>{BoxStyle::YesNoQuestion, BoxStyle::Ok}));
    EXPECT_EQ(Status(), "ncf 既存");
    ExpectNcfFolderHolds({"part.ncf"});
}

// Another program writes the NC file after the existence test, while the window's file is
// being placed: the window asks, keeps that file on No and replaces it on Yes.
TEST_F(SaveNcFileTest, FileThatAppearsWhileTheFileIsPlacedIsAskedAbout) {
    MakeNcfFolder();
    for (const PlaceStep step : {PlaceStep::Checked, PlaceStep::Written, PlaceStep::Flushed}) {
        for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
            SCOPED_TRACE(static_cast<int>(step));
            SCOPED_TRACE(answer == BoxAnswer::Yes ? "yes" : "no");
            std::filesystem::remove(PathOf(ncf));
            const std::size_t before = host.Messages().size();
            bool appeared = false;
            SetPlaceStepHookForTesting([&](PlaceStep at, const std::string& path) {
                if (at == step && !appeared) {
                    appeared = true;
                    WriteBytes(path, kOldBytes);
                }
            });
            const RunOutcome outcome = Run({answer});
            SetPlaceStepHookForTesting({});
            EXPECT_TRUE(appeared);
            const std::vector<std::string> texts = MessageTexts();
            const std::vector<std::string> run(texts.begin() + static_cast<std::ptrdiff_t>(before),
                                               texts.end());
            if (answer == BoxAnswer::No) {
                EXPECT_EQ(outcome, RunOutcome::Declined);
                EXPECT_EQ(run, (std::vector<std::string>{"ncf が既に有ります。上書きしましか？",
                                                         "ncf は作成しません。"}));
                EXPECT_EQ(ReadBytes(ncf), kOldBytes);
                EXPECT_EQ(Status(), "ncf 既存");
            } else {
                EXPECT_EQ(outcome, RunOutcome::Written);
                EXPECT_EQ(run, (std::vector<std::string>{"ncf が既に有ります。上書きしましか？",
                                                         "ncf を作成しました。"}));
                EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);
            }
            ExpectNcfFolderHolds({"part.ncf"});
        }
    }
}

// Temporary files of earlier saves that were killed or lost power, under the names that any
// version used, are no obstacle and are left alone.
TEST_F(SaveNcFileTest, LeftOverTemporaryFilesDoNotBlockTheSave) {
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    WriteBytes(ncf + ".tmp", "half");
    WriteBytes(folder / "_ncf/.part.ncf.tmp-abc123", "half");
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::Written);
    EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);
    ExpectNcfFolderHolds({".part.ncf.tmp-abc123", "part.ncf", "part.ncf.tmp"});
    EXPECT_EQ(ReadBytes(ncf + ".tmp"), "half");
}

#if defined(_WIN32)
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
#endif

// A replaced file keeps its hidden, system and archive attributes, as it keeps its mode bits on
// POSIX; a new file is neither hidden nor a system file.
TEST_F(SaveNcFileTest, ReplacedFileKeepsItsAttributes) {
#if !defined(_WIN32)
    GTEST_SKIP() << "file attributes exist on Windows only; the mode bits are tested instead";
#else
    MakeNcfFolder();
    const std::wstring wide = PathOf(ncf).wstring();
    for (const DWORD before : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM},
                               DWORD{FILE_ATTRIBUTE_ARCHIVE}, kKeptAttributes}) {
        SCOPED_TRACE(before);
        WriteBytes(ncf, kOldBytes);
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), before));
        ASSERT_EQ(GetFileAttributesW(wide.c_str()) & before, before);
        EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::Written);
        EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);
        // A new content may set the archive attribute (it is there for backups); it must not
        // lose it.
        const DWORD after = GetFileAttributesW(wide.c_str());
        EXPECT_EQ(after & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                  before & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        EXPECT_EQ(after & before, before);
        ExpectNcfFolderHolds({"part.ncf"});
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(DeleteFileW(wide.c_str()));
    }
    EXPECT_EQ(Run(), RunOutcome::Written);
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              0u);
#endif
}

// An NC file that another program (an editor, a viewer, the machine's transfer tool) holds open
// cannot be replaced: the user reads that it is in use, the file keeps its bytes, and the
// temporary file is gone. A program that shares delete access allows the replacement, which
// Windows grants or refuses by version and file system; either is sound, an access-denied text
// is not.
TEST_F(SaveNcFileTest, FileHeldOpenByAnotherProgramIsInUse) {
#if !defined(_WIN32)
    GTEST_SKIP() << "an open file blocks its replacement on Windows only";
#else
    MakeNcfFolder();
    struct Case {
        DWORD access;
        DWORD share;
        bool mayReplace;
    };
    const Case cases[] = {
        {GENERIC_READ, 0, false},
        {GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "access " << c.access << ", sharing " << c.share);
        WriteBytes(ncf, kOldBytes);
        HANDLE held = CreateFileW(PathOf(ncf).c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const RunOutcome outcome = Run({BoxAnswer::Yes});
        CloseHandle(held);
        if (c.mayReplace && outcome == RunOutcome::Written) {
            EXPECT_EQ(ReadBytes(ncf), kEmptyProgram);
        } else {
            EXPECT_EQ(outcome, RunOutcome::FileError);
            ExpectFileError("「" + ncf + "」を書き込めません。ファイルは使用中です。");
            EXPECT_EQ(ReadBytes(ncf), kOldBytes);
        }
        ExpectNcfFolderHolds({"part.ncf"});
    }
#endif
}

// Root may write any file; a file without write bits is still refused, as a file with the
// read-only attribute is on Windows.
TEST_F(SaveNcFileTest, ReadOnlyFileIsAFileErrorAndStaysIntact) {
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    // chmod a-w; on Windows: the read-only attribute.
    std::filesystem::permissions(PathOf(ncf),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::FileError);
    ASSERT_EQ(host.Messages().size(), 2u);
    ExpectFileError("読み取り専用");
    EXPECT_EQ(ReadBytes(ncf), kOldBytes);
#if defined(_WIN32)
    EXPECT_NE(GetFileAttributesW(PathOf(ncf).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
#else
    EXPECT_EQ(test::ModeBits(ncf), 0444u);
#endif
    ExpectNcfFolderHolds({"part.ncf"});
}

TEST_F(SaveNcFileTest, FolderAtTheOutputPathIsAskedAboutThenAFileError) {
    MakeNcfFolder();
    ASSERT_TRUE(MakeFolder(ncf));
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::FileError);
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[0].style, BoxStyle::YesNoQuestion);
    ExpectFileError("フォルダーです");
    EXPECT_TRUE(std::filesystem::is_directory(PathOf(ncf)));
    EXPECT_TRUE(Entries(ncf).empty());
    ExpectNcfFolderHolds({"part.ncf"});
}

TEST_F(SaveNcFileTest, UnwritableNcfFolderIsAFileError) {
#if defined(_WIN32)
    GTEST_SKIP() << "a folder's read-only attribute does not keep files out on Windows";
#else
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    ASSERT_EQ(::chmod(ncfFolder.c_str(), 0555), 0);
    EXPECT_EQ(Run({BoxAnswer::Yes}), RunOutcome::FileError);
    ExpectFileError("アクセスが拒否されました");
    EXPECT_EQ(ReadBytes(ncf), kOldBytes);
    ExpectNcfFolderHolds({"part.ncf"});
#endif
}

// A write that fails halfway (here: the file size limit) must leave the old file as it was
// and no partial file anywhere.
TEST_F(SaveNcFileTest, WriteFailingHalfwayLeavesTheOldFileAndNoTemporaryFile) {
#if defined(_WIN32)
    GTEST_SKIP() << "the file-size limit exists on POSIX only";
#else
    MakeNcfFolder();
    WriteBytes(ncf, kOldBytes);
    dlg.GetConverter().Writer().AppendText("%\n" + std::string(64 * 1024, 'X') + "\n");

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    host.QueueAnswer(BoxAnswer::Yes);
    // The save step alone, its boxes and status on the dialog's host.
    struct HostListener : RunListener {
        explicit HostListener(ScriptedHost& host) : host(host) {}
        BoxAnswer ShowMessage(const std::string& text, BoxStyle style) override {
            return host.ShowMessage(text, style);
        }
        void ShowStatus(const std::string& text) override {
            host.SetControlText(res::kStatusLine, text);
        }
        ScriptedHost& host;
    } listener(host);
    const RunOutcome outcome = dlg.GetConverter().SaveNcFile(ncf, listener);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcome, RunOutcome::FileError);
    ExpectFileError("大きすぎます");
    EXPECT_EQ(ReadBytes(ncf), kOldBytes);
    ExpectNcfFolderHolds({"part.ncf"});
#endif
}

}  // namespace
}  // namespace pellowrin
