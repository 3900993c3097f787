// The program's entry point: the application object that runs the main dialog modally. It is not
// part of pellowrin_core, which sees no window toolkit.

#include <wx/app.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/MyDlg.h"
#include "app/WindowCommandLine.h"
#include "platform/Cores.h"
#include "shells/wx/DialogWindow.h"
#include "shells/wx/WxSupport.h"

namespace pellowrin {

class MyApp : public wxApp {
  public:
    // "pellowrin FILE": on Linux the arguments as the system gave them, bytes and all; wx's
    // own copy is converted through a locale that is not set up yet and loses names it cannot
    // convert. Windows hands wx the arguments in UTF-16, which loses nothing.
    void SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

    bool OnInit() override {
        SetAppName(wx::ToWx("Pellowrin"));
#if defined(_WIN32)
        for (int i = 1; i < argc; ++i)
            m_arguments.push_back(wx::FromWx(argv[i]));
#endif
        wx::UseEnvironmentLanguage();
        return true;
    }

    // The dialog is the program: when it closes the program ends, without a loop of its own.
    int OnRun() override {
        wx::DialogWindow window;
        MyDlg dialog(window);
        // The one count of threads for the whole program, which every run takes its own from.
        dialog.GetConverter().Tuning().parallelism = Parallelism(UsableCores());
        window.Attach(dialog);
        // A file named on the command line (the desktop's "open with") is chosen as if it had
        // been dropped on the window.
        window.Controller().Start(wx::FileFromArguments(m_arguments));
        window.ShowModal();
        return 0;
    }

  private:
    std::vector<std::string> m_arguments;
};

}  // namespace pellowrin

#if defined(_WIN32)
wxIMPLEMENT_APP(pellowrin::MyApp);
#else
wxIMPLEMENT_APP_NO_MAIN(pellowrin::MyApp);

namespace {

constexpr const char* kNoDisplay =
    "pellowrin: ウィンドウを開くディスプレイが有りません（DISPLAY も WAYLAND_DISPLAY も"
    "使えません）。\nディスプレイの無いところでは pellowrin-convert で変換してください。\n";

// The status of a window that could not be opened.
constexpr int kNoDisplayStatus = 1;

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Help and version need no display; they are answered before the toolkit starts.
    if (const std::string_view answer = pellowrin::AnswerInsteadOfWindow(arguments);
        !answer.empty()) {
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        return 0;
    }
    const char* display = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument.starts_with("--display="))
            display = argv[i] + 10;
        if (argument == "--display" && i + 1 < argc)
            display = argv[i + 1];
    }
    if (!pellowrin::wx::DisplayAvailable(display)) {
        std::fputs(kNoDisplay, stderr);
        return kNoDisplayStatus;
    }
    auto* app = new pellowrin::MyApp;
    app->SetArguments(arguments);
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
#endif
