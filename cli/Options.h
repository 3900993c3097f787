#pragma once

#include <string>
#include <vector>

#include "cli/ExitStatus.h"

namespace pellowrin::cli {

struct ConvertOptions {
    bool overwrite = false;
    bool showMaxLines = false;
    bool json = false;
    bool mkdir = false;
    bool strict = false;
    int jobs = 0;      // 0: one per core
    std::string plot;  // --plot: where to draw the tool path, "" for no picture
    std::vector<std::string> clsfs;
};

enum class Parsed { Run, Help, Version, Usage };

// Reads the arguments after the program name. On Usage, error is the one line that says what
// was wrong.
Parsed ParseArguments(int argc, const char* const* argv, ConvertOptions& options,
                      std::string& error);

// The full --help text, built from the option table.
std::string HelpText();
// What --version prints.
std::string VersionText();
// The line after a usage error's own line.
inline constexpr const char* kSeeHelp = "詳しくは --help を見てください。";

}  // namespace pellowrin::cli
