#pragma once

// What the window program answers on its command line instead of opening its window, the same
// on every system: the help and the version, one line as pellowrin-convert's.

#include <span>
#include <string>
#include <string_view>

namespace pellowrin {

inline constexpr std::string_view kWindowHelp =
    "使い方: pellowrin [CLSF]\n"
    "\n"
    "clsf を NC プログラムに変換するウィンドウを開きます。CLSF を指定すると、\n"
    "ウィンドウに落としたときと同じく、その clsf が選ばれた状態で開きます。\n"
    "ウィンドウにはディスプレイが必要です。ディスプレイの無いところでは\n"
    "pellowrin-convert で変換してください。\n"
    "\n"
    "オプション:\n"
    "  -h, --help     この説明を表示します\n"
    "  -V, --version  バージョンを表示します\n";

inline constexpr std::string_view kWindowVersion = "pellowrin (Pellowrin) " PELLOWRIN_VERSION "\n";

// The text that the arguments (without the program's name) ask for instead of the window: the
// first help or version option before a "--", after which a file may be named "--help". Empty
// when they ask for the window; every other argument is the window's to judge.
inline std::string_view AnswerInsteadOfWindow(std::span<const std::string> arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help")
            return kWindowHelp;
        if (argument == "-V" || argument == "--version")
            return kWindowVersion;
    }
    return {};
}

}  // namespace pellowrin
