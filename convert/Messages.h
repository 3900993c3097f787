#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Every text the program shows, side by side so that they can be read and checked together.
// Long texts go to a message box, status texts to the status line; both are printf formats
// filled with line numbers (%d) and words of the tables (%s).
namespace pellowrin::msg {

namespace detail {

// One argument of Format: a whole number of any width, or a text.
struct FormatArg {
    template <std::integral T>
    FormatArg(T value) : isText(false), number(static_cast<std::int64_t>(value)) {}
    FormatArg(const char* value) : isText(true), text(value == nullptr ? "" : value) {}
    FormatArg(const std::string& value) : isText(true), text(value) {}
    FormatArg(std::string_view value) : isText(true), text(value) {}

    bool isText;
    std::int64_t number = 0;
    std::string_view text;
};

std::string FormatArgs(const char* format, const FormatArg* args, std::size_t count);

}  // namespace detail

// Builds a text from a format of %d and %s conversions, of any length: %d takes a whole number
// of any width (line numbers are 64-bit), %s a text; "%%" is a percent sign.
template <typename... Args>
std::string Format(const char* format, const Args&... args) {
    const detail::FormatArg list[] = {detail::FormatArg(args)..., detail::FormatArg(0)};
    return detail::FormatArgs(format, list, sizeof...(Args));
}

inline constexpr const char* kNoNcf = "\nncf は作成しません。";

// Dialog.
inline constexpr const char* kExitQuestion = "Pellowrin を終了しますか？";
inline constexpr const char* kChooserTitle = "clsf を選択";
inline constexpr const char* kAllFilesFilter = "すべてのファイル(*.*)|*.*||";

// Run frame.
inline constexpr const char* kNoClsf = "clsf が選択されていません。\nncf は作成しません。";
inline constexpr const char* kNoClsfStatus = "clsf 未選択";
inline constexpr const char* kClsfOpenStatus = "clsf 開くエラー";
inline constexpr const char* kLineStart = "%d 行目の先頭が %s です。\nncf は作成しません。";
inline constexpr const char* kLineStartStatus = " %d行 先頭 %s";
inline constexpr const char* kProgress = " %d";
inline constexpr const char* kNoCompOff = "%s 後に %s%s が有りません。\nncf は作成しません。";
inline constexpr const char* kNoCompOffStatus = " %s%s 無しエラー";
inline constexpr const char* kOutOfMemory =
    "%d 行目の変換中にメモリが不足しました。\nncf は作成しません。";
inline constexpr const char* kOutOfMemoryStatus = " %d行 メモリ不足";
inline constexpr const char* kNcTooLarge =
    "%d 行目の変換で ncf が制御装置の読める大きさを超えました。\nncf は作成しません。";
inline constexpr const char* kNcTooLargeStatus = " %d行 ncf サイズエラー";

// Shared shapes of the statement errors.
inline constexpr const char* kPositionStatus = " %d行 %s 位置エラー";
inline constexpr const char* kNumberStatus = " %d行 %s 数値エラー";
inline constexpr const char* kErrorStatus = " %d行 %s エラー";
inline constexpr const char* kMissingFeedStatus = " %d行 %s %s エラー";
inline constexpr const char* kPlaneStatus = " %d行 %s 平面エラー";
inline constexpr const char* kStartPointStatus = " %d行 %s 始点エラー";
inline constexpr const char* kEndPointStatus = " %d行 %s 終点エラー";
inline constexpr const char* kFullCircleStatus = " %d行 %s 全円エラー";
inline constexpr const char* kRadiusStatus = " %d行 %s 半径エラー";

inline constexpr const char* kBeforeIsNot = "%d 行目の %s 前が %s 以外です。\nncf は作成しません。";
inline constexpr const char* kBeforeIs = "%d 行目の %s 前が %s です。\nncf は作成しません。";
inline constexpr const char* kBeforeHas = "%d 行目の %s 前に %s が有ります。\nncf は作成しません。";
inline constexpr const char* kBeforeLacks =
    "%d 行目の %s 前に %s が有りません。\nncf は作成しません。";
inline constexpr const char* kTrailingText =
    "%d 行目の %s 以降に 文字が有ります。\nncf は作成しません。";

// FROM/ and USRSEQ/.
inline constexpr const char* kFromPosition =
    "%d 行目の %s 前に %s か %s か %s か %s か %s が有ります。\nncf は作成しません。";
inline constexpr const char* kFromNumber =
    "%d 行目の %s 以降に %s が %d つ以上ないか　数値が %d つ以上ないか　数値が不正です。\nncf は作成しません。";
inline constexpr const char* kUsrseqPosition =
    "%d 行目の %s 前に %s が無いか %s か %s か %s か %s が有ります。\nncf は作成しません。";
inline constexpr const char* kFieldsNumber =
    "%d 行目の %s 以降に %s が %d つ無いか　数値が %d つ無いか　数値が不正です。\nncf は作成しません。";
inline constexpr const char* kUsrseqTemplate =
    "%d 行目の %s の一番目の数値が１から４以外です。\nncf は作成しません。";

inline constexpr const char* kHeaderTemplates[4] = {
    "O%d\nN%d\nG00G40G80\nG91G28Z0\nG00G90X0Y0\nG00G90Z0\nG90G10P50R0.03\nM03S%d\nM08\n",
    "O%d\nN%d\nM03S%d\n",
    "O%d\nN%d\nM03S%d\nM08\n",
    "O%d\nN%d\nM0%d\n",
};

// RAPID and GOTO/.
inline constexpr const char* kRapidPosition =
    "%d 行目の %s 前に %s が無いか %s か %s が有ります。\nncf は作成しません。";
inline constexpr const char* kGotoPosition =
    "%d 行目の %s 前に %s か %s か %s が有りません。\nncf は作成しません。";

// FEDRAT/MMPM, and CUTCOM/.
inline constexpr const char* kOneNumber =
    "%d 行目の %s 以降に数値が１つ無いか　数値が不正です。\nncf は作成しません。";
inline constexpr const char* kFeedTooSmall =
    "%d 行目の %s 以降の数値が１０未満です。\nncf は作成しません。";
inline constexpr const char* kCutcomOption =
    "%d 行目の %s 以降が %s か %s か %s 以外です。\nncf は作成しません。";
inline constexpr const char* kCutcomPlane = "%d 行目の %s 前で %s です。\nncf は作成しません。";
inline constexpr const char* kCutcomAlreadyOn =
    "%d 行目の %s 前に %s%s が有りません。\nncf は作成しません。";
inline constexpr const char* kCutcomNegative =
    "%d 行目の %s 以降の数値がゼロ未満です。\nncf は作成しません。";

// CIRCLE/ and its arc.
inline constexpr const char* kCirclePlane =
    "%d 行目の %s がＸＹ平面やＺＸ平面やＹＺ平面以外です。\nncf は作成しません。";
inline constexpr const char* kCirclePlaneMismatch =
    "%d 行目の %s 前の %s と平面が一致しません。\nncf は作成しません。";
inline constexpr const char* kStartOnCenter =
    "%d 行目の %s 中の %s の始点が中心です。\nncf は作成しません。";
inline constexpr const char* kStartOffPlane =
    "%d 行目の %s 中の %s の平面と始点が一致しません。\nncf は作成しません。";
inline constexpr const char* kEndOnCenter =
    "%d 行目の %s 中の %s の終点が中心です。\nncf は作成しません。";
inline constexpr const char* kFullCircle =
    "%d 行目の %s は始点と終点が同じの全円です。\nncf は作成しません。";
inline constexpr const char* kRadiusTooLarge =
    "%d 行目の %s の円弧は半径が大き過ぎて直線に分割できません。\nncf は作成しません。";
inline constexpr const char* kRadiusNotPositive =
    "%d 行目の %s の半径がゼロ以下です。\nncf は作成しません。";
inline constexpr const char* kArcOffCircle =
    "%d 行目の %s の円弧は点が円に合わないので直線に分割できません。\nncf は作成しません。";

// Labels of the lines that "最大行表示" names.
inline constexpr const char* kMaxLine = "%s %d 行目";
inline constexpr const char* kLabelCenterMove = "中心移動";
inline constexpr const char* kLabelMaxRDiff = "最大Ｒ差";
inline constexpr const char* kLabelOffPlane = "平面外";

// The NC file.
inline constexpr const char* kOverwriteQuestion = "ncf が既に有ります。上書きしましか？";
inline constexpr const char* kNotCreated = "ncf は作成しません。";
inline constexpr const char* kExistsStatus = "ncf 既存";
inline constexpr const char* kSaveErrorStatus = "ncf 保存エラー";
inline constexpr const char* kCreated = "ncf を作成しました。";

}  // namespace pellowrin::msg
