// Shows the real window after a conversion of the given clsf, for tools/screenshot.sh: the clsf
// is chosen as a dropped file, the create button runs, every question is answered Yes and every
// other box OK without being shown, and the window stays open for the given seconds. With a
// folder as the third argument, the clsf's folder in the window stands for that folder, so the
// picture shows a workshop's path instead of the temporary folder the files are really in.

#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/MyDlg.h"
#include "platform/FileServices.h"
#include "shells/wx/DialogWindow.h"
#include "shells/wx/WxSupport.h"

namespace {

class AnswerEverything : public wxModalDialogHook {
  protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        std::printf("%s\n", box->GetMessage().utf8_str().data());
        return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Every path under the shown folder is the same path under the real one.
class ShownFolderFiles : public pellowrin::FileServices {
  public:
    ShownFolderFiles(std::string shown, std::string real)
        : m_shown(std::move(shown)), m_real(std::move(real)) {}

    pellowrin::FileStatus ReadTextFile(const std::string& path, pellowrin::TextBuffer& text,
                                       const pellowrin::Parallelism& parallelism) override {
        return m_files.ReadTextFile(Real(path), text, parallelism);
    }
    bool PathExists(const std::string& path) override { return m_files.PathExists(Real(path)); }
    pellowrin::FileStatus WriteTextFileSafely(const std::string& path,
                                              std::string_view text) override {
        return m_files.WriteTextFileSafely(Real(path), text);
    }
    std::unique_ptr<pellowrin::PendingFile> BeginTextFile(
        const std::string& path, const pellowrin::Parallelism& parallelism) override {
        return m_files.BeginTextFile(Real(path), parallelism);
    }

  private:
    std::string Real(const std::string& path) const {
        return path.starts_with(m_shown) ? m_real + path.substr(m_shown.size()) : path;
    }

    pellowrin::FileServices& m_files = pellowrin::RealFileServices();
    std::string m_shown;
    std::string m_real;
};

class ScreenshotApp : public wxApp {
  public:
    bool OnInit() override {
        pellowrin::wx::UseEnvironmentLanguage();
        return argc >= 2;
    }

    int OnRun() override {
        const std::string clsf = pellowrin::wx::FromWx(argv[1]);
        const int seconds = argc >= 3 ? std::atoi(argv[2].utf8_str().data()) : 5;
        AnswerEverything boxes;
        boxes.Register();
        std::unique_ptr<pellowrin::FileServices> shown;
        if (argc >= 4) {
            const std::size_t slash = clsf.find_last_of('/');
            shown = std::make_unique<ShownFolderFiles>(clsf.substr(0, slash),
                                                       pellowrin::wx::FromWx(argv[3]));
        }
        pellowrin::wx::DialogWindow window;
        pellowrin::MyDlg dialog(window, shown ? *shown : pellowrin::RealFileServices());
        window.Attach(dialog);
        window.Controller().Start(std::nullopt);
        window.CallAfter([&] {
            window.Controller().DropFile(clsf);
            window.Controller().Create();
            std::fflush(stdout);
        });
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { window.EndModal(0); });
        timer.StartOnce(seconds * 1000);
        window.ShowModal();
        boxes.Unregister();
        return 0;
    }
};

}  // namespace

wxIMPLEMENT_APP(ScreenshotApp);
