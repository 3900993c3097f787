#pragma once

// What the wx window tests share: message boxes answered in place of the user, and input that
// goes through the X server as a user's does. Included after every other header: X11's headers
// define macros (None, True, Status...) that others would trip over.

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "shells/wx/DialogWindow.h"
#include "shells/wx/WxSupport.h"
#include "tests/gui/DesktopStandIns.h"

// clang-format off
// Last, after the toolkit's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// clang-format on

namespace pellowrin::wx {

// Answers every message box in place of the user and records what it showed.
class ScriptedBoxes : public wxModalDialogHook {
  public:
    struct Box {
        std::string text;
        std::string title;
        long style;
    };

    ScriptedBoxes() { Register(); }
    ~ScriptedBoxes() override { Unregister(); }

    // Answers for the coming Yes/No questions; a question with none queued gets No.
    void Queue(int answer) { m_answers.push_back(answer); }
    // The next this many message boxes are shown for real, for the user (or a test that types)
    // to answer.
    int showForReal = 0;
    // Called as a box is shown for real.
    std::function<void()> onShowForReal;
    // The file chooser may be shown for real.
    bool allowChooser = false;
    std::vector<Box> boxes;

  protected:
    int Enter(wxDialog* dialog) override {
        // The window under test runs modally for real.
        if (dynamic_cast<DialogWindow*>(dialog))
            return wxID_NONE;
        if (allowChooser && dynamic_cast<wxFileDialog*>(dialog))
            return wxID_NONE;
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box && showForReal > 0) {
            --showForReal;
            boxes.push_back(
                {FromWx(box->GetMessage()), FromWx(box->GetTitle()), box->GetMessageDialogStyle()});
            if (onShowForReal)
                onShowForReal();
            return wxID_NONE;
        }
        if (!box) {
            ADD_FAILURE() << "a modal dialog other than a message box was shown";
            return wxID_CANCEL;
        }
        const long style = box->GetMessageDialogStyle();
        boxes.push_back({FromWx(box->GetMessage()), FromWx(box->GetTitle()), style});
        if (!(style & wxYES_NO))
            return wxID_OK;
        if (m_answers.empty())
            return wxID_NO;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}

  private:
    std::deque<int> m_answers;
};

inline constexpr int kScriptDone = 9999;

// Events go through the X server like a user's: XTest, on the toolkit's own connection.
inline Display* XDisplay() {
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

inline void FocusWindow(wxWindow* window) {
    gdk_window_focus(gtk_widget_get_window(window->GetHandle()), GDK_CURRENT_TIME);
    XSync(XDisplay(), False);
}

inline void TypeKey(KeySym key) {
    const KeyCode code = XKeysymToKeycode(XDisplay(), key);
    XTestFakeKeyEvent(XDisplay(), code, True, 0);
    XTestFakeKeyEvent(XDisplay(), code, False, 0);
    XFlush(XDisplay());
}

// Presses and releases the left button over the middle of a control, this many times.
inline void ClickOn(wxWindow* control, int clicks = 1) {
    const wxPoint middle =
        control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2));
    XTestFakeMotionEvent(XDisplay(), -1, middle.x, middle.y, 0);
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(XDisplay(), 1, True, 0);
        XTestFakeButtonEvent(XDisplay(), 1, False, 0);
    }
    XFlush(XDisplay());
}

// Lets the toolkit handle whatever arrives for this long.
inline void PumpEvents(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        wxMilliSleep(10);
    }
}

// Calls back once, this long from now, from the toolkit's loop (a nested modal loop too).
inline void After(std::chrono::milliseconds delay, std::function<void()> call) {
    auto* held = new std::function<void()>(std::move(call));
    g_timeout_add(
        static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
            auto* callback = static_cast<std::function<void()>*>(data);
            (*callback)();
            delete callback;
            return G_SOURCE_REMOVE;
        },
        held);
}

// The lines the desktop's stand-in programs wrote since the last call, once at least this many
// are there or ten seconds have passed.
inline std::vector<std::string> TakeOpened(std::size_t count) {
    const std::string record = std::getenv(test::kOpenedRecordVariable);
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        lines.clear();
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (lines.size() >= count)
            break;
        PumpEvents(std::chrono::milliseconds(50));
    }
    std::filesystem::remove(record);
    return lines;
}

}  // namespace pellowrin::wx
