// The window steps through the Windows window as the dialog manager made it: messages to its
// real window handles, input queued as the system queues it, a user who answers the message
// boxes once they are shown.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "platform/win32/Wide.h"
#include "resources/Resource.h"
#include "shells/win32/DialogWindow.h"
#include "tests/win32/WindowTestSupport.h"
#include "tests/window/WindowDriver.h"

namespace pellowrin::win32 {
namespace {

using pellowrin::test::OpenedDocument;
using test::kScriptDone;
using test::ProgramFolder;

// Drives the real dialog through the steps of WindowDriver, so the same window tests can run
// against actual Win32 handles. Run opens the dialog modally and executes the script from inside
// it, so steps that need a window belong in that script. Some steps send a message and return once
// it is handled, others post and then pump the queue, and the DuringRun ones only post, leaving
// delivery to whatever loop runs next. Message boxes are answered by the BoxAnswerer, while
// choosers and opened documents go through test hooks kept in one shared set.
class Win32WindowDriver : public pellowrin::test::WindowDriver {
  public:
    // The answerer gets a callback, not a handle, because the dialog has no window until RunModal
    // creates one. Its hook covers just the constructing thread, so the driver must be built on
    // the thread that later calls Run.
    Win32WindowDriver() : m_dlg(m_window), m_boxes([this] { return m_window.Handle(); }) {
        m_window.Attach(m_dlg);
        RecordOpenedDocuments();
    }

    MyDlg& Dialog() override { return m_dlg; }
    Host& WindowHost() override { return m_window; }
    void StartWith(const std::string& path) override { m_window.SetStartFile(path); }

    // The script runs within RunModal, and the result tells how the dialog ended: true when the
    // script ran to its end with the window still visible, false when the window was closed on the
    // way, which must then have given IDCANCEL.
    bool Run(const std::function<void()>& script) override {
        m_hooks.started = [this, script] {
            // TypeAheadDuringRun uses SendInput, whose keys go to the foreground window and not to
            // a chosen handle.
            SetForegroundWindow(Handle());
            script();
            // EndDialog hides the window: one the user closed stays closed.
            if (IsWindowVisible(Handle()))
                EndDialog(Handle(), kScriptDone);
        };
        SetHooks();
        const INT_PTR result = m_window.RunModal();
        if (result != kScriptDone) {
            EXPECT_EQ(result, IDCANCEL);
        }
        return result == kScriptDone;
    }

    // Sent, so the call returns after the button's handler has finished, including any message
    // boxes it showed; those are answered by timers in their own message loops.
    void Click(int buttonId) override { SendMessageW(Item(buttonId), BM_CLICK, 0, 0); }

    // With clicks at 2 the field gets down, up, double-click, up. The messages are posted and then
    // pumped, so they pass through the dialog manager as real input does.
    void ClickField(int fieldId, int clicks) override {
        const HWND field = Item(fieldId);
        for (int i = 0; i < clicks; ++i) {
            // The second press of a double click, as Windows reports it to a window whose class
            // takes double clicks.
            PostMessageW(field, i == 0 ? WM_LBUTTONDOWN : WM_LBUTTONDBLCLK, MK_LBUTTON,
                         MAKELPARAM(5, 5));
            PostMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        test::Pump(Handle());
    }

    // A key pressed while the control has the focus, through the dialog manager.
    void PressEnter(int focusId) override { PressKey(Item(focusId), VK_RETURN); }
    // Escape goes to the focused control if it is a direct child of the dialog; otherwise the
    // browse button takes the focus first, since PressKey needs a control to post to.
    void PressEscape() override {
        const HWND focus = GetFocus();
        PressKey(focus && GetParent(focus) == Handle() ? focus : Item(res::kButtonBrowse),
                 VK_ESCAPE);
    }
    // SC_CLOSE is what the title bar's close box sends; default handling turns it into WM_CLOSE.
    void CloseBox() override { SendMessageW(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }
    void Focus(int controlId) override { SetFocus(Item(controlId)); }

    void Drop(const std::vector<std::string>& files) override {
        PostDrop(files);
        test::Pump(Handle());
    }

    // Enter as the keyboard gives it, and a click on the create button.
    void TypeAheadDuringRun() override {
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        // Nothing is pumped here: the key and the click below must still be waiting when the run
        // handles messages.
        SendInput(2, keys, sizeof(INPUT));
        PostMessageW(Item(res::kIdOk), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(Item(res::kIdOk), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    // Posted: the run's message box dispatches them.
    void DropDuringRun(const std::string& path) override { PostDrop({path}); }
    void CloseDuringRun() override { PostMessageW(Handle(), WM_CLOSE, 0, 0); }
    void WaitForIdle() override { test::Pump(Handle()); }

    std::string Shown(int controlId) override { return test::TextOf(Item(controlId)); }
    bool Checked(int controlId) override {
        return IsDlgButtonChecked(Handle(), controlId) == BST_CHECKED;
    }
    void SetChecked(int controlId, bool checked) override {
        CheckDlgButton(Handle(), controlId, checked ? BST_CHECKED : BST_UNCHECKED);
    }
    // Gives -1 when no control has the focus or when the focused window is not a direct child of
    // the dialog.
    int Focused() override {
        const HWND focus = GetFocus();
        return focus && GetParent(focus) == Handle() ? GetDlgCtrlID(focus) : -1;
    }
    // The low word holds the button's id; the high word is only a flag that a default button
    // exists.
    int DefaultButton() override { return LOWORD(SendMessageW(Handle(), DM_GETDEFID, 0, 0)); }
    bool IsOpen() override { return Handle() && IsWindowVisible(Handle()); }
    std::string Title() override { return test::TextOf(Handle()); }
    pellowrin::test::Rect ClientArea() override {
        RECT client{};
        GetClientRect(Handle(), &client);
        return {0, 0, client.right, client.bottom};
    }
    std::vector<pellowrin::test::ShownControl> Controls() override {
        std::vector<pellowrin::test::ShownControl> controls;
        // Siblings come in Z order, which for a dialog is also its tab order, so the order of the
        // result carries meaning.
        for (HWND child = GetWindow(Handle(), GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            RECT rect{};
            GetWindowRect(child, &rect);
            // GetWindowRect gives screen coordinates. The RECT is mapped as two points, its
            // corners, into the dialog's client area.
            MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&rect), 2);
            controls.push_back(
                {GetDlgCtrlID(child),
                 test::TextOf(child),
                 {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top},
                 (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0});
        }
        return controls;
    }
    // As the dialog manager converts them.
    pellowrin::test::Rect FromDialogUnits(const pellowrin::test::Rect& units) override {
        // Width and height travel in the right and bottom fields, which works because
        // MapDialogRect scales each field by itself: horizontal units by a quarter of the font's
        // average character width, vertical ones by an eighth of its height. At a character width
        // of 6, a width of 50 becomes 75.
        RECT rect{units.x, units.y, units.width, units.height};
        MapDialogRect(Handle(), &rect);
        return {rect.left, rect.top, rect.right, rect.bottom};
    }
    bool HasBigAndSmallIcon() override {
        return SendMessageW(Handle(), WM_GETICON, ICON_BIG, 0) != 0 &&
               SendMessageW(Handle(), WM_GETICON, ICON_SMALL, 0) != 0;
    }
    bool IsRunning() override { return m_window.IsRunning(); }
    int RunsStarted() override { return m_window.RunsStarted(); }

    // Rebuilds m_shown from the answerer's records on each call, so a list returned earlier
    // changes with the next call.
    const std::vector<pellowrin::test::ShownBox>& Boxes() override {
        m_shown.clear();
        for (const test::BoxAnswerer::Box& box : m_boxes.boxes) {
            // Record looks for OK before Yes and No, so Yes in front means the box has no OK
            // button. The check below rejects other combinations.
            const bool yesNo = !box.buttons.empty() && box.buttons.front() == IDYES;
            EXPECT_EQ(box.buttons, yesNo ? (std::vector<int>{IDYES, IDNO}) : std::vector<int>{IDOK})
                << box.text;
            m_shown.push_back({box.text, box.title, box.icon, yesNo, box.defaultButton == IDNO});
        }
        return m_shown;
    }
    // Drops the records alone; answers already queued stay in the queue.
    void ClearBoxes() override { m_boxes.boxes.clear(); }
    // Each queued answer serves one Yes/No box, in order. A Yes/No box that finds the queue empty
    // is answered No.
    void QueueAnswer(bool yes) override { m_boxes.Queue(yes ? IDYES : IDNO); }

    // Takes the place of the system's file chooser. The path is captured by value because the hook
    // runs later, when the dialog asks for a file; without a path it reports that nothing was
    // chosen.
    void ChooseWith(const std::optional<std::string>& path) override {
        m_hooks.chooseFile = [this,
                              path](const OPENFILENAMEW& chooser) -> std::optional<std::wstring> {
            EXPECT_EQ(chooser.hwndOwner, Handle());
            EXPECT_EQ(chooser.lpstrDefExt ? Narrow(chooser.lpstrDefExt) : "", "cls");
            m_chooser.title = chooser.lpstrTitle ? Narrow(chooser.lpstrTitle) : "";
            m_chooser.name = Narrow(chooser.lpstrFile);
            m_chooser.mustExist = chooser.Flags & OFN_FILEMUSTEXIST;
            m_chooser.filter.clear();
            // The filter is a run of null-terminated strings ended by an empty one. For
            // "CLS\0*.cls\0\0" the steps are 4 and 6 characters, giving "CLS" and "*.cls".
            for (const wchar_t* part = chooser.lpstrFilter; part && *part; part += wcslen(part) + 1)
                m_chooser.filter.push_back(Narrow(part));
            if (!path)
                return std::nullopt;
            return Widen(*path);
        };
        SetHooks();
    }
    pellowrin::test::ShownChooser Chooser() override { return m_chooser; }
    std::string AllFilesPattern() override { return "*.*"; }

    void AfterProgressRepaint(std::function<void()> call) override {
        m_hooks.afterProgressRepaint = std::move(call);
        SetHooks();
    }

    // The shell is asked at once: what was opened is there when the click returns.
    std::vector<OpenedDocument> TakeOpened(std::size_t) override {
        // Leaves the list empty, so the next call returns only what was opened since.
        return std::exchange(m_opened, {});
    }

    void GuideFound(const std::optional<std::string>& path, bool opens) override {
        m_hooks.findUserGuide = nullptr;
        if (path)
            m_hooks.findUserGuide = [found = *path] { return found; };
        // Puts the recording hooks back first, as an earlier call with opens false may have
        // cleared openDocument.
        RecordOpenedDocuments();
        // The shell itself, given a type that no program opens.
        if (!opens)
            m_hooks.openDocument = nullptr;
        // Needed although RecordOpenedDocuments has already passed the hooks on, because
        // openDocument may have been cleared after that.
        SetHooks();
    }
    // ProgramFolder ends in a separator, so the name can follow directly.
    std::string ExpectedGuide() override { return Narrow(ProgramFolder()) + "guide.html"; }

  private:
    HWND Handle() const { return m_window.Handle(); }
    HWND Item(int id) const { return GetDlgItem(Handle(), id); }
    void SetHooks() { m_window.SetTestHooks(m_hooks); }

    void RecordOpenedDocuments() {
        m_hooks.openDocument = [this](const std::string& path) {
            m_opened.push_back({path, false});
        };
        m_hooks.openDocumentAsText = [this](const std::string& path) {
            m_opened.push_back({path, true});
        };
        SetHooks();
    }

    // Posted, not sent, so that Pump fetches the keys and offers them to IsDialogMessageW, which
    // acts on Enter and Escape.
    void PressKey(HWND control, WPARAM key) {
        SetFocus(control);
        PostMessageW(control, WM_KEYDOWN, key, 1);
        // Bits 30 and 31 mark a key that was down and is being released; the low 1 is the repeat
        // count.
        PostMessageW(control, WM_KEYUP, key, 1 | (3u << 30));
        test::Pump(Handle());
    }

    void PostDrop(const std::vector<std::string>& files) {
        std::vector<std::wstring> wide;
        for (const std::string& file : files)
            wide.push_back(Widen(file));
        // The block from MakeDrop goes with the message; by the WM_DROPFILES convention its
        // receiver frees it with DragFinish.
        PostMessageW(Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(test::MakeDrop(wide)), 0);
    }

    // Must stay ahead of m_dlg, which is constructed with a reference to it and destroyed before
    // it.
    DialogWindow m_window;
    MyDlg m_dlg;
    test::BoxAnswerer m_boxes;
    // The full set of hooks. Each setter changes its own part and hands the whole set over again,
    // so hooks set earlier survive.
    DialogWindow::TestHooks m_hooks;
    std::vector<OpenedDocument> m_opened;
    pellowrin::test::ShownChooser m_chooser;
    std::vector<pellowrin::test::ShownBox> m_shown;
};

}  // namespace
}  // namespace pellowrin::win32

namespace pellowrin::test {

// Callers see just the WindowDriver interface, since the class itself is local to this source
// file.
std::unique_ptr<WindowDriver> MakeWindowDriver() {
    return std::make_unique<win32::Win32WindowDriver>();
}

}  // namespace pellowrin::test
