#include <iostream>
#include <string>
#include <vector>

#include "base/Parallelism.h"
#include "cli/ConvertCommand.h"
#include "cli/Options.h"
#include "cli/StandardStreams.h"
#include "cli/TerminalText.h"
#include "platform/Cores.h"

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
    using namespace pellowrin::cli;
    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    std::vector<const char*> pointers{"pellowrin-convert"};
    if (!arguments.empty())
        pointers.clear();
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    StandardStreams streams;
    ReportStreams report;

    ConvertOptions options;
    std::string error;
    switch (ParseArguments(static_cast<int>(pointers.size()) - 1, pointers.data() + 1, options,
                           error)) {
        case Parsed::Help:
            std::cout << HelpText(ProgramFolder());
            return report.Finish(0);
        case Parsed::Version:
            std::cout << VersionText();
            return report.Finish(0);
        case Parsed::Usage:
            // The error quotes the argument, which may hold anything.
            if (streams.ErrShownOnTerminal())
                error = EscapeControls(error);
            std::cerr << "pellowrin-convert: " << error << "\n" << kSeeHelp << "\n";
            return report.Finish(kExitUsage);
        case Parsed::Run:
            break;
    }
    if (options.json)
        streams.WriteOutputAsUtf8();
    // The one count of threads for the whole process, which every stage takes its own from.
    const pellowrin::Parallelism parallelism(options.threads > 0 ? options.threads
                                                                 : pellowrin::UsableCores());
    return report.Finish(RunConversions(options, parallelism, std::cout, std::cerr,
                                        streams.ErrIsTerminal(), streams.OutShownOnTerminal(),
                                        streams.ErrShownOnTerminal()));
}
