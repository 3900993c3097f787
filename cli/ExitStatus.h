#pragma once

namespace pellowrin::cli {

// Exit statuses of pellowrin-convert. With several files the highest status of any file is the
// program's, so a larger number must stay the graver outcome for a script.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitRunError = 1;
inline constexpr int kExitFileError = 2;
inline constexpr int kExitDeclined = 3;
inline constexpr int kExitRefused = 4;
inline constexpr int kExitPlotError = 5;
inline constexpr int kExitUsage = 64;

struct ExitStatusInfo {
    int status;
    const char* japanese;
    const char* english;
};

// What each status means, for --help and for the test that keeps the documentation true.
inline constexpr ExitStatusInfo kExitStatuses[] = {
    {kExitWritten, "ncf を作成しました", "the NC file was written"},
    {kExitRunError, "変換エラー（clsf が無い、読めない、命令の誤り）",
     "the run stopped at an error (no clsf, unreadable clsf, an error in a statement)"},
    {kExitFileError,
     "ncf 保存エラー（_ncf フォルダーが無い、書き込めない）、または結果を出力できない（ディスクがいっぱい、パイプが閉じている）",
     "the NC file could not be written (no _ncf folder, no access), or the report could not be (a full disk, a closed pipe)"},
    {kExitDeclined, "ncf が既に有り、上書きしませんでした",
     "the NC file exists and overwriting was declined"},
    {kExitRefused, "警告が有り、--strict のため作成しませんでした",
     "--strict and a warning: nothing was written"},
    {kExitPlotError, "ncf は作成しましたが、--plot の図を作成できませんでした",
     "the NC file was written, the picture of --plot could not be"},
    {kExitUsage, "使い方の誤り", "wrong usage"},
};

}  // namespace pellowrin::cli
