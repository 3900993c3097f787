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
    int jobs = 0;      // 0: as many as the threads allow
    int threads = 0;   // --threads: the whole process's, 0 for one per core
    std::string plot;  // --plot: where to draw the tool path, "" for no picture
    std::vector<std::string> clsfs;
};

enum class Parsed { Run, Help, Version, Usage };

// Reads the arguments after the program name. On Usage, error is the one line that says what
// was wrong.
Parsed ParseArguments(int argc, const char* const* argv, ConvertOptions& options,
                      std::string& error);

// The full --help text, built from the option table. It names the user guide as it lies for
// a program in programFolder (ProgramFolder()): beside it, or where the install puts it.
std::string HelpText(const std::string& programFolder = "");
// What --version prints.
std::string VersionText();
// The line after a usage error's own line.
inline constexpr const char* kSeeHelp = "詳しくは --help を見てください。";

}  // namespace pellowrin::cli
