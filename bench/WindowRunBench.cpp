// The run of the real window against the command line on the same clsf: a press of the create
// button (the file chosen through the chooser's hook, the overwrite question answered Yes)
// alternates with pellowrin-convert --overwrite, after a warm-up pair; prints both medians and
// their ratio. Needs an X display (bench/run-window-benchmark.sh starts Xvfb).
//   pellowrin_window_bench CONVERT CLSF PAIRS

#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "shells/wx/DialogWindow.h"
#include "shells/wx/WxSupport.h"
#include "resources/Resource.h"
#include "platform/Cores.h"

namespace {

using pellowrin::MyDlg;
using pellowrin::wx::DialogWindow;

// Answers every box as a user in a hurry: OK, and Yes to the overwrite question.
class AnsweringBoxes : public wxModalDialogHook {
  public:
    // From here until destruction wxWidgets calls this hook for its modal dialogs, so the object
    // must outlive the runs it answers for.
    AnsweringBoxes() { Register(); }
    ~AnsweringBoxes() override { Unregister(); }
    // The messages since the last clear, in the order they came up; main clears them before each
    // run and judges the run by the last one.
    std::vector<std::string> texts;

  protected:
    // wxID_NONE lets a dialog open as usual. With another value the dialog isn't shown, and that
    // value becomes the result of its ShowModal.
    int Enter(wxDialog* dialog) override {
        // The benchmarked window is itself a modal dialog and has to open, or no event loop would
        // run the presses.
        if (dynamic_cast<DialogWindow*>(dialog))
            return wxID_NONE;
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        // Dialogs other than message boxes are cancelled and leave no text behind.
        if (box == nullptr)
            return wxID_CANCEL;
        texts.push_back(pellowrin::wx::FromWx(box->GetMessage()));
        return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RunCommandLine(const std::string& convert, const std::string& clsf) {
    // The child inherits a copy of unwritten stdio buffers, and its freopen would write them out a
    // second time.
    std::fflush(nullptr);
    // Started before the fork, so the time covers process start, conversion and exit, as someone
    // at a shell would wait for them.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(convert.c_str(), convert.c_str(), "--overwrite", clsf.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double seconds = Seconds(start);
    // The message shows the raw wait status, not the exit code: a program that can't be started
    // exits with 127, which appears as 32512.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "pellowrin-convert failed (status %d)\n", status);
        std::exit(1);
    }
    return seconds;
}

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: 3, 1, 2,
// 4 gives 2.5. The list must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CONVERT CLSF PAIRS\n", argv[0]);
        return 2;
    }
    const std::string convert = argv[1];
    const std::string clsf = argv[2];
    // Text that isn't a number gives 0, raised to 1 here so that Median has a value to work on.
    const int pairs = std::max(1, std::atoi(argv[3]));

    // The final 0 keeps a value already set in the environment.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    // A count of 1 shows wxWidgets the program name alone, so it doesn't try to parse this
    // benchmark's own arguments.
    int wxArgc = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(wxArgc, argv))
        return 1;
    int failures = 0;
    {
        // Declared before the window so that it's destroyed after it, and inside the block so that
        // it unregisters before wxEntryCleanup.
        AnsweringBoxes boxes;
        auto window = std::make_unique<DialogWindow>();
        MyDlg dlg(*window);
        dlg.GetConverter().Tuning().parallelism =
            pellowrin::Parallelism(pellowrin::UsableCores());
        window->Attach(dlg);
        dlg.OnInitDialog();
        DialogWindow::TestHooks hooks;
        hooks.chooseFile = [&clsf](wxFileDialog&) -> std::optional<wxString> {
            return pellowrin::wx::ToWx(clsf);
        };
        window->SetTestHooks(hooks);

        std::vector<double> windowTimes, lineTimes;
        // Queued now, run once ShowModal's event loop is going. Capturing locals by reference
        // holds because ShowModal returns only after this function has called EndModal.
        window->CallAfter([&] {
            // ProcessEvent runs the button's handler before it returns, so the time taken after a
            // press spans the whole handler.
            const auto press = [&](int id) {
                wxWindow* button = window->Control(id);
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
            };
            press(pellowrin::res::kButtonBrowse);
            // One turn more than the pairs asked for: with 5 pairs i runs from 0 to 5, and turn 0
            // warms up without being counted.
            for (int i = 0; i <= pairs; ++i) {
                // Otherwise the success message of the run before could pass for this one's.
                boxes.texts.clear();
                const auto start = std::chrono::steady_clock::now();
                press(pellowrin::res::kIdOk);
                const double inWindow = Seconds(start);
                // Only the last box counts, since the overwrite question may come before it.
                if (boxes.texts.empty() || boxes.texts.back() != "ncf を作成しました。") {
                    std::fprintf(stderr, "the window's run did not end with the NC file made: %s\n",
                                 boxes.texts.empty() ? "no box" : boxes.texts.back().c_str());
                    ++failures;
                    break;
                }
                const double onCommandLine = RunCommandLine(convert, clsf);
                std::printf("pair %d: window %.3f s, command line %.3f s%s\n", i, inWindow,
                            onCommandLine, i == 0 ? " (warm-up)" : "");
                if (i > 0) {
                    windowTimes.push_back(inWindow);
                    lineTimes.push_back(onCommandLine);
                }
            }
            // Reached after a failure too, because the break leaves only the loop; without it
            // ShowModal would not return.
            window->EndModal(wxID_CANCEL);
        });
        window->ShowModal();
        // After a failure the lists may be short or empty, so no median is taken. A ratio of 1.05
        // means the window needs 5 % longer than the command line.
        if (failures == 0) {
            const double w = Median(windowTimes);
            const double c = Median(lineTimes);
            std::printf("window run / command line, median of %d pairs: %.2f (%.3f s vs %.3f s)\n",
                        pairs, w / c, w, c);
        }
        window->Destroy();
        // Destroy has taken over deleting the window, so the pointer gives it up here to avoid a
        // second delete.
        window.release();
    }
    wxEntryCleanup();
    return failures == 0 ? 0 : 1;
}
