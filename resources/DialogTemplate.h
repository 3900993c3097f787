/*
 * Describes the main dialog as compile-time data: one record holds the window's identity, font and
 * size, and an ordered array holds its controls. The two are tied together only by their names, so
 * code that builds the window has to read both. Control ids come from Resource.h, and positions
 * share the coordinate space whose size the dialog record gives.
 */
#pragma once

#include <array>
#include <string_view>

#include "resources/Resource.h"

namespace pellowrin::res {

enum class ControlKind {
    Label,        // right-aligned static text
    // The fifteen controls of this kind are exactly those in kResultFields, so a new one needs an
    // entry there too if a run is to clear it.
    ValueField,   // centred sunken static text
    PathField,    // right-aligned sunken static text that reports clicks
    StatusField,  // left-aligned sunken static text that reports clicks
    PushButton,
    DefaultButton,
    CheckBox,
};

// Labels have no id of their own.
inline constexpr int kNoId = -1;

// Rows are filled by position, and the four trailing ints would compile in any order, so keep the
// member order.
struct ControlTemplate {
    int id;  // of Resource.h; kNoId for labels
    ControlKind kind;
    // A view does not own its characters; the table's literals live for the whole program. Its
    // size counts bytes: "時間：" is 3 characters but 9 bytes.
    std::string_view text;    // UTF-8
    // The edges must stay inside the dialog: the check box starts at 315 and is 50 wide, ending
    // exactly at the width of 365.
    int x, y, width, height;  // dialog units
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    std::string_view fontFace;
    int fontPoints;
    // Dialog units scale with the font, so changing fontFace or fontPoints resizes the window and
    // its controls together.
    int width, height;  // dialog units
};

inline constexpr DialogTemplate kMainDialog{kDialogMain, "Pellowrin", "MS UI Gothic", 11, 365, 142};

// The controls in their order, which is also the tab order.
inline constexpr std::array<ControlTemplate, 39> kMainDialogControls{{
    {kNoId, ControlKind::Label, "ｃｌｓｆ：", 0, 5, 30, 15},
    {kClsfPath, ControlKind::PathField, "", 30, 5, 280, 15},
    {kNoId, ControlKind::Label, "最小Ｘ：", 0, 25, 40, 15},
    {kMinX, ControlKind::ValueField, "", 40, 25, 50, 15},
    {kNoId, ControlKind::Label, "最小Ｙ：", 90, 25, 65, 15},
    {kMinY, ControlKind::ValueField, "", 155, 25, 50, 15},
    {kNoId, ControlKind::Label, "最小Ｚ：", 205, 25, 55, 15},
    {kMinZ, ControlKind::ValueField, "", 260, 25, 50, 15},
    {kNoId, ControlKind::Label, "最大Ｘ：", 0, 45, 40, 15},
    {kMaxX, ControlKind::ValueField, "", 40, 45, 50, 15},
    {kNoId, ControlKind::Label, "最大Ｙ：", 90, 45, 65, 15},
    {kMaxY, ControlKind::ValueField, "", 155, 45, 50, 15},
    {kNoId, ControlKind::Label, "最大Ｚ：", 205, 45, 55, 15},
    {kMaxZ, ControlKind::ValueField, "", 260, 45, 50, 15},
    {kNoId, ControlKind::Label, "時間：", 0, 65, 40, 15},
    {kTime, ControlKind::ValueField, "", 40, 65, 50, 15},
    {kNoId, ControlKind::Label, "早送距離：", 90, 65, 65, 15},
    {kRapidDistance, ControlKind::ValueField, "", 155, 65, 50, 15},
    {kNoId, ControlKind::Label, "切削距離：", 205, 65, 55, 15},
    {kCuttingDistance, ControlKind::ValueField, "", 260, 65, 50, 15},
    {kNoId, ControlKind::Label, "円弧数：", 0, 85, 40, 15},
    {kArcCount, ControlKind::ValueField, "", 40, 85, 50, 15},
    {kNoId, ControlKind::Label, "平面外数：", 90, 85, 65, 15},
    {kOffPlaneCount, ControlKind::ValueField, "", 155, 85, 50, 15},
    {kNoId, ControlKind::Label, "直線変換数：", 205, 85, 55, 15},
    {kLineConversionCount, ControlKind::ValueField, "", 260, 85, 50, 15},
    {kNoId, ControlKind::Label, "最大Ｒ差：", 0, 105, 40, 15},
    {kMaxRDifference, ControlKind::ValueField, "", 40, 105, 50, 15},
    {kNoId, ControlKind::Label, "最大平面外距離：", 90, 105, 65, 15},
    {kMaxOffPlane, ControlKind::ValueField, "", 155, 105, 50, 15},
    {kNoId, ControlKind::Label, "最大中心移動：", 205, 105, 55, 15},
    {kMaxCenterMove, ControlKind::ValueField, "", 260, 105, 50, 15},
    {kNoId, ControlKind::Label, "未使用コマンド：", 0, 125, 55, 15},
    {kStatusLine, ControlKind::StatusField, "", 55, 125, 305, 15},
    {kButtonBrowse, ControlKind::PushButton, "参照．．．", 315, 5, 45, 15},
    {kIdOk, ControlKind::DefaultButton, "作成", 315, 45, 45, 15},
    {kIdHelp, ControlKind::PushButton, "ヘルプ", 315, 65, 45, 15},
    {kIdCancel, ControlKind::PushButton, "終了", 315, 85, 45, 15},
    {kCheckShowMaxLines, ControlKind::CheckBox, "最大行表示", 315, 105, 50, 15},
}};

}  // namespace pellowrin::res
