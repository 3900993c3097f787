// Shows the real window after a conversion of the given clsf, for tools/screenshot.sh: the clsf
// is chosen as a dropped file, the create button runs, every question is answered Yes and every
// other box OK without being shown, and the window stays open for the given seconds.

#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>

#include "app/MyDlg.h"
#include "platform/wx/DialogWindow.h"
#include "platform/wx/WxSupport.h"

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
        pellowrin::wx::DialogWindow window;
        pellowrin::MyDlg dialog(window);
        window.Attach(dialog);
        dialog.OnInitDialog();
        window.CallAfter([&] {
            window.OnDropFile(clsf);
            window.OnCreate();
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
