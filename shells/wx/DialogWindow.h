#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/iconbndl.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Host.h"
#include "resources/DialogTemplate.h"
#include "shells/WindowController.h"

namespace pellowrin {
class MyDlg;
}

namespace pellowrin::wx {

// The real window of dialog 102: built from the template in resources/, it is the host of
// MyDlg and turns its buttons, clicks, keys and drops into calls of the window controller,
// which leads them to MyDlg's handlers.
class DialogWindow : public wxDialog, public Host, private WindowToolkit {
  public:
    DialogWindow();
    ~DialogWindow() override;

    // Binds the window's events to the dialog's handlers and shows its icon; the dialog must
    // outlive the window's use.
    void Attach(MyDlg& dialog);

    // ---- Host ----
    void SetControlText(int controlId, const std::string& text) override;
    std::string GetControlText(int controlId) const override;
    std::optional<bool> ReadCheck(int controlId) override;
    void WriteCheck(int controlId, bool checked) override;
    BoxAnswer ShowMessage(const std::string& text, BoxStyle style) override;
    std::optional<std::string> ChooseOpenFile(const OpenFileRequest& request) override;
    void OpenDocument(const std::string& path) override;
    void OpenDocumentAsText(const std::string& path) override;
    void FocusControl(int controlId) override;
    IconHandle LoadIcon(int resourceId) override;

    // The window of every template control, in template order (labels included).
    const std::vector<wxWindow*>& TemplateControls() const { return m_controls; }
    wxWindow* Control(int controlId) const;
    // The wx window id of a template control id.
    static wxWindowID WindowIdOf(int controlId);
    // The font of the template, before any label was fitted.
    const wxFont& DialogFont() const { return m_dialogFont; }

    bool IsRunning() const { return m_controller.IsRunning(); }
    // How many conversion runs have started since the window was built.
    int RunsStarted() const { return m_controller.RunsStarted(); }

    // The steps the window's events lead to: the program starts the dialog through it, with
    // the file of its command line.
    WindowController& Controller() { return m_controller; }

    // Seams for tests: a chooser that answers in place of the native dialog (it gets the
    // prepared dialog; nullopt is a cancel), and a call after every progress repaint.
    struct TestHooks {
        std::function<std::optional<wxString>(wxFileDialog&)> chooseFile;
        std::function<void()> afterProgressRepaint;
        // The user guide found, in place of the one beside the program ("" when none is).
        std::function<wxString()> findUserGuide;
    };
    void SetTestHooks(TestHooks hooks) { m_testHooks = std::move(hooks); }

  private:
    void BuildFromTemplate();
    wxWindow* CreateControl(const res::ControlTemplate& control);
    void FitTextToRectangle(wxWindow* window, const wxString& text, int width);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    // ---- WindowToolkit ----
    void ShowText(int controlId, const std::string& shown) override;
    bool HasControls() const override { return true; }
    void DropQueuedInput() override;
    void DropInputQueuedDuringRun() override;
    void PaintDuringRun() override;
    void CloseWindow() override;
    std::string FindUserGuide() override;
    std::string ExpectedUserGuide() override;
    bool OpenUserGuide(const std::string& guide) override;

    WindowController m_controller;
    wxFont m_dialogFont;
    wxIconBundle m_icons;
    std::vector<wxWindow*> m_controls;
    std::map<int, wxWindow*> m_byId;
    // The control that gets the focus when the window opens.
    int m_initialFocus;

    TestHooks m_testHooks;
};

}  // namespace pellowrin::wx
