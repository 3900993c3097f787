#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/FileServices.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadStart.h"
#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

using test::Entries;
using test::MakeFolder;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

TEST(FileServicesTest, ReadKeepsEveryByteButACarriageReturnBeforeALineFeed) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"A\r\nB\r\n", "A\nB\n"},
        {"A\rB\r", "A\rB\r"},
        {"\r\r\n\n", "\r\n\n"},
        {std::string("A\0B\x1A\nC\x1A", 7), std::string("A\0B\x1A\nC\x1A", 7)},
        {"\xFF\xFE\r\n\x82\xA0", "\xFF\xFE\n\x82\xA0"},
    };
    TempFolder folder;
    const std::string path = folder / "in.cls";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        WriteBytes(path, c.bytes);
        TextBuffer text(std::string("left over"));
        const FileStatus status = RealFileServices().ReadTextFile(path, text, Parallelism(8));
        EXPECT_TRUE(status.ok) << status.description;
        EXPECT_EQ(text.View(), c.text);
    }
}

// A file this large is read in slices by several threads: every line, and every CR LF pair,
// wherever the slices meet, comes out once and in its place. Each slice looks for CRs in its
// own bytes, so a single CR LF in the last one is found too. The size, 40 MiB and 3 bytes, is no
// whole number of pages, so the last slice ends inside one.
TEST(FileServicesTest, LargeFileIsReadWholeAndInOrder) {
    enum class Crs { EveryLine, None, OneAtTheEnd };
    constexpr std::size_t kSize = (std::size_t{40} << 20) + 3;
    TempFolder folder;
    const std::string path = folder / "large.cls";
    for (const Crs crs : {Crs::EveryLine, Crs::None, Crs::OneAtTheEnd}) {
        SCOPED_TRACE(static_cast<int>(crs));
        std::string bytes;
        for (int line = 0; bytes.size() < kSize; ++line) {
            bytes += "GOTO/" + std::to_string(line);
            bytes += crs != Crs::EveryLine ? "\n" : line % 7 == 0 ? "\r\r\n" : "\r\n";
        }
        bytes.resize(kSize);
        if (crs == Crs::OneAtTheEnd)
            bytes.replace(kSize - 5, 5, "END\r\n");
        std::string text;
        text.reserve(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
                text += bytes[i];
        }
        WriteBytes(path, bytes);
        // In slices on threads, and in the calling thread alone when no thread can be made.
        for (const bool threads : {true, false}) {
            SCOPED_TRACE(threads ? "threads" : "no thread");
            TextBuffer buffer;
            const bool previous = FailThreadStartsForTesting(!threads);
            const FileStatus status = RealFileServices().ReadTextFile(path, buffer, Parallelism(8));
            FailThreadStartsForTesting(previous);
            ASSERT_TRUE(status.ok) << status.description;
            const std::string_view read = buffer.View();
            // Where they differ, not forty megabytes of both.
            const auto differ = std::mismatch(read.begin(), read.end(), text.begin(), text.end());
            EXPECT_EQ(differ.first - read.begin(), static_cast<std::ptrdiff_t>(text.size()));
            EXPECT_EQ(read.size(), text.size());
        }
    }
}

TEST(FileServicesTest, ReadFailuresNameTheFileAndWhatFailed) {
    TempFolder folder;
    ASSERT_TRUE(MakeFolder(folder / "dir.cls"));
    WriteBytes(folder / "plain", "x");
    struct Case {
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {"missing.cls", "見つかりません"},
        {"dir.cls", "フォルダーです"},
#if defined(_WIN32)
        {"plain/under.cls", "見つかりません"},  // Windows does not tell this case apart
#else
        {"plain/under.cls", "フォルダーではありません"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer text;
        const FileStatus status =
            RealFileServices().ReadTextFile(folder / c.name, text, Parallelism(8));
        EXPECT_FALSE(status.ok);
        EXPECT_NE(status.description.find(folder / c.name), std::string::npos)
            << status.description;
        EXPECT_NE(status.description.find(c.reason), std::string::npos) << status.description;
    }
}

TEST(FileServicesTest, ReadWithoutPermissionIsDenied) {
#if defined(_WIN32)
    GTEST_SKIP() << "a file unreadable for its owner is made with mode bits, on POSIX only";
#else
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    TempFolder folder;
    const std::string path = folder / "secret.cls";
    WriteBytes(path, "FROM/0,0,0\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    TextBuffer text;
    const FileStatus status = RealFileServices().ReadTextFile(path, text, Parallelism(8));
    EXPECT_FALSE(status.ok);
    EXPECT_NE(status.description.find("アクセスが拒否されました"), std::string::npos);
#endif
}

TEST(FileServicesTest, AnythingAtThePathExists) {
    TempFolder folder;
    WriteBytes(folder / "file", "");
    ASSERT_TRUE(MakeFolder(folder / "dir"));
    EXPECT_TRUE(RealFileServices().PathExists(folder / "file"));
    EXPECT_TRUE(RealFileServices().PathExists(folder / "dir"));
#if !defined(_WIN32)  // symbolic links need a privilege on Windows
    ASSERT_EQ(::symlink("nowhere", (folder / "dangling").c_str()), 0);
    EXPECT_TRUE(RealFileServices().PathExists(folder / "dangling"));
#endif
    EXPECT_FALSE(RealFileServices().PathExists(folder / "missing"));
    EXPECT_FALSE(RealFileServices().PathExists(folder / "file/under"));
}

TEST(FileServicesTest, WriteStoresEveryLineFeedAsCrLfAndChangesNothingElse) {
    TempFolder folder;
    const std::string path = folder / "out.ncf";
    const std::string text("%\nA\r\n\x1A\0\xFF\n\n", 10);
    ASSERT_TRUE(RealFileServices().WriteTextFileSafely(path, text).ok);
    EXPECT_EQ(ReadBytes(path), std::string("%\r\nA\r\r\n\x1A\0\xFF\r\n\r\n", 14));
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"out.ncf"});
}

// However long the path, the description stays within its limit, valid UTF-8 and still names
// the file; shifting the path by one byte at a time puts the cut at every place of a character.
TEST(FileServicesTest, LongPathsAreShortenedAtCharacterBoundaries) {
    const std::string folderName = "加工データ保管フォルダー";  // 3-byte characters
    for (std::size_t shift = 0; shift < 6; ++shift) {
        std::string path = "/" + std::string(shift, 'a');
        while (path.size() < 600)
            path += "/" + folderName;
        path += "/_ncf/部品.ncf";
        SCOPED_TRACE(shift);
        const FileStatus status = RealFileServices().WriteTextFileSafely(path, "%\n");
        ASSERT_FALSE(status.ok);
        EXPECT_LE(status.description.size(), kMaxErrorBytes);
        EXPECT_TRUE(IsValidUtf8(status.description));
        EXPECT_NE(status.description.find("部品.ncf」"), std::string::npos) << status.description;
        EXPECT_NE(status.description.find("見つかりません"), std::string::npos);
    }
}

TEST(FileServicesTest, PathBytesThatAreNotUtf8AreShownDecoded) {
    const std::string path = "/nonexistent-folder/\x95\x94\x95\x69.ncf";  // 部品 in Shift JIS
    const FileStatus status = RealFileServices().WriteTextFileSafely(path, "%\n");
    ASSERT_FALSE(status.ok);
    EXPECT_TRUE(IsValidUtf8(status.description));
    EXPECT_NE(status.description.find("部品.ncf"), std::string::npos) << status.description;
}

// The reason each error code of the system is reported with; anything unknown is an I/O error.
TEST(FileServicesTest, EveryKnownErrorCodeHasItsReason) {
    struct Case {
        unsigned long code;
        std::string reason;
    };
    const Case cases[] = {
#if defined(_WIN32)
        {ERROR_FILE_NOT_FOUND, "ファイルまたはフォルダーが見つかりません。"},
        {ERROR_PATH_NOT_FOUND, "ファイルまたはフォルダーが見つかりません。"},
        {ERROR_ACCESS_DENIED, "アクセスが拒否されました。"},
        {ERROR_SHARING_VIOLATION, "ファイルは使用中です。"},
        {ERROR_LOCK_VIOLATION, "ファイルは使用中です。"},
        {ERROR_USER_MAPPED_FILE, "ファイルは使用中です。"},
        {ERROR_WRITE_PROTECT, "読み取り専用のドライブです。"},
        {ERROR_DISK_FULL, "ディスクがいっぱいです。"},
        {ERROR_HANDLE_DISK_FULL, "ディスクがいっぱいです。"},
        {ERROR_FILE_TOO_LARGE, "ファイルが大きすぎます。"},
        {ERROR_FILENAME_EXCED_RANGE, "ファイル名またはパスが長すぎます。"},
        {ERROR_TOO_MANY_OPEN_FILES, "開いているファイルが多すぎます。"},
        {ERROR_OUTOFMEMORY, "メモリが不足しています。"},
        {ERROR_CRC, "入出力エラーが発生しました。"},
#else
        {ENOENT, "ファイルまたはフォルダーが見つかりません。"},
        {ENOTDIR, "パスの途中がフォルダーではありません。"},
        {EACCES, "アクセスが拒否されました。"},
        {EPERM, "アクセスが拒否されました。"},
        {ETXTBSY, "ファイルは使用中です。"},
        {EBUSY, "ファイルは使用中です。"},
        {EROFS, "読み取り専用のドライブです。"},
        {ENOSPC, "ディスクがいっぱいです。"},
        {EDQUOT, "ディスクがいっぱいです。"},
        {EFBIG, "ファイルが大きすぎます。"},
        {ENAMETOOLONG, "ファイル名またはパスが長すぎます。"},
        {ELOOP, "シンボリックリンクが多すぎます。"},
        {EMFILE, "開いているファイルが多すぎます。"},
        {ENOMEM, "メモリが不足しています。"},
        {EIO, "入出力エラーが発生しました。"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ReasonForError(c.code), c.reason);
    }
}

}  // namespace
}  // namespace pellowrin
