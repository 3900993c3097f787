#include <iostream>
#include <string>

#if defined(_WIN32)
#include <io.h>
#define PELLOWRIN_STDERR_IS_TERMINAL() (_isatty(_fileno(stderr)) != 0)
#define PELLOWRIN_STDOUT_IS_TERMINAL() (_isatty(_fileno(stdout)) != 0)
#else
#include <unistd.h>
#define PELLOWRIN_STDERR_IS_TERMINAL() (isatty(STDERR_FILENO) == 1)
#define PELLOWRIN_STDOUT_IS_TERMINAL() (isatty(STDOUT_FILENO) == 1)
#endif

#include "cli/ConvertCommand.h"
#include "cli/Options.h"
#include "cli/TerminalText.h"

int main(int argc, char** argv) {
    using namespace pellowrin::cli;
    ConvertOptions options;
    std::string error;
    switch (ParseArguments(argc - 1, argv + 1, options, error)) {
        case Parsed::Help:
            std::cout << HelpText();
            return 0;
        case Parsed::Version:
            std::cout << VersionText();
            return 0;
        case Parsed::Usage:
            // The error quotes the argument, which may hold anything.
            if (PELLOWRIN_STDERR_IS_TERMINAL())
                error = EscapeControls(error);
            std::cerr << "pellowrin-convert: " << error << "\n" << kSeeHelp << "\n";
            return kExitUsage;
        case Parsed::Run:
            break;
    }
    return RunConversions(options, std::cout, std::cerr, PELLOWRIN_STDERR_IS_TERMINAL(),
                          PELLOWRIN_STDOUT_IS_TERMINAL());
}
