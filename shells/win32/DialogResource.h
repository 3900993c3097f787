#pragma once

// Dialog 102 as the Windows dialog manager reads it: an extended dialog template in memory,
// made from the template in resources/, so the dialog keeps its dialog-unit layout and font.

#include <windows.h>

#include <vector>

#include "resources/DialogTemplate.h"

namespace pellowrin::win32 {

// The window styles of the dialog and of each kind of control.
DWORD DialogStyle();
DWORD DialogExStyle();
DWORD ControlStyle(res::ControlKind kind);

// The DLGTEMPLATEEX with its 39 items; the data is DWORD-aligned, as DialogBoxIndirect needs.
std::vector<WORD> BuildDialogTemplate();

}  // namespace pellowrin::win32
