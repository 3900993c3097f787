// The program's entry point: the application object that runs the main dialog modally. The
// only file outside platform/wx/ that sees wxWidgets; it is not part of pellowrin_core.

#include <wx/app.h>

#include "app/MyDlg.h"
#include "platform/wx/DialogWindow.h"
#include "platform/wx/WxSupport.h"

namespace pellowrin {

class MyApp : public wxApp {
  public:
    bool OnInit() override {
        SetAppName(wx::ToWx("Pellowrin"));
        return true;
    }

    // The dialog is the program: when it closes the program ends, without a loop of its own.
    int OnRun() override {
        wx::DialogWindow window;
        MyDlg dialog(window);
        window.Attach(dialog);
        dialog.OnInitDialog();
        window.ShowModal();
        return 0;
    }
};

}  // namespace pellowrin

wxIMPLEMENT_APP(pellowrin::MyApp);
