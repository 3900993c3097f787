#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <shellapi.h>

#include <functional>
#include <optional>
#include <string>

#include "app/Host.h"
#include "shells/WindowController.h"

namespace pellowrin {
class MyDlg;
}

namespace pellowrin::win32 {

// The real window of dialog 102, made by the Windows dialog manager from the template in
// resources/: the host of MyDlg, it turns the buttons, clicks, keys and drops into calls of the
// window controller, which leads them to MyDlg's handlers.
class DialogWindow : public Host, private WindowToolkit {
  public:
    DialogWindow();
    ~DialogWindow() override;
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // The dialog's handlers receive the window's events; the dialog must outlive RunModal.
    void Attach(MyDlg& dialog);

    // A file chosen when the dialog opens, as a dropped file is (the program's argument).
    void SetStartFile(std::string path) { m_startFile = std::move(path); }

    // Shows the dialog modally: OnInitDialog runs when its controls exist; returns IDCANCEL
    // when the user confirmed the exit, or what EndDialog was given.
    INT_PTR RunModal();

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

    // The dialog's window while it is shown, else null.
    HWND Handle() const { return m_hwnd; }
    bool IsRunning() const { return m_controller.IsRunning(); }
    // How many conversion runs have started since the window was made.
    int RunsStarted() const { return m_controller.RunsStarted(); }

    // Seams for tests: a call once the dialog's own message loop runs; a chooser that answers
    // in place of the open dialog (it gets the prepared structure; nullopt is a cancel); a
    // recorder of opened documents in place of the shell (one for each way of opening); a call
    // after every progress repaint; the guide found, in place of the one beside the program.
    struct TestHooks {
        std::function<void()> started;
        std::function<std::optional<std::wstring>(const OPENFILENAMEW&)> chooseFile;
        std::function<void(const std::string&)> openDocument;
        std::function<void(const std::string&)> openDocumentAsText;
        std::function<void()> afterProgressRepaint;
        std::function<std::string()> findUserGuide;
    };
    void SetTestHooks(TestHooks hooks) { m_testHooks = std::move(hooks); }

  private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id, int code);
    void OnDropFiles(HDROP drop);

    // ---- WindowToolkit ----
    void ShowText(int controlId, const std::string& shown) override;
    bool HasControls() const override { return m_hwnd != nullptr; }
    void DropQueuedInput() override;
    void PaintDuringRun() override;
    void CloseWindow() override;
    std::string FindUserGuide() override;
    std::string ExpectedUserGuide() override;
    bool OpenUserGuide(const std::string& guide) override;

    WindowController m_controller;
    HWND m_hwnd = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    std::optional<std::string> m_startFile;
    // Whether the dialog's set-up moved the focus itself.
    bool m_focusMoved = false;

    TestHooks m_testHooks;
};

// Removes the keyboard and mouse input waiting in the thread's queue, so that a message box
// is answered only by input made while it is shown.
void DiscardQueuedInput();

// The user guide beside the program, or "" when there is none.
std::string FindUserGuide();

// Where the user guide belongs: beside the program. Named when it is missing.
std::string ExpectedUserGuide();

}  // namespace pellowrin::win32
