#include "cli/Warnings.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ncout/DecimalText.h"
#include "platform/TextEncoding.h"

namespace pellowrin::cli {

namespace {

// The motion statements of APT (point-to-point and continuous path, the start point and the
// return home), the circular and spline motion that CAM systems write, and CYCLE, which turns
// each following GOTO/ into a machining cycle at that point. RAPID and CIRCLE are converted; as
// unused words they stand indented or in lower case and are motion that was lost.
constexpr std::array<std::string_view, 16> kMotionWords = {
    "GOTO",   "GODLTA", "GOFWD", "GOBACK", "GOLFT",  "GORGT",  "GOUP",  "GODOWN",
    "GOHOME", "GO",     "FROM",  "RAPID",  "CIRCLE", "MOVARC", "NURBS", "CYCLE"};

constexpr std::string_view kEndOfPath = "END-OF-PATH";

// A radius difference with one decimal more than the NC words: the tolerance it passed, 0.01,
// stands out from it.
constexpr int kFigureDecimals = 4;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The last line that holds anything but blanks; "" when there is none.
std::string_view LastNonEmptyLine(std::string_view text) {
    while (!text.empty()) {
        const std::size_t lineFeed = text.find_last_of('\n');
        const std::size_t start = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
        const std::string_view line = text.substr(start);
        if (!Trim(line).empty())
            return line;
        if (lineFeed == std::string_view::npos)
            break;
        text = text.substr(0, lineFeed);
    }
    return {};
}

}  // namespace

std::span<const std::string_view> MotionWords() {
    return kMotionWords;
}

std::string_view MotionWordOf(std::string_view unusedWord) {
    const std::string_view word = Trim(unusedWord);
    for (const std::string_view motion : MotionWords()) {
        if (motion.size() == word.size() &&
            std::equal(word.begin(), word.end(), motion.begin(), [](char a, char b) {
                return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
            })) {
            return motion;
        }
    }
    return {};
}

std::vector<Warning> FindWarnings(std::string_view clsfText,
                                  const std::vector<std::string_view>& unusedWords,
                                  bool programMoves, const RunNotices& notices) {
    std::vector<Warning> warnings;

    std::string motion;
    for (const std::string_view word : unusedWords) {
        if (!MotionWordOf(word).empty())
            motion += "「" + DecodeForDisplay(word) + "」";
    }
    if (!motion.empty()) {
        warnings.push_back({kWarnUnconvertedMotion,
                            "工具を動かす命令 " + motion +
                                " が変換されていません。NC プログラムはその動きをしません。"});
    }

    const std::string_view last = LastNonEmptyLine(clsfText);
    if (!last.starts_with(kEndOfPath) || !Trim(last.substr(kEndOfPath.size())).empty()) {
        warnings.push_back(
            {kWarnNoEndOfPath,
             "clsf の最後の行が END-OF-PATH ではありません。clsf が途中で切れているか、"
             "まだ書き込み中かもしれません。"});
    }

    if (!programMoves)
        warnings.push_back({kWarnNoMotion, "NC プログラムに工具の移動が一つも有りません。"});

    for (const RunNotice& notice : notices) {
        if (notice.kind != NoticeKind::RadiusMismatch)
            continue;
        warnings.push_back({kWarnRadiusMismatch, std::to_string(notice.line) +
                                                     " 行目の円弧の点は中心からの距離が半径と " +
                                                     FormatFixed(notice.figure, kFigureDecimals) +
                                                     " 違います。円弧が円に合っていません。"});
    }
    for (const RunNotice& notice : notices) {
        if (notice.kind != NoticeKind::Chords)
            continue;
        warnings.push_back(
            {kWarnChords, "円弧を分割した直線が " +
                              std::to_string(static_cast<std::int64_t>(notice.figure)) +
                              " ブロック有ります（" + std::to_string(notice.line) + " 行目で " +
                              std::to_string(kChordBlocksToNotice) +
                              " を超えました）。半径が正しいか確かめてください。"});
    }
    return warnings;
}

}  // namespace pellowrin::cli
