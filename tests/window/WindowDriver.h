#pragma once

// What the window tests do as a user does, the same for every window back end: each back end's
// tests provide a driver that does it through its toolkit, and the steps in WindowSteps.cpp run
// against it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Host.h"

namespace pellowrin {
class MyDlg;
}

namespace pellowrin::test {

// A message box as it was on the screen.
struct ShownBox {
    std::string text;
    std::string title;
    std::string icon;  // "exclamation", "information", "question"
    bool yesNo = false;
    // The No button is the default one.
    bool noIsDefault = false;
};

// What the file chooser was asked to show.
struct ShownChooser {
    std::string title;
    std::string name;
    // Display text and pattern, in pairs.
    std::vector<std::string> filter;
    bool mustExist = false;
};

// A document the desktop was asked to open: as plain text or in the program of its type.
struct OpenedDocument {
    std::string path;
    bool asText = false;
    bool operator==(const OpenedDocument&) const = default;
};

// A rectangle in the window's client area, in pixels.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// A control of the window as it was made: its template id, text and place.
struct ShownControl {
    int id = 0;
    std::string text;
    Rect rect;
    bool tabStop = false;
};

class WindowDriver {
  public:
    virtual ~WindowDriver() = default;

    // The dialog, with the window as its host.
    virtual MyDlg& Dialog() = 0;
    virtual Host& WindowHost() = 0;
    // The file named on the program's command line; before Run.
    virtual void StartWith(const std::string& path) = 0;
    // Shows the window modally, as the program does, with the script as the user. True when
    // the window was still open when the script ended; false when the user closed it.
    virtual bool Run(const std::function<void()>& script) = 0;

    // ---- The user ----
    virtual void Click(int buttonId) = 0;
    // Presses and releases the mouse button over a field this many times in a row.
    virtual void ClickField(int fieldId, int clicks) = 0;
    // Enter or Escape while the control has the focus, and the window's close box.
    virtual void PressEnter(int focusId) = 0;
    virtual void PressEscape() = 0;
    virtual void CloseBox() = 0;
    virtual void Focus(int controlId) = 0;
    // Files dropped on the window, in this order.
    virtual void Drop(const std::vector<std::string>& files) = 0;
    // During a run, as the toolkit delivers them while the run owns the thread: Enter and a
    // click on the create button that wait in the queue, a dropped file and a close request.
    virtual void TypeAheadDuringRun() = 0;
    virtual void DropDuringRun(const std::string& path) = 0;
    virtual void CloseDuringRun() = 0;
    // Lets the window handle everything that waits.
    virtual void WaitForIdle() = 0;

    // ---- What the user sees ----
    virtual std::string Shown(int controlId) = 0;
    virtual bool Checked(int controlId) = 0;
    virtual void SetChecked(int controlId, bool checked) = 0;
    virtual int Focused() = 0;
    virtual int DefaultButton() = 0;
    virtual bool IsOpen() = 0;
    virtual std::string Title() = 0;
    virtual Rect ClientArea() = 0;
    // Every control of the window, in template order.
    virtual std::vector<ShownControl> Controls() = 0;
    // A rectangle of dialog units in pixels, position and size each converted on its own.
    virtual Rect FromDialogUnits(const Rect& units) = 0;
    // The window carries the program's icon in both sizes.
    virtual bool HasBigAndSmallIcon() = 0;
    virtual bool IsRunning() = 0;
    virtual int RunsStarted() = 0;

    // ---- The boxes, the chooser and the desktop, answered and recorded ----
    virtual const std::vector<ShownBox>& Boxes() = 0;
    virtual void ClearBoxes() = 0;
    // The answer to the next Yes/No question; one with none queued is answered No.
    virtual void QueueAnswer(bool yes) = 0;
    // The chooser answers with this path (nullopt: cancelled) and records what it showed.
    virtual void ChooseWith(const std::optional<std::string>& path) = 0;
    virtual ShownChooser Chooser() = 0;
    // The chooser's pattern of all files.
    virtual std::string AllFilesPattern() = 0;
    // Called after every repaint of a run's progress.
    virtual void AfterProgressRepaint(std::function<void()> call) = 0;
    // The documents opened since the last call, once at least count of them are.
    virtual std::vector<OpenedDocument> TakeOpened(std::size_t count) = 0;
    // The user guide is found at this path ("" when none is; nullopt: the one beside the
    // program), and a program shows it or none does.
    virtual void GuideFound(const std::optional<std::string>& path, bool opens) = 0;
    // Where the guide belongs: beside the program.
    virtual std::string ExpectedGuide() = 0;
};

// The driver of the back end the tests are built for.
std::unique_ptr<WindowDriver> MakeWindowDriver();

}  // namespace pellowrin::test
