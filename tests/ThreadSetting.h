#pragma once

#include <string>

#include "convert/ConverterSettings.h"

namespace pellowrin::test {

// The environment variable that chooses how a test program's conversions use threads.
inline constexpr const char* kThreadSettingVariable = "PELLOWRIN_TEST_THREADS";

// The tunings of the settings: "one", no thread of the run beside its own (no reading ahead, no
// blocks written behind it, no thread writing its NC file); "forced", every thread on, in pieces
// and batches so small that each run crosses many hand-overs between threads.
RunTuning OneThreadTuning();
RunTuning ForcedThreadsTuning();

// Makes every conversion of this process from here on run in the setting that the environment
// variable names: "one", "forced", or unset or empty for the program's own choice. Any other
// value changes nothing and gives false, with error saying why.
bool ApplyThreadSettingFromEnvironment(std::string& error);

// The setting in force: "one", "forced" or "default".
const char* ThreadSettingName();

}  // namespace pellowrin::test
