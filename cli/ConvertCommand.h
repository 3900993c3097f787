#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "base/Parallelism.h"
#include "cli/Options.h"

namespace pellowrin::cli {

// How the console shows one file's run.
struct Console {
    std::string prefix;          // put before every line of text, "" for a single file
    bool progressOnErr = false;  // show the status line's progress in place on err (a terminal)
    // out and err are terminals: their texts are shown with control characters escaped.
    bool outIsTerminal = false;
    bool errIsTerminal = false;
};

// One conversion with the dialog's settings and NC path, answered as the options say; then the
// warnings about what was written. The run's threads come from parallelism. Returns the exit
// status.
int ConvertFile(const ConvertOptions& options, const Parallelism& parallelism,
                const std::string& clsf, std::ostream& out, std::ostream& err,
                const Console& console);

// Every clsf of the options, each converted as if alone, side by side on up to options.jobs
// threads (0: as many as parallelism has), which share parallelism with the runs' own; the
// output of each file is shown whole and in the order of the arguments. Returns the highest
// exit status.
// progressOnErr: err shows the progress line in place; outIsTerminal, errIsTerminal: the
// streams are shown on a terminal, their texts with control characters escaped.
int RunConversions(const ConvertOptions& options, const Parallelism& parallelism, std::ostream& out,
                   std::ostream& err, bool progressOnErr, bool outIsTerminal = false,
                   bool errIsTerminal = false);

}  // namespace pellowrin::cli
