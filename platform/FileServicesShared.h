#pragma once

// What the file services of both systems share: the texts of a file error, the random part
// of a temporary file's name and the save of a whole text. Only the file services include this.

#include <new>
#include <string>
#include <string_view>

#include "platform/FileServices.h"

namespace pellowrin::file_text {

// What failed, as the first half of a description: "「path」を<verb>。<reason>。"
inline constexpr std::string_view kCannotOpen = "を開けません。";
inline constexpr std::string_view kCannotRead = "を読み込めません。";
inline constexpr std::string_view kCannotWrite = "を書き込めません。";

inline constexpr std::string_view kNotFound = "ファイルまたはフォルダーが見つかりません。";
inline constexpr std::string_view kAccessDenied = "アクセスが拒否されました。";
inline constexpr std::string_view kReadOnly =
    "読み取り専用のファイルです。アクセスが拒否されました。";
inline constexpr std::string_view kDiskFull = "ディスクがいっぱいです。";
inline constexpr std::string_view kIsFolder = "フォルダーです。";
inline constexpr std::string_view kNotAFolder = "パスの途中がフォルダーではありません。";
inline constexpr std::string_view kNotRegular = "通常のファイルではありません。";
inline constexpr std::string_view kIoError = "入出力エラーが発生しました。";
inline constexpr std::string_view kNameTooLong = "ファイル名またはパスが長すぎます。";
inline constexpr std::string_view kTooManyLinks = "シンボリックリンクが多すぎます。";
inline constexpr std::string_view kReadOnlyVolume = "読み取り専用のドライブです。";
inline constexpr std::string_view kInUse = "ファイルは使用中です。";
inline constexpr std::string_view kTooLarge = "ファイルが大きすぎます。";
inline constexpr std::string_view kNoMemory = "メモリが不足しています。";
inline constexpr std::string_view kTooManyOpen = "開いているファイルが多すぎます。";

// "「path」<what><reason>", at most kMaxErrorBytes bytes. A long path loses its beginning (the
// file name at its end is what the user recognises), marked by an ellipsis.
std::string Describe(const std::string& path, std::string_view what, std::string_view reason);

// Ten characters that no other save, here or in another process, uses at the same time: the
// name a killed save left behind is simply never chosen again.
std::string UniqueSuffix();

}  // namespace pellowrin::file_text

namespace pellowrin {

// A whole text saved as a run saves its NC file, in one piece, over whatever is at the path.
template <class SystemPendingFile>
FileStatus WriteWholeTextFile(const std::string& path, std::string_view text) {
    try {
        SystemPendingFile file(path, false);
        file.Append(text);
        bool appeared = false;
        return file.Place(true, appeared);
    } catch (const std::bad_alloc&) {
        return OutOfMemoryError(path);
    }
}

}  // namespace pellowrin
