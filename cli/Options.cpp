/*
 * Reads the command line into ConvertOptions and builds the --help and --version texts. One table,
 * kOptions, drives both sides: ParseArguments looks a name up in it and calls the row's apply
 * function, and HelpText prints the same rows in table order. An apply function stores its value
 * and returns true, or sets error and returns false, which ends the parsing as Usage. Options are
 * applied as they are met, so a repeated one replaces its earlier value, and those before a wrong
 * argument stay applied. Checks that need the whole command line come after the loop.
 */
#include "cli/Options.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "cli/ExitStatus.h"
#ifdef PELLOWRIN_PLOT
#include "plot/ToolPathPlot.h"
#endif

#ifndef PELLOWRIN_VERSION
// Must be a string literal, since VersionText joins it to its neighbours at compile time.
#define PELLOWRIN_VERSION "unknown"
#endif
#ifndef PELLOWRIN_GUIDE_PATH
#define PELLOWRIN_GUIDE_PATH "guide.html"
#endif

namespace pellowrin::cli {

namespace {

using Apply = bool (*)(ConvertOptions&, std::string_view value, std::string& error);

// One row per option: a new option is one more row (and its field in ConvertOptions).
struct Option {
    char shortName;         // '\0': long name only
    const char* longName;   // without the leading "--"
    const char* valueName;  // nullptr: a flag without a value
    const char* help;
    Parsed action;  // Help and Version end the parsing at once
    Apply apply;
};

// More files at a time than this would only wait for each other's cores and memory.
constexpr int kMostJobs = 4096;

// A count from 1 to most; error names the option as shown.
bool ParseCount(std::string_view shown, int most, std::string_view value, int& count,
                std::string& error) {
    // from_chars skips no spaces and accepts no plus sign. An empty value or one too large for int
    // sets ec, "4x" leaves end at the x, and "-1" is read but falls below 1. All of these give the
    // same error, and count keeps its old value.
    int parsed = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (ec != std::errc() || end != value.data() + value.size() || parsed < 1 || parsed > most) {
        error = std::string(shown) + " の値は 1 以上 " + std::to_string(most) +
                " 以下の整数にしてください: " + std::string(value);
        return false;
    }
    count = parsed;
    return true;
}

bool ParseJobs(ConvertOptions& options, std::string_view value, std::string& error) {
    return ParseCount("-j", kMostJobs, value, options.jobs, error);
}

// Threads beyond these would only wait for each other's cores and memory, as files would.
constexpr int kMostThreads = 4096;

bool ParseThreads(ConvertOptions& options, std::string_view value, std::string& error) {
    return ParseCount("--threads", kMostThreads, value, options.threads, error);
}

#ifdef PELLOWRIN_PLOT
constexpr const char* kPlotHelp =
    "作成した ncf の工具経路の図を FILE（.svg, .png, .pdf）に描きます（CLSF は一つだけ）";
#else
// The option stays in the table of a build without plotting, so that --plot gets its own message
// there and not the one for an unknown option.
constexpr const char* kPlotHelp =
    "工具経路の図（このビルドでは使えません: 作図無しで作られています）";
#endif

bool ParsePlot(ConvertOptions& options, std::string_view value, std::string& error) {
#ifdef PELLOWRIN_PLOT
    // The extension is checked while parsing, so an unsupported one ends the command before a file
    // is converted.
    if (!plot::PlotFormatOf(value)) {
        error = "--plot の FILE の拡張子は .svg, .png, .pdf のどれかにしてください: " +
                std::string(value);
        return false;
    }
    options.plot = value;
    return true;
#else
    (void)options;
    (void)value;
    error = "このビルドには --plot が有りません（作図無しで作られています）";
    return false;
#endif
}

// The order here is the order in --help. Help and Version rows may have a null apply because
// parsing ends before it would be called. The flag lambdas return the value of their assignment,
// true, which also reports success.
constexpr Option kOptions[] = {
    {'h', "help", nullptr, "この説明を表示します", Parsed::Help, nullptr},
    {'V', "version", nullptr, "バージョンを表示します", Parsed::Version, nullptr},
    {'\0', "overwrite", nullptr, "既存の ncf を上書きします（無ければ上書きしません）", Parsed::Run,
     [](ConvertOptions& o, std::string_view, std::string&) { return o.overwrite = true; }},
    {'\0', "show-max-lines", nullptr, "「最大行表示」をオンにします", Parsed::Run,
     [](ConvertOptions& o, std::string_view, std::string&) { return o.showMaxLines = true; }},
    {'\0', "json", nullptr, "結果を JSON で標準出力に出します（一つのファイルで一行）", Parsed::Run,
     [](ConvertOptions& o, std::string_view, std::string&) { return o.json = true; }},
    {'\0', "mkdir", nullptr, "_ncf フォルダーが無ければ作ります（ほかのフォルダーは作りません）",
     Parsed::Run, [](ConvertOptions& o, std::string_view, std::string&) { return o.mkdir = true; }},
    {'\0', "strict", nullptr, "警告が有れば ncf を作成しません（終了ステータス 4）", Parsed::Run,
     [](ConvertOptions& o, std::string_view, std::string&) { return o.strict = true; }},
    {'\0', "threads", "N",
     "プロセス全体で同時に動かすスレッドの数（既定: 使える CPU の数）。各ファイルの変換はその中で動きます",
     Parsed::Run, ParseThreads},
    {'j', "jobs", "N",
     "同時に変換するファイルの数（既定: --threads の数まで）。ファイルは --threads のスレッドを"
     "分け合います",
     Parsed::Run, ParseJobs},
    {'\0', "plot", "FILE", kPlotHelp, Parsed::Run, ParsePlot},
};

// Only the full name matches: an abbreviation such as --over is unknown.
const Option* FindLong(std::string_view name) {
    for (const Option& option : kOptions) {
        if (name == option.longName)
            return &option;
    }
    return nullptr;
}

const Option* FindShort(char name) {
    for (const Option& option : kOptions) {
        if (option.shortName != '\0' && option.shortName == name)
            return &option;
    }
    return nullptr;
}

#if !defined(_WIN32)
// The build tree copies the guide beside the programs; an install puts it under the prefix,
// found from bin/ when the tree was moved (a staging folder), else where it was configured.
std::string UserGuide(const std::string& programFolder) {
    // An empty folder means the program's place is not known, so only the configured path is left.
    // From /opt/p/bin the second candidate becomes /opt/p/share/doc/pellowrin/guide.html once
    // bin/.. is folded away. The error_code overload keeps a file system error from throwing: that
    // candidate is just passed over.
    if (!programFolder.empty()) {
        std::error_code error;
        for (const char* relative : {"guide.html", "../share/doc/pellowrin/guide.html"}) {
            const std::filesystem::path guide =
                (std::filesystem::path(programFolder) / relative).lexically_normal();
            if (std::filesystem::is_regular_file(guide, error))
                return guide.string();
        }
    }
    return PELLOWRIN_GUIDE_PATH;
}
#endif

}  // namespace

Parsed ParseArguments(int argc, const char* const* argv, ConvertOptions& options,
                      std::string& error) {
    bool optionsEnded = false;
    // Applies one option; value is consumed from the next argument when the option needs one
    // and none was attached.
    const auto use = [&](const Option& option, std::string_view shown, const char* attached,
                         int& i) -> Parsed {
        // Must come before the call of apply, which is null in these rows. Arguments after --help
        // or --version are not read, so a mistake there is not reported.
        if (option.action != Parsed::Run)
            return option.action;
        std::string_view value;
        if (option.valueName != nullptr) {
            // Null means that nothing was attached. An attached empty text, as in --plot=, is a
            // value of its own and does not take the next argument.
            if (attached != nullptr) {
                value = attached;
            } else if (i + 1 < argc) {
                // i is the caller's loop counter, taken by reference, so the loop does not read
                // the value again as a file. The argument is taken even if it starts with a dash:
                // "-j -4" hands "-4" to ParseJobs, which rejects it.
                value = argv[++i];
            } else {
                error = "オプション " + std::string(shown) + " には値 " + option.valueName +
                        " が必要です";
                return Parsed::Usage;
            }
        } else if (attached != nullptr) {
            error = "オプション " + std::string(shown) + " は値を取りません";
            return Parsed::Usage;
        }
        return option.apply(options, value, error) ? Parsed::Run : Parsed::Usage;
    };

    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The length test comes first, so that arg[0] here and arg[1] below exist. A lone "-" and
        // an empty argument count as file names.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.clsfs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            // Everything after "--" is a file name, which lets a name start with a dash.
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            // For --jobs=4 equals is 6, so the name is the 4 characters after the dashes. Without
            // "=" equals is npos, and the huge count is clamped by substr to the rest of the
            // argument.
            const std::string_view name = arg.substr(2, equals - 2);
            const Option* option = FindLong(name);
            if (option == nullptr) {
                error = "不明なオプションです: " + std::string(arg.substr(0, equals));
                return Parsed::Usage;
            }
            // Points into argv and not into a temporary string, so it is zero-terminated and
            // outlives the call.
            const char* attached =
                equals == std::string_view::npos ? nullptr : argv[i] + equals + 1;
            if (const Parsed parsed = use(*option, arg.substr(0, equals), attached, i);
                parsed != Parsed::Run) {
                return parsed;
            }
            continue;
        }
        // Short options may be grouped (-hV); one that takes a value takes the rest (-j4).
        for (std::size_t at = 1; at < arg.size(); ++at) {
            const Option* option = FindShort(arg[at]);
            const std::string shown = std::string("-") + arg[at];
            if (option == nullptr) {
                error = "不明なオプションです: " + shown;
                return Parsed::Usage;
            }
            const char* rest = at + 1 < arg.size() ? argv[i] + at + 1 : nullptr;
            // In -hV the rest after h is the next option, not a value. Without this, use would
            // answer that the flag takes no value.
            if (option->valueName == nullptr)
                rest = nullptr;
            if (const Parsed parsed = use(*option, shown, rest, i); parsed != Parsed::Run)
                return parsed;
            // The value was the rest of this argument or the whole next one, so no option letters
            // are left here: the 4 of -j4 must not be looked up.
            if (option->valueName != nullptr)
                break;
        }
    }
    // Tested only after the loop, so that --help and --version work without a file.
    if (options.clsfs.empty()) {
        error = "CLSF が指定されていません";
        return Parsed::Usage;
    }
    // There is one picture path, which several files would have to share.
    if (!options.plot.empty() && options.clsfs.size() != 1) {
        error = "--plot では CLSF を一つだけ指定してください";
        return Parsed::Usage;
    }
    return Parsed::Run;
}

std::string HelpText(const std::string& programFolder) {
    std::string text =
        "使い方: pellowrin-convert [オプション] CLSF...\n"
        "\n"
        "CLSF を NC プログラムに変換し、CLSF と同じフォルダーの _ncf フォルダーに\n"
        "拡張子 ncf で保存します。ウィンドウで CLSF を選んで「作成」を押すのと同じ変換です。\n"
        "複数の CLSF は一つずつ別々に、同時に変換し、結果は引数の順に表示します。\n"
        "\n"
        "オプション:\n";
    for (const Option& option : kOptions) {
        std::string names = "  ";
        names += option.shortName != '\0' ? std::string("-") + option.shortName + ", " : "    ";
        names += std::string("--") + option.longName;
        if (option.valueName != nullptr)
            names += std::string(" ") + option.valueName;
        // Pads to column 24 but leaves at least two spaces before the help. "
        // --show-max-lines" is 22 characters long and just fits; a longer name would push only its
        // own help to the right. The names must stay ASCII, because resize counts bytes.
        names.resize(std::max<std::size_t>(names.size() + 2, 24), ' ');
        text += names + option.help + "\n";
    }
    text += "\n終了ステータス:\n";
    for (const ExitStatusInfo& status : kExitStatuses) {
        std::string line = "  " + std::to_string(status.status);
        // Pads to six bytes, so that one-digit statuses and 64 line up.
        line.resize(6, ' ');
        text += line + status.japanese + "\n";
    }
    text += "  複数の CLSF では、各ファイルの終了ステータスのうち最も大きいもの。\n";
    text += "\nCLSF の先頭に必要な FROM/ と USRSEQ/、変換される命令、警告については\n";
#if defined(_WIN32)
    // The Windows folder holds the programs and the guide side by side, and no manual page.
    text += programFolder + "guide.html を見てください。\n";
#else
    text += "man pellowrin-convert と " + UserGuide(programFolder) + " を見てください。\n";
#endif
    return text;
}

std::string VersionText() {
    return "pellowrin-convert (Pellowrin) " PELLOWRIN_VERSION "\n";
}

}  // namespace pellowrin::cli
