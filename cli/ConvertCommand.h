#pragma once

#include <iosfwd>
#include <string>

namespace pellowrin::cli {

// Exit statuses of pellowrin-convert.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitRunError = 1;
inline constexpr int kExitFileError = 2;
inline constexpr int kExitDeclined = 3;
inline constexpr int kExitUsage = 64;

struct ConvertOptions {
    bool overwrite = false;
    bool showMaxLines = false;
    bool json = false;
    std::string clsf;
};

enum class Parsed { Run, Help, Usage };

// Reads the arguments after the program name. On Usage, error says what was wrong.
Parsed ParseArguments(int argc, const char* const* argv, ConvertOptions& options,
                      std::string& error);

const char* UsageText();

// One conversion as a user of the dialog makes it: choose the clsf with the browse button, set
// the check box, press the create button once. progressOnErr: show the status line's progress
// in place on err (a terminal). Returns the exit status.
int RunConversion(const ConvertOptions& options, std::ostream& out, std::ostream& err,
                  bool progressOnErr);

}  // namespace pellowrin::cli
