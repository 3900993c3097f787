#pragma once

#include <string>

#include "convert/StopCause.h"
#include "cli/Options.h"

namespace pellowrin::cli {

// The README's section on the start statements, which the hint about them points to.
inline constexpr const char* kStartStatementsSection = "What a clsf must hold";

// The one line of advice after a run that stopped for this cause, "" when there is none (or the
// option it would name was given already).
std::string HintFor(const StopCause& cause, const ConvertOptions& options);

}  // namespace pellowrin::cli
