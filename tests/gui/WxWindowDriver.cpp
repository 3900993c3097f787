// The window steps through the wx window: its real controls and events, clicks and keys through
// the X server where the toolkit itself must see them, the desktop's stand-in programs.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "resources/DialogTemplate.h"
#include "resources/Resource.h"
#include "shells/wx/DialogWindow.h"
#include "shells/wx/WxSupport.h"
#include "tests/TempFolder.h"
#include "tests/gui/DesktopStandIns.h"
#include "tests/window/WindowDriver.h"

// Last: X11's headers define macros (None, True, Status...) that the others would trip over.
#include "tests/gui/GuiTestSupport.h"

namespace pellowrin::wx {
namespace {

using test::OpenedDocument;

class WxWindowDriver : public test::WindowDriver {
  public:
    WxWindowDriver() : m_window(std::make_unique<DialogWindow>()), m_dlg(*m_window) {
        m_window->Attach(m_dlg);
        // A document opens through xdg-open: here a stand-in that the record names as such.
        const std::string opener = m_bin / "xdg-open";
        // Writes a line such as "xdg-open [/tmp/a.clsf]", the form that TakeOpened takes apart.
        std::ofstream(opener) << "#!/bin/sh\n"
                                 "line=\"$0\"; line=${line##*/}; for a in \"$@\"; do line=\"$line "
                                 "[$a]\"; done\nprintf '%s\\n' \"$line\" >> \"$"
                              << test::kOpenedRecordVariable << "\"\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // Put in front of the old PATH, so this xdg-open is found before an installed one while
        // the shell's other programs stay reachable.
        setenv("PATH", (m_bin.Path() + ":" + m_oldPath).c_str(), 1);
        // Lines left by an earlier test would otherwise count as opened by this one; a record that
        // does not exist is no error here.
        std::filesystem::remove(std::getenv(test::kOpenedRecordVariable));
    }

    ~WxWindowDriver() override {
        ShowGuideInBrowser(true);
        setenv("PATH", m_oldPath.c_str(), 1);
        // wx deletes a top-level window itself some time after Destroy, so the pointer is released
        // rather than allowed to delete it a second time.
        m_window->Destroy();
        m_window.release();
    }

    MyDlg& Dialog() override { return m_dlg; }
    Host& WindowHost() override { return *m_window; }
    // Takes effect only before the first Run, which reads the arguments once.
    void StartWith(const std::string& path) override { m_arguments = {path}; }

    // Returns true when the window was still open at the end of the script, false when the script
    // closed it. The controller starts on the first call only, so a later Run shows the same
    // window again with the state it had.
    bool Run(const std::function<void()>& script) override {
        if (!m_started) {
            m_started = true;
            m_window->Controller().Start(FileFromArguments(m_arguments));
        }
        // Queued before ShowModal, which blocks, so that the modal loop runs the script. A script
        // may have closed the window itself; ending the modal state twice would raise a wx
        // assertion, which the test main turns into a failure.
        m_window->CallAfter([this, script] {
            script();
            if (m_window->IsModal())
                m_window->EndModal(kScriptDone);
        });
        const int result = m_window->ShowModal();
        if (result != kScriptDone) {
            EXPECT_EQ(result, wxID_CANCEL);
        }
        return result == kScriptDone;
    }

    // The event is handled before this returns and travels up to the window as a real button's
    // command does, without the X server or the pointer.
    void Click(int buttonId) override {
        wxWindow* button = Control(buttonId);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    // The clicks reach the field only once the loop has fetched them from the X server, hence the
    // wait.
    void ClickField(int fieldId, int clicks) override {
        ClickOn(Control(fieldId), clicks);
        PumpEvents(std::chrono::milliseconds(300));
    }

    // Elsewhere than on a button, Enter is sent as a key event to the window. On a button the real
    // key is typed and up to five seconds (100 times 50 ms) are given for a run to start; when
    // none starts, this returns without a failure.
    void PressEnter(int focusId) override {
        Control(focusId)->SetFocus();
        if (!dynamic_cast<wxButton*>(Control(focusId))) {
            Key(WXK_RETURN);
            return;
        }
        // A button takes Enter itself, as GTK hands it the key.
        const int runs = RunsStarted();
        // A faked key names no window: the X server gives it to whichever has the focus.
        FocusWindow(m_window.get());
        PumpEvents(std::chrono::milliseconds(100));
        TypeKey(XK_Return);
        for (int i = 0; i < 100 && RunsStarted() == runs; ++i)
            PumpEvents(std::chrono::milliseconds(50));
    }

    void PressEscape() override { Key(WXK_ESCAPE); }
    void CloseBox() override { m_window->Close(); }
    void Focus(int controlId) override { Control(controlId)->SetFocus(); }

    void Drop(const std::vector<std::string>& files) override {
        wxArrayString names;
        for (const std::string& file : files)
            names.Add(ToWx(file));
        // Hands the names straight to the drop target, with no drag by the pointer. A missing
        // target ends only this step, not the whole test.
        auto* target = dynamic_cast<wxFileDropTarget*>(m_window->GetDropTarget());
        ASSERT_NE(target, nullptr);
        target->OnDropFiles(0, 0, names);
    }

    // A command that waits in the queue; keys through the X server are the wx suite's own.
    void TypeAheadDuringRun() override {
        wxCommandEvent queued(wxEVT_BUTTON, res::kIdOk);
        queued.SetEventObject(Control(res::kIdOk));
        // wxPostEvent queues a copy, so the local event may go out of scope before the copy is
        // handled.
        wxPostEvent(Control(res::kIdOk), queued);
    }
    // Drops and close requests are no input to wx: they arrive during a run's repaint.
    void DropDuringRun(const std::string& path) override { Drop({path}); }
    void CloseDuringRun() override { m_window->Close(); }

    // Posted events such as the one from TypeAheadDuringRun are handled first, then whatever the X
    // server still delivers within 100 ms.
    void WaitForIdle() override {
        wxTheApp->ProcessPendingEvents();
        PumpEvents(std::chrono::milliseconds(100));
    }

    std::string Shown(int controlId) override { return FromWx(Control(controlId)->GetLabel()); }
    bool Checked(int controlId) override {
        return dynamic_cast<wxCheckBox*>(Control(controlId))->GetValue();
    }
    void SetChecked(int controlId, bool checked) override {
        m_window->WriteCheck(controlId, checked);
    }
    int Focused() override { return IdOf(m_window->FindFocus()); }
    int DefaultButton() override { return IdOf(m_window->GetDefaultItem()); }
    bool IsOpen() override { return m_window->IsModal() && m_window->IsShown(); }
    std::string Title() override { return FromWx(m_window->GetTitle()); }
    test::Rect ClientArea() override {
        const wxSize size = m_window->GetClientSize();
        return {0, 0, size.x, size.y};
    }
    std::vector<test::ShownControl> Controls() override {
        std::vector<test::ShownControl> controls;
        for (wxWindow* control : m_window->TemplateControls()) {
            // A label gets an id of wx's own, which no id of the template can be.
            const int wxId = control->GetId();
            // Ids are turned back into those of the template, so that the shared steps can compare
            // them: wx's automatic ids become kNoId, and wx's own help id becomes kIdHelp.
            int id = wxId >= wxID_AUTO_LOWEST && wxId <= wxID_AUTO_HIGHEST ? res::kNoId : wxId;
            if (wxId == wxID_HELP)
                id = res::kIdHelp;
            const wxRect rect = control->GetRect();
            controls.push_back({id,
                                FromWx(control->GetLabel()),
                                {rect.x, rect.y, rect.width, rect.height},
                                control->AcceptsFocusFromKeyboard()});
        }
        return controls;
    }
    // The pixels depend on the window's font, so expected places are converted by the window
    // itself rather than by fixed factors.
    test::Rect FromDialogUnits(const test::Rect& units) override {
        const wxPoint position = m_window->ConvertDialogToPixels(wxPoint(units.x, units.y));
        const wxSize size = m_window->ConvertDialogToPixels(wxSize(units.width, units.height));
        return {position.x, position.y, size.x, size.y};
    }
    bool HasBigAndSmallIcon() override {
        // Without a fallback wx hands out no other size in place of a missing one, so both sizes
        // must really be in the bundle.
        const wxIconBundle icons = m_window->GetIcons();
        return icons.GetIconCount() == 2 &&
               icons.GetIcon(wxSize(32, 32), wxIconBundle::FALLBACK_NONE).IsOk() &&
               icons.GetIcon(wxSize(16, 16), wxIconBundle::FALLBACK_NONE).IsOk();
    }
    bool IsRunning() override { return m_window->IsRunning(); }
    int RunsStarted() override { return m_window->RunsStarted(); }

    // The list is rebuilt on each call, so a reference from an earlier call shows the new
    // contents. A box without one of the three icons keeps an empty icon name.
    const std::vector<test::ShownBox>& Boxes() override {
        m_shown.clear();
        for (const ScriptedBoxes::Box& box : m_boxes.boxes) {
            test::ShownBox shown{box.text, box.title, "", (box.style & wxYES_NO) != 0,
                                 (box.style & wxNO_DEFAULT) != 0};
            if (box.style & wxICON_EXCLAMATION)
                shown.icon = "exclamation";
            if (box.style & wxICON_INFORMATION)
                shown.icon = "information";
            if (box.style & wxICON_QUESTION)
                shown.icon = "question";
            m_shown.push_back(shown);
        }
        return m_shown;
    }
    void ClearBoxes() override { m_boxes.boxes.clear(); }
    void QueueAnswer(bool yes) override { m_boxes.Queue(yes ? wxID_YES : wxID_NO); }

    // Replaces the file chooser's answer: a path is chosen, nullopt stands for cancelling. What
    // the chooser would have shown is kept for Chooser.
    void ChooseWith(const std::optional<std::string>& path) override {
        m_hooks.chooseFile = [this, path](wxFileDialog& chooser) -> std::optional<wxString> {
            EXPECT_TRUE(chooser.GetWindowStyle() & wxFD_OPEN);
            m_chooser.title = FromWx(chooser.GetMessage());
            m_chooser.name = FromWx(chooser.GetFilename());
            m_chooser.mustExist = chooser.GetWindowStyle() & wxFD_FILE_MUST_EXIST;
            m_chooser.filter.clear();
            const std::string wildcard = FromWx(chooser.GetWildcard());
            // Splits at each bar: "A|*.a" gives "A" and "*.a". Running while start equals the size
            // keeps an empty last part, as after a closing bar.
            for (std::size_t start = 0; start <= wildcard.size();) {
                const std::size_t bar = std::min(wildcard.find('|', start), wildcard.size());
                m_chooser.filter.push_back(wildcard.substr(start, bar - start));
                start = bar + 1;
            }
            if (!path)
                return std::nullopt;
            return ToWx(*path);
        };
        // The hooks are handed over as a whole, so those set by AfterProgressRepaint and
        // GuideFound stay in force.
        m_window->SetTestHooks(m_hooks);
    }
    test::ShownChooser Chooser() override { return m_chooser; }
    // Outside Windows "*.*" would hide the names without a dot.
    std::string AllFilesPattern() override { return "*"; }

    void AfterProgressRepaint(std::function<void()> call) override {
        m_hooks.afterProgressRepaint = std::move(call);
        m_window->SetTestHooks(m_hooks);
    }

    // Waits up to ten seconds for this many lines, then reads all there are, so a surplus opener
    // shows up too. With a count of 0 only the later pause applies, enough to notice a document
    // that should not have opened.
    std::vector<OpenedDocument> TakeOpened(std::size_t count) override {
        const std::string record = std::getenv(test::kOpenedRecordVariable);
        for (int i = 0; i < 200 && Lines(record).size() < count; ++i)
            PumpEvents(std::chrono::milliseconds(50));
        // Long enough for a second opener to have written its line too.
        PumpEvents(std::chrono::milliseconds(700));
        std::vector<OpenedDocument> opened;
        for (const std::string& line : Lines(record)) {
            const std::size_t open = line.find(" [");
            EXPECT_TRUE(open != std::string::npos && line.ends_with("]")) << line;
            if (open == std::string::npos)
                continue;
            opened.push_back(
                {line.substr(open + 2, line.size() - open - 3), line.substr(0, open) == "text"});
        }
        // The next call then sees only what was opened after this one.
        std::filesystem::remove(record);
        return opened;
    }

    void GuideFound(const std::optional<std::string>& path, bool opens) override {
        m_hooks.findUserGuide = nullptr;
        // The hook keeps its own copy of the path, since it is called after this step has
        // returned.
        if (path)
            m_hooks.findUserGuide = [found = *path] { return ToWx(found); };
        m_window->SetTestHooks(m_hooks);
        ShowGuideInBrowser(opens);
    }

    std::string ExpectedGuide() override {
        return FromWx(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath() +
                      wxFileName::GetPathSeparator() + ToWx("guide.html"));
    }

  private:
    wxWindow* Control(int controlId) {
        wxWindow* control = m_window->Control(controlId);
        // An EXPECT, because ASSERT cannot be used in a function that returns a value; the failure
        // names the id.
        EXPECT_NE(control, nullptr) << controlId;
        return control;
    }

    // Compares the windows themselves, not their wx ids, which differ from the template's for help
    // and labels. No window, or one that is no control with an id, gives -1.
    int IdOf(wxWindow* window) {
        for (const res::ControlTemplate& t : res::kMainDialogControls) {
            if (t.id >= 0 && window && m_window->Control(t.id) == window)
                return t.id;
        }
        return -1;
    }

    // Reaches the window's own key handling at once, but not GTK's, which is why PressEnter types
    // a real key on a button.
    void Key(int keyCode) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = keyCode;
        key.SetEventObject(m_window.get());
        m_window->GetEventHandler()->ProcessEvent(key);
    }

    // A file not yet written gives no lines, so TakeOpened can poll before the first program has
    // started.
    static std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Without the desktop's browser nothing shows the guide.
    void ShowGuideInBrowser(bool shown) {
        const std::string browser = std::getenv(test::kBrowserVariable);
        const std::string hidden = m_bin / "browser";
        if (shown && std::filesystem::exists(hidden))
            std::filesystem::rename(hidden, browser);
        if (!shown && std::filesystem::exists(browser))
            std::filesystem::rename(browser, hidden);
    }

    test::TempFolder m_bin;
    std::string m_oldPath;
    std::unique_ptr<DialogWindow> m_window;
    // Declared after m_window, because it is built with a reference to that window.
    MyDlg m_dlg;
    // Answers modal dialogs of the whole program for as long as this driver lives.
    ScriptedBoxes m_boxes;
    DialogWindow::TestHooks m_hooks;
    test::ShownChooser m_chooser;
    std::vector<test::ShownBox> m_shown;
    std::vector<std::string> m_arguments;
    bool m_started = false;
};

}  // namespace
}  // namespace pellowrin::wx

namespace pellowrin::test {

std::unique_ptr<WindowDriver> MakeWindowDriver() {
    return std::make_unique<wx::WxWindowDriver>();
}

}  // namespace pellowrin::test
