#include "shells/WindowController.h"

#include "app/MyDlg.h"
#include "platform/TextEncoding.h"
#include "resources/Resource.h"

namespace pellowrin {

namespace {

constexpr const char* kGuideMissing = "ユーザーガイド %s が見つかりません。";
constexpr const char* kGuideNotOpened =
    "ユーザーガイド %s を開けません。\nブラウザーで開いてください。";

// The message's %s replaced with the path.
std::string WithPath(const char* format, const std::string& path) {
    std::string text = format;
    text.replace(text.find("%s"), 2, path);
    return text;
}

}  // namespace

void WindowController::Start(const std::optional<std::string>& startFile) {
    if (!m_dialog)
        return;
    m_dialog->OnInitDialog();
    if (startFile)
        DropFile(*startFile);
}

void WindowController::Create() {
    // A run never starts inside another one, whatever event got through.
    if (!m_dialog || !m_gate.Begin())
        return;
    m_lastRepaint = {};
    m_dialog->OnOK();
    ShowHeldStatus();
    // A click on the create button made during the run must not start the next one.
    m_toolkit.DropInputQueuedDuringRun();
    m_gate.End();
    AfterRun();
}

// A run's message boxes let through what is not input, a drop or a close request among it;
// they take effect when the run is over.
void WindowController::AfterRun() {
    if (const std::optional<std::string> path = m_gate.TakeDrop())
        DropFile(*path);
    if (m_gate.TakeExit())
        RequestExit();
}

void WindowController::RequestExit() {
    if (!m_dialog || m_gate.DeferExit())
        return;
    if (m_dialog->OnCancel())
        m_toolkit.CloseWindow();
}

void WindowController::DropFile(const std::string& path) {
    if (!m_dialog || m_gate.DeferDrop(path))
        return;
    m_dialog->OnDropFile(path);
}

// A command that a run's message box lets through is dropped rather than run inside the run.
void WindowController::Browse() {
    if (m_dialog && !m_gate.Running())
        m_dialog->OnBrowse();
}

void WindowController::FieldClicked(int controlId, bool secondOfDoubleClick) {
    if (!m_dialog || secondOfDoubleClick || m_gate.Running())
        return;
    if (controlId == res::kClsfPath) {
        m_dialog->OnOpenClsf();
    } else if (controlId == res::kStatusLine) {
        m_dialog->OnOpenNcFile();
    }
}

void WindowController::Help() {
    if (!m_dialog || m_gate.Running())
        return;
    const std::string guide = m_toolkit.FindUserGuide();
    if (guide.empty()) {
        m_host.ShowMessage(WithPath(kGuideMissing, m_toolkit.ExpectedUserGuide()), BoxStyle::Ok);
        return;
    }
    if (!m_toolkit.OpenUserGuide(guide))
        m_host.ShowMessage(WithPath(kGuideNotOpened, guide), BoxStyle::Ok);
}

void WindowController::SetControlText(int controlId, const std::string& text) {
    m_texts[controlId] = text;
    if (!m_toolkit.HasControls())
        return;
    // The run clears the line at its start; what must show is the progress that follows. Its
    // progress texts come thousands of times a second: only the one that is painted goes to
    // the control, the rest would cost a layout each and never be seen.
    if (controlId == res::kStatusLine && m_gate.HoldStatus(text)) {
        RepaintDuringRun();
        return;
    }
    ShowText(controlId, text);
}

std::string WindowController::GetControlText(int controlId) const {
    const auto it = m_texts.find(controlId);
    return it == m_texts.end() ? std::string() : it->second;
}

void WindowController::ShowText(int controlId, const std::string& text) {
    // Status texts may carry clsf words in another encoding, one per comma-separated piece.
    m_toolkit.ShowText(controlId, controlId == res::kStatusLine ? DecodeListForDisplay(text)
                                                                : DecodeForDisplay(text));
}

void WindowController::ShowHeldStatus() {
    if (m_gate.TakeHeldStatus() && m_toolkit.HasControls())
        ShowText(res::kStatusLine, m_texts[res::kStatusLine]);
}

void WindowController::BeforeBox() {
    // Keys and clicks made while the program was busy were meant for what the user saw then,
    // not for a box that was not there yet: an Enter typed ahead must not answer the
    // overwrite question.
    if (m_dropBeforeBox == DropBeforeBox::Always || m_gate.Running())
        m_toolkit.DropQueuedInput();
    ShowHeldStatus();
}

// The run owns the thread until it ends; only painting is let through, so the progress shows
// while keys and clicks wait in the queue; they are thrown away before the run's next message
// box and at its end.
void WindowController::RepaintDuringRun() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastRepaint < kRepaintInterval)
        return;
    m_lastRepaint = now;
    ShowHeldStatus();
    m_toolkit.PaintDuringRun();
}

}  // namespace pellowrin
