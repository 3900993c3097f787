// The NC file on the real file system while a run writes it: invisible until it is complete,
// never replacing a file that nobody was asked about, gone with the run however it ends.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "bench/ClsfGenerator.h"
#include "convert/Messages.h"
#include "platform/FileServices.h"
#include "platform/TempNames.h"
#include "platform/ThreadStart.h"
#include "resources/Resource.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

using test::Entries;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// The real file services, except that another program puts a file at the NC path right after
// the existence test has found nothing there.
class RacingFiles : public FileServices {
  public:
    FileStatus ReadTextFile(const std::string& path, TextBuffer& text,
                            const Parallelism& parallelism) override {
        return RealFileServices().ReadTextFile(path, text, parallelism);
    }
    bool PathExists(const std::string& path) override {
        const bool exists = RealFileServices().PathExists(path);
        if (!theirs.empty())
            WriteBytes(path, theirs);
        return exists;
    }
    FileStatus WriteTextFileSafely(const std::string& path, std::string_view text) override {
        return RealFileServices().WriteTextFileSafely(path, text);
    }
    std::unique_ptr<PendingFile> BeginTextFile(const std::string& path,
                                               const Parallelism& parallelism) override {
        return RealFileServices().BeginTextFile(path, parallelism);
    }
    std::string theirs;
};

class PendingFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_EQ(::mkdir(ncfFolder.c_str(), 0755), 0);
        WriteBytes(clsf, gen::GenerateClsf(20000));
        dlg.OnInitDialog();
        dlg.GetConverter().Tuning().ncChunkBytes = 4096;
        // Threads for the NC file's writing and flushing, as the program has them.
        dlg.GetConverter().Tuning().parallelism = Parallelism(8);
        host.SetChooserResult(clsf);
        dlg.OnBrowse();
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : host.Messages())
            texts.push_back(message.text);
        return texts;
    }

    TempFolder folder;
    ScriptedHost host;
    RacingFiles files;
    MyDlg dlg{host, files};
    std::string clsf = folder / "part.cls";
    std::string ncfFolder = folder / "_ncf";
    std::string ncf = folder / "_ncf/part.ncf";
};

bool HasUnnamedFiles(const std::string& folder) {
#if defined(O_TMPFILE)
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
#endif
    (void)folder;
    return false;
}

TEST_F(PendingFileTest, NothingIsVisibleInTheFolderWhileTheRunWrites) {
    if (!HasUnnamedFiles(ncfFolder))
        GTEST_SKIP() << "this file system has no unnamed temporary files";
    std::vector<std::vector<std::string>> seen;
    host.SetTextObserver([&](int id, const std::string& text) {
        if (id == res::kStatusLine && text == " 15006")
            seen.push_back(Entries(ncfFolder));
    });
    EXPECT_EQ(dlg.OnOK(), RunOutcome::Written);
    EXPECT_EQ(seen, std::vector<std::vector<std::string>>{{}});
    EXPECT_EQ(Entries(ncfFolder), std::vector<std::string>{"part.ncf"});
}

TEST_F(PendingFileTest, FileThatAppearsAfterTheTestIsNotReplacedWithoutTheQuestion) {
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        SCOPED_TRACE(answer == BoxAnswer::Yes ? "yes" : "no");
        ::unlink(ncf.c_str());
        files.theirs = "theirs\r\n";
        host.QueueAnswer(answer);
        const RunOutcome outcome = dlg.OnOK();
        files.theirs.clear();
        const std::vector<std::string> texts = MessageTexts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[texts.size() - 2], msg::kOverwriteQuestion);
        if (answer == BoxAnswer::No) {
            EXPECT_EQ(outcome, RunOutcome::Declined);
            EXPECT_EQ(ReadBytes(ncf), "theirs\r\n");
        } else {
            EXPECT_EQ(outcome, RunOutcome::Written);
            EXPECT_TRUE(ReadBytes(ncf).starts_with("%\r\nO1\r\n"));
        }
        EXPECT_EQ(Entries(ncfFolder), std::vector<std::string>{"part.ncf"});
    }
}

// The file size limit stands in for a full disk: the write fails during the run and the save
// step reports it; nothing is left, and a later statement error is reported alone.
TEST_F(PendingFileTest, WriteFailingDuringTheRunIsTheSaveStepsFileError) {
    const std::string faulty = folder / "faulty.cls";
    WriteBytes(faulty, gen::GenerateClsf(20000, 1, gen::Fault::BadNumber, 15000));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16384;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const RunOutcome outcome = dlg.OnOK();
    host.SetChooserResult(faulty);
    dlg.OnBrowse();
    const RunOutcome stopped = dlg.OnOK();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcome, RunOutcome::FileError);
    EXPECT_EQ(stopped, RunOutcome::Error);
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "「" + ncf + "」を書き込めません。ファイルが大きすぎます。" + msg::kNoNcf);
    EXPECT_TRUE(texts[1].starts_with("15")) << texts[1];
    EXPECT_EQ(Entries(ncfFolder), std::vector<std::string>{});
}

// Tens of megabytes are written behind the run, each piece started for the disk as it goes: the
// file is complete when it is put in place, and a run that ends without it leaves nothing and
// does not wait for ever. So too with no thread for the writing.
// A file of one piece is written while the run waits for it anyway: no thread for it. The
// writing thread comes with the second piece, and the bytes are the same either way.
TEST_F(PendingFileTest, WritingThreadOnlyFromTheSecondPiece) {
    for (const int pieces : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << pieces << " pieces");
        ::unlink(ncf.c_str());
        MostLiveThreadsForTesting();
        {
            const auto file = RealFileServices().BeginTextFile(ncf, Parallelism(4));
            for (int i = 0; i < pieces; ++i)
                file->Append("G01X1.\n");
            bool appeared = false;
            ASSERT_TRUE(file->Place(false, appeared).ok);
        }
        EXPECT_EQ(MostLiveThreadsForTesting(), pieces == 1 ? 0 : 1);
        std::string expected;
        for (int i = 0; i < pieces; ++i)
            expected += "G01X1.\r\n";
        EXPECT_EQ(ReadBytes(ncf), expected);
    }
}

TEST_F(PendingFileTest, LargeFileWrittenBehindTheRunIsWhole) {
    std::string piece;
    for (int line = 0; piece.size() < (std::size_t{1} << 20); ++line)
        piece += "N" + std::to_string(line) + "G01X1.Y-2.\n";
    std::string expected;
    for (char c : piece) {
        if (c == '\n')
            expected += '\r';
        expected += c;
    }
    constexpr int kPieces = 40;
    for (const int threads : {2, 1})
        for (const bool place : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (place ? "placed" : "dropped") << ", " << threads << " threads");
            ::unlink(ncf.c_str());
            {
                const auto file = RealFileServices().BeginTextFile(ncf, Parallelism(threads));
                for (int i = 0; i < kPieces; ++i)
                    file->Append(piece);
                if (place) {
                    bool appeared = false;
                    const FileStatus status = file->Place(false, appeared);
                    ASSERT_TRUE(status.ok) << status.description;
                    EXPECT_FALSE(appeared);
                }
            }
            if (!place) {
                EXPECT_EQ(Entries(ncfFolder), std::vector<std::string>{});
                continue;
            }
            const std::string written = ReadBytes(ncf);
            ASSERT_EQ(written.size(), expected.size() * kPieces);
            bool same = true;
            for (int i = 0; i < kPieces && same; ++i)
                same = written.compare(expected.size() * static_cast<std::size_t>(i),
                                       expected.size(), expected) == 0;
            EXPECT_TRUE(same);
        }
}

std::size_t OpenDescriptors() {
    return Entries("/proc/self/fd").size();
}

// Runs in a row that replace the NC file leave none of the replaced files open.
TEST_F(PendingFileTest, ReplacedFilesAreNotLeftOpen) {
    if (Entries("/proc/self/fd").empty())
        GTEST_SKIP() << "no /proc/self/fd to count open files in";
    ASSERT_EQ(dlg.OnOK(), RunOutcome::Written);
    const std::size_t before = OpenDescriptors();
    for (int run = 0; run < 5; ++run) {
        host.QueueAnswer(BoxAnswer::Yes);
        ASSERT_EQ(dlg.OnOK(), RunOutcome::Written);
    }
    EXPECT_LE(OpenDescriptors(), before + 1);
    EXPECT_TRUE(ReadBytes(ncf).starts_with("%\r\nO1\r\n"));
    EXPECT_EQ(Entries(ncfFolder), std::vector<std::string>{"part.ncf"});
}

TEST_F(PendingFileTest, NamesThatAKilledRunLeftAreNotInTheWay) {
    const std::vector<std::string> leftOver = {".part.ncf.tmp-0123456789", ".part.ncf.tmp-XXXXXX"};
    for (const std::string& name : leftOver)
        WriteBytes(folder / ("_ncf/" + name), "half");
    EXPECT_EQ(dlg.OnOK(), RunOutcome::Written);
    std::vector<std::string> expected = leftOver;
    expected.push_back("part.ncf");
    EXPECT_EQ(Entries(ncfFolder), expected);
}

// Where a temporary file needs a name, an interrupt or a termination request removes it, however
// many there are; a released name stays.
TEST(TempNamesTest, TerminationRemovesRegisteredNamesOnly) {
    TempFolder folder;
    constexpr int kNames = 100;
    const std::string released = folder / ".part.ncf.tmp-released";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::vector<std::string> registered;
        for (int i = 0; i < kNames; ++i) {
            registered.push_back(folder / (".part" + std::to_string(i) + ".ncf.tmp-1"));
            WriteBytes(registered.back(), "x");
        }
        WriteBytes(released, "x");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (const std::string& name : registered) {
                UnregisterTempName(RegisterTempName(released));
                RegisterTempName(name);
            }
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{".part.ncf.tmp-released"});
        ::unlink(released.c_str());
    }
}

}  // namespace
}  // namespace pellowrin
#endif
