#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <shellapi.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/Host.h"
#include "shells/RunGate.h"

namespace pellowrin {
class MyDlg;
}

namespace pellowrin::win32 {

// The real window of dialog 102, made by the Windows dialog manager from the template in
// resources/: the host of MyDlg, it forwards the buttons, clicks, keys and drops to MyDlg's
// handlers.
class DialogWindow : public Host {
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
    bool IsRunning() const { return m_gate.Running(); }
    // How many conversion runs have started since the window was made.
    int RunsStarted() const { return m_gate.RunsStarted(); }

    // The create button, the exit request (exit button, Escape, close box) and a file drop, as
    // the window's messages call them.
    void OnCreate();
    void OnExitRequest();
    void OnDropFile(const std::string& path);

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

    // Paint-only message processing during a run, at most every this often.
    static constexpr std::chrono::milliseconds kRepaintInterval{100};

  private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id, int code);
    void OnDropFiles(HDROP drop);
    void OnHelp();
    void RepaintDuringRun();
    void ShowText(int controlId, const std::string& text);
    // Puts the run's latest progress text on the status line, if it is held.
    void ShowPendingStatus();
    void AfterRun();

    MyDlg* m_dialog = nullptr;
    HWND m_hwnd = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    // The texts as the core set them; the controls show them decoded.
    std::map<int, std::string> m_texts;
    std::optional<std::string> m_startFile;
    // Whether the dialog's set-up moved the focus itself.
    bool m_focusMoved = false;

    RunGate m_gate;
    std::chrono::steady_clock::time_point m_lastRepaint{};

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
