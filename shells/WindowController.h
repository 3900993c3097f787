#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "app/Host.h"
#include "shells/RunGate.h"

namespace pellowrin {

class MyDlg;

// What a window back end does for the controller in its toolkit's own way.
class WindowToolkit {
  public:
    // Puts a text, already decoded for display, on a control.
    virtual void ShowText(int controlId, const std::string& shown) = 0;
    // False while the window's controls do not exist yet; texts set then are only kept.
    virtual bool HasControls() const = 0;
    // Throws away the keyboard and mouse input waiting in the queue.
    virtual void DropQueuedInput() = 0;
    // After a run: the queued input, and whatever else of it the toolkit keeps apart.
    virtual void DropInputQueuedDuringRun() { DropQueuedInput(); }
    // Lets the toolkit paint during a run, and nothing else.
    virtual void PaintDuringRun() = 0;
    virtual void CloseWindow() = 0;
    // The user guide beside the program ("" when there is none), where it belongs, and whether
    // the desktop could start a program that shows it.
    virtual std::string FindUserGuide() = 0;
    virtual std::string ExpectedUserGuide() = 0;
    virtual bool OpenUserGuide(const std::string& guide) = 0;

  protected:
    ~WindowToolkit() = default;
};

// The steps that every window back end takes between its toolkit and MyDlg's handlers: the run
// gate, the status line held during a run, the queued input dropped before a box and after a
// run, the file given at the start, one open per double click, and the help button. It knows no
// toolkit: a back end translates its events into these calls.
class WindowController {
  public:
    // Which message boxes find the queued input thrown away first.
    enum class DropBeforeBox { DuringRun, Always };

    WindowController(Host& host, WindowToolkit& toolkit, DropBeforeBox dropBeforeBox)
        : m_host(host), m_toolkit(toolkit), m_dropBeforeBox(dropBeforeBox) {}
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;

    // The dialog's handlers receive the calls below; the dialog must outlive their use.
    void Attach(MyDlg& dialog) { m_dialog = &dialog; }

    // The dialog's set-up once its controls exist, then the file the program was started with
    // (already known to exist), chosen as a dropped file is.
    void Start(const std::optional<std::string>& startFile);

    // The create button (also Enter), the exit request (exit button, Escape, close box) and a
    // file dropped on the window.
    void Create();
    void RequestExit();
    void DropFile(const std::string& path);
    void Browse();
    void Help();
    // A click on a field; the second click of a double click is one click to the user, as a
    // notifying static reports only the first.
    void FieldClicked(int controlId, bool secondOfDoubleClick);

    // The host's control texts: kept as the core set them, shown decoded.
    void SetControlText(int controlId, const std::string& text);
    std::string GetControlText(int controlId) const;
    const std::map<int, std::string>& Texts() const { return m_texts; }
    // Before every message box of the host.
    void BeforeBox();

    bool IsRunning() const { return m_gate.Running(); }
    int RunsStarted() const { return m_gate.RunsStarted(); }

    // Paint-only processing during a run, at most every this often.
    static constexpr std::chrono::milliseconds kRepaintInterval{100};

  private:
    void ShowText(int controlId, const std::string& text);
    // Puts the run's latest progress text on the status line, if it is held.
    void ShowHeldStatus();
    void RepaintDuringRun();
    void AfterRun();

    Host& m_host;
    WindowToolkit& m_toolkit;
    DropBeforeBox m_dropBeforeBox;
    MyDlg* m_dialog = nullptr;
    std::map<int, std::string> m_texts;
    RunGate m_gate;
    std::chrono::steady_clock::time_point m_lastRepaint{};
};

}  // namespace pellowrin
