#include <iostream>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/ConvertCommand.h"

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
    const Console console;

    ConvertOptions options;
    std::string error;
    switch (ParseArguments(static_cast<int>(pointers.size()) - 1, pointers.data() + 1, options,
                           error)) {
        case Parsed::Help:
            std::cout << UsageText();
            return 0;
        case Parsed::Usage:
            std::cerr << "pellowrin-convert: " << error << "\n" << UsageText();
            return kExitUsage;
        case Parsed::Run:
            break;
    }
    return RunConversion(options, std::cout, std::cerr, console.ErrIsTerminal());
}
