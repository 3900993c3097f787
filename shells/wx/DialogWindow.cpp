#include "shells/wx/DialogWindow.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/renderer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/TextEncoding.h"
#include "resources/Resource.h"
#include "resources/pellowrin16.xpm"
#include "resources/pellowrin32.xpm"
#include "shells/wx/FieldWindow.h"
#include "shells/wx/WxSupport.h"

namespace pellowrin::wx {

namespace {

constexpr const char* kAppName = "Pellowrin";

// The smallest size a text is shrunk to; below it a label would be unreadable anyway.
constexpr int kSmallestPoints = 5;

// Every window of the dialog accepts a dropped file, so a drop lands wherever the user lets go.
class DropTarget : public wxFileDropTarget {
  public:
    explicit DropTarget(DialogWindow& window) : m_window(window) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        for (const wxString& file : files) {
            if (wxFileName::FileExists(file)) {
                m_window.Controller().DropFile(FromWx(file));
                return true;
            }
        }
        return false;
    }

  private:
    DialogWindow& m_window;
};

}  // namespace

// wx window ids end at 32767, so the help command's id 57670 becomes wx's own help id.
wxWindowID DialogWindow::WindowIdOf(int controlId) {
    if (controlId < 0)
        return wxID_ANY;
    return controlId == res::kIdHelp ? wxID_HELP : controlId;
}

namespace {

bool IsField(res::ControlKind kind) {
    return kind == res::ControlKind::ValueField || kind == res::ControlKind::PathField ||
           kind == res::ControlKind::StatusField;
}

}  // namespace

DialogWindow::DialogWindow()
    : wxDialog(nullptr, wxID_ANY, ToWx(std::string(res::kMainDialog.caption)), wxDefaultPosition,
               wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxDIALOG_NO_PARENT),
      // Outside a run the events are handled as they come: only a run leaves input waiting.
      m_controller(*this, *this, WindowController::DropBeforeBox::DuringRun),
      m_initialFocus(res::kButtonBrowse) {
    m_icons.AddIcon(wxIcon(pellowrin32_xpm));
    m_icons.AddIcon(wxIcon(pellowrin16_xpm));

    // Dialog units are measured with the dialog's own font, so it comes first.
    m_dialogFont = ChooseDialogFont(res::kMainDialog.fontPoints);
    SetFont(m_dialogFont);
    BuildFromTemplate();

    const wxSize client =
        ConvertDialogToPixels(wxSize(res::kMainDialog.width, res::kMainDialog.height));
    SetClientSize(client);
    SetSizeHints(GetSize(), GetSize());
    SetEscapeId(wxID_NONE);
    SetDropTarget(new DropTarget(*this));
    Centre();

    Bind(wxEVT_CHAR_HOOK, &DialogWindow::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &DialogWindow::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        Control(m_initialFocus)->SetFocus();
    });
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::BuildFromTemplate() {
    for (const res::ControlTemplate& control : res::kMainDialogControls) {
        wxWindow* window = CreateControl(control);
        m_controls.push_back(window);
        if (control.id >= 0)
            m_byId[control.id] = window;
        if (IsField(control.kind))
            window->SetDropTarget(new DropTarget(*this));
    }
}

wxWindow* DialogWindow::CreateControl(const res::ControlTemplate& control) {
    const wxPoint pos = ConvertDialogToPixels(wxPoint(control.x, control.y));
    const wxSize size = ConvertDialogToPixels(wxSize(control.width, control.height));
    const wxString text = ToWx(std::string(control.text));
    const wxWindowID id = WindowIdOf(control.id);

    wxWindow* window = nullptr;
    switch (control.kind) {
        case res::ControlKind::Label: {
            auto* label =
                new wxStaticText(this, id, text, pos, size, wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
            window = label;
            break;
        }
        case res::ControlKind::ValueField:
            window = new FieldWindow(this, id, pos, size, wxALIGN_CENTRE_HORIZONTAL);
            break;
        case res::ControlKind::PathField:
        case res::ControlKind::StatusField: {
            const bool path = control.kind == res::ControlKind::PathField;
            auto* field = new FieldWindow(this, id, pos, size, path ? wxALIGN_RIGHT : wxALIGN_LEFT);
            // A double click is one click to the user: the release that ends it opens
            // nothing, as a notifying static reports only the first click of a double click.
            auto endsDoubleClick = std::make_shared<bool>(false);
            field->Bind(wxEVT_LEFT_DCLICK, [endsDoubleClick](wxMouseEvent& event) {
                event.Skip();
                *endsDoubleClick = true;
            });
            field->Bind(wxEVT_LEFT_UP,
                        [this, id = control.id, endsDoubleClick](wxMouseEvent& event) {
                            event.Skip();
                            m_controller.FieldClicked(id, std::exchange(*endsDoubleClick, false));
                        });
            field->SetCursor(wxCursor(wxCURSOR_HAND));
            window = field;
            break;
        }
        case res::ControlKind::PushButton:
        case res::ControlKind::DefaultButton: {
            // Exact fit: the best size is then the text and the frame, not wx's default width.
            auto* button = new wxButton(this, id, text, pos, wxDefaultSize, wxBU_EXACTFIT);
            if (control.kind == res::ControlKind::DefaultButton)
                button->SetDefault();
            window = button;
            break;
        }
        case res::ControlKind::CheckBox:
            window = new wxCheckBox(this, id, text, pos);
            break;
    }
    if (!text.empty())
        FitTextToRectangle(window, text, size.x);
    // Sizes given explicitly are the template's; the controls must not grow to their best size.
    window->SetSize(wxRect(pos, size));
    return window;
}

// Full-width characters are about two average widths, so some texts are wider than their
// rectangle in any font: such a text gets the largest smaller size that fits on one line.
void DialogWindow::FitTextToRectangle(wxWindow* window, const wxString& text, int width) {
    // Before the window is shown GTK reports stale natural sizes, so a check box's text is
    // measured with the box and a gap added, as GTK draws them.
    int extra = 0;
    if (dynamic_cast<wxCheckBox*>(window)) {
        extra = wxRendererNative::Get().GetCheckBoxSize(window).x + GetCharWidth() / 2;
    } else if (!dynamic_cast<wxStaticText*>(window)) {
        return;
    }
    wxFont font = m_dialogFont;
    int points = font.GetPointSize();
    const auto needed = [&] {
        int textWidth = 0;
        GetTextExtent(text, &textWidth, nullptr, nullptr, nullptr, &font);
        return textWidth + extra;
    };
    while (needed() > width && points > kSmallestPoints)
        font.SetPointSize(--points);
    window->SetFont(font);
}

void DialogWindow::Attach(MyDlg& dialog) {
    m_controller.Attach(dialog);
    SetIcons(m_icons);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller.Browse(); }, res::kButtonBrowse);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller.Create(); }, res::kIdOk);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller.Help(); }, WindowIdOf(res::kIdHelp));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_controller.RequestExit(); }, res::kIdCancel);
}

wxWindow* DialogWindow::Control(int controlId) const {
    const auto it = m_byId.find(controlId);
    return it == m_byId.end() ? nullptr : it->second;
}

void DialogWindow::SetControlText(int controlId, const std::string& text) {
    if (Control(controlId))
        m_controller.SetControlText(controlId, text);
}

void DialogWindow::ShowText(int controlId, const std::string& shown) {
    if (wxWindow* window = Control(controlId))
        window->SetLabel(ToWx(shown));
}

std::string DialogWindow::GetControlText(int controlId) const {
    return m_controller.GetControlText(controlId);
}

std::optional<bool> DialogWindow::ReadCheck(int controlId) {
    auto* box = dynamic_cast<wxCheckBox*>(Control(controlId));
    if (!box)
        return std::nullopt;
    return box->GetValue();
}

void DialogWindow::WriteCheck(int controlId, bool checked) {
    if (auto* box = dynamic_cast<wxCheckBox*>(Control(controlId)))
        box->SetValue(checked);
}

BoxAnswer DialogWindow::ShowMessage(const std::string& text, BoxStyle style) {
    long flags = wxCENTRE;
    switch (style) {
        case BoxStyle::Ok:
            flags |= wxOK | wxICON_EXCLAMATION;
            break;
        case BoxStyle::OkInformation:
            flags |= wxOK | wxICON_INFORMATION;
            break;
        case BoxStyle::YesNoQuestion:
            flags |= wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION;
            break;
    }
    m_controller.BeforeBox();
    wxMessageDialog box(this, ToWx(DecodeForDisplay(text)), ToWx(kAppName), flags);
    const int result = box.ShowModal();
    if (style != BoxStyle::YesNoQuestion)
        return BoxAnswer::Ok;
    // Closing the question without an answer counts as No: nothing is replaced or ended.
    return result == wxID_YES ? BoxAnswer::Yes : BoxAnswer::No;
}

std::optional<std::string> DialogWindow::ChooseOpenFile(const OpenFileRequest& request) {
    long flags = wxFD_OPEN;
    if (request.mustExist)
        flags |= wxFD_FILE_MUST_EXIST;
    wxFileDialog chooser(this, ToWx(request.title), wxString(), ToWx(request.initialFileName),
                         ToWxWildcard(request.filter), flags);
    std::optional<wxString> chosen;
    if (m_testHooks.chooseFile) {
        chosen = m_testHooks.chooseFile(chooser);
    } else if (chooser.ShowModal() == wxID_OK) {
        chosen = chooser.GetPath();
    }
    if (!chosen)
        return std::nullopt;

    // The default extension completes a name typed without one, as the Windows chooser does.
    wxString path = *chosen;
    if (!request.defaultExtension.empty() && !wxFileName::Exists(path) &&
        wxFileName(path).GetExt().empty()) {
        const wxString completed = path + ToWx("." + request.defaultExtension);
        if (wxFileName::FileExists(completed))
            path = completed;
    }
    return FromWx(path);
}

void DialogWindow::OpenDocument(const std::string& path) {
    LaunchDocument(path);
}

void DialogWindow::OpenDocumentAsText(const std::string& path) {
    LaunchAsText(path);
}

void DialogWindow::FocusControl(int controlId) {
    wxWindow* window = Control(controlId);
    if (!window)
        return;
    // Before the window is shown its set-up would move the focus back to the first tab stop.
    if (!IsShown()) {
        m_initialFocus = controlId;
        return;
    }
    window->SetFocus();
}

IconHandle DialogWindow::LoadIcon(int resourceId) {
    return resourceId == res::kIconMain ? &m_icons : nullptr;
}

void DialogWindow::DropQueuedInput() {
    DiscardQueuedInput();
}

void DialogWindow::DropInputQueuedDuringRun() {
    // The system's input, and a click already queued as the button's command.
    DiscardQueuedInput();
    wxEvtHandler* createButton = Control(res::kIdOk)->GetEventHandler();
    createButton->DeletePendingEvents();
    if (wxTheApp)
        wxTheApp->RemovePendingEventHandler(createButton);
}

// Only paint and layout events are processed, so the progress text shows while clicks and keys
// wait in the queue.
void DialogWindow::PaintDuringRun() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        if (!loop->IsYielding())
            loop->YieldFor(wxEVT_CATEGORY_UI);
    }
    if (m_testHooks.afterProgressRepaint)
        m_testHooks.afterProgressRepaint();
}

// Close requests and drops are not user-input events to wx, so they may arrive during a run's
// repaint; the controller keeps them until the run is over.
void DialogWindow::CloseWindow() {
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        Hide();
    }
}

std::string DialogWindow::FindUserGuide() {
    return FromWx(m_testHooks.findUserGuide ? m_testHooks.findUserGuide() : wx::FindUserGuide());
}

std::string DialogWindow::ExpectedUserGuide() {
    return FromWx(wx::ExpectedUserGuide());
}

bool DialogWindow::OpenUserGuide(const std::string& guide) {
    return LaunchUserGuide(ToWx(guide));
}

void DialogWindow::OnCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_ESCAPE:
            m_controller.RequestExit();
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            // A focused button takes Enter itself; anywhere else Enter is the create button.
            if (!dynamic_cast<wxButton*>(FindFocus())) {
                m_controller.Create();
                return;
            }
            break;
        default:
            break;
    }
    event.Skip();
}

void DialogWindow::OnClose(wxCloseEvent& event) {
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    event.Veto();
    m_controller.RequestExit();
}

}  // namespace pellowrin::wx
