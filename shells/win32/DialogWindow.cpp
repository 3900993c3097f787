/*
 * Runs the main dialog on Win32 and connects it to the shared controller. Window messages go from
 * DialogProc through OnMessage to the controller, which applies its run rules and calls the
 * dialog's handlers; texts, boxes and painting come back through this class, which serves the
 * controller as both host and toolkit. A dialog must be attached before RunModal, since the
 * controller ignores events without one. The window handle is set at WM_INITDIALOG and cleared at
 * WM_NCDESTROY. Test hooks, where set, take the place of the file chooser and the shell.
 */
#include "shells/win32/DialogWindow.h"

#include <commdlg.h>
#include <shellapi.h>

#include <vector>

#include "platform/TextEncoding.h"
#include "platform/win32/FileServicesWin32.h"
#include "platform/win32/Wide.h"
#include "resources/Resource.h"
#include "shells/win32/DialogResource.h"

namespace pellowrin::win32 {

namespace {

constexpr const wchar_t* kAppName = L"Pellowrin";

// A timer fires only when the queue is empty, as the dialog's loop is when it shows the window.
constexpr UINT_PTR kStartedTimer = 1;

// Windows' own limit of a path given with the long-path prefix.
constexpr DWORD kLongestPath = 32768;

// The icon is loaded at the size the system metrics ask for and without LR_SHARED, so the caller
// owns it and must destroy it. The result is null when loading fails.
HICON LoadAppIcon(int resourceId, int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId),
                                         IMAGE_ICON, GetSystemMetrics(metricX),
                                         GetSystemMetrics(metricY), LR_DEFAULTCOLOR));
}

// A folder counts as no file, and so does a path whose attributes cannot be read.
bool IsExistingFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(Win32Path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "text|pattern|text|pattern||" as the chooser's list of NUL-terminated pairs.
std::wstring ChooserFilter(const std::string& filter) {
    // "Text|*.txt||" becomes "Text", NUL, "*.txt", NUL, NUL: after two parts the next one is empty
    // at an even position, which ends the loop.
    std::wstring pairs;
    std::size_t start = 0;
    int part = 0;
    while (start < filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::size_t end = bar == std::string::npos ? filter.size() : bar;
        const std::string text = filter.substr(start, end - start);
        // The list ends at the first empty display text ("||").
        if (text.empty() && part % 2 == 0)
            break;
        pairs += Widen(text);
        pairs += L'\0';
        ++part;
        // Without a closing bar, end is the filter's size, so start passes it and the loop stops.
        start = end + 1;
    }
    // A display text left without a pattern gets an empty one, so the chooser still reads whole
    // pairs.
    if (part % 2 != 0)
        pairs += L'\0';
    pairs += L'\0';
    return pairs;
}

// Uses the work area, which leaves out the taskbar, of the monitor the window is on. If the
// monitor cannot be queried, the window stays where it is.
void CentreOnWorkArea(HWND hwnd) {
    RECT window{};
    GetWindowRect(hwnd, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    const RECT& area = monitor.rcWork;
    // The area's left edge is added because a second monitor need not start at 0. With an area
    // from 1920 to 3840 and a window 500 wide, x is 1920 + (1920 - 500) / 2 = 2630.
    const int x = area.left + ((area.right - area.left) - (window.right - window.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (window.bottom - window.top)) / 2;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Messages are removed without being dispatched, so no window reacts to them. The null window
// handle covers the windows of the calling thread only, so this has to run on the dialog's thread.
void DiscardQueuedInput() {
    // Client and non-client mouse input: a click on the close box is input as much as a key.
    static constexpr UINT kRanges[][2] = {
        {WM_KEYFIRST, WM_KEYLAST},
        {WM_MOUSEFIRST, WM_MOUSELAST},
        {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
    };
    MSG message;
    for (const auto& range : kRanges) {
        while (PeekMessageW(&message, nullptr, range[0], range[1], PM_REMOVE)) {
        }
    }
}

namespace {

// Gives the folder with its trailing separator, so a file name can be appended directly:
// "C:\App\x.exe" gives "C:\App\". The result is empty when the path cannot be read or fills the
// whole buffer, which is how a cut-off path shows.
std::wstring ProgramFolder() {
    std::wstring exe(kLongestPath, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, exe.data(), kLongestPath);
    if (length == 0 || length >= kLongestPath)
        return {};
    exe.resize(length);
    return exe.substr(0, exe.find_last_of(L"\\/") + 1);
}

}  // namespace

// If the program's folder is unknown, this is the bare file name.
std::string ExpectedUserGuide() {
    return Narrow(ProgramFolder() + L"guide.html");
}

// A guide directly beside the program wins over one in the docs folder. An unknown folder ends the
// search, because the bare names would otherwise be looked up in the current directory.
std::string FindUserGuide() {
    const std::wstring folder = ProgramFolder();
    if (folder.empty())
        return {};
    for (const wchar_t* name : {L"guide.html", L"docs\\guide.html"}) {
        const std::wstring candidate = folder + name;
        if (IsExistingFile(candidate))
            return Narrow(candidate);
    }
    return {};
}

// The dialog manager's modal loop of a message box takes whatever input waits, be it a run's or
// not: every box finds the queue emptied first.
DialogWindow::DialogWindow() : m_controller(*this, *this, WindowController::DropBeforeBox::Always) {
    m_bigIcon = LoadAppIcon(res::kIconMain, SM_CXICON, SM_CYICON);
    m_smallIcon = LoadAppIcon(res::kIconMain, SM_CXSMICON, SM_CYSMICON);
}

// The dialog is given these same handles with WM_SETICON, so this object must outlive the window.
DialogWindow::~DialogWindow() {
    if (m_bigIcon)
        DestroyIcon(m_bigIcon);
    if (m_smallIcon)
        DestroyIcon(m_smallIcon);
}

void DialogWindow::Attach(MyDlg& dialog) {
    m_controller.Attach(dialog);
}

// Blocks until the dialog ends, and gives IDCANCEL after CloseWindow or -1 when the dialog could
// not be created. The pointer to this object travels as the parameter of WM_INITDIALOG, where
// DialogProc picks it up.
INT_PTR DialogWindow::RunModal() {
    const std::vector<WORD> dialogTemplate = BuildDialogTemplate();
    return DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
        nullptr, &DialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK DialogWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* window = reinterpret_cast<DialogWindow*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        window->m_hwnd = hwnd;
    }
    auto* window = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    // Some messages, WM_SETFONT among them, arrive before WM_INITDIALOG, while the user slot is
    // still zero; they are left to the dialog manager.
    if (!window)
        return FALSE;
    const INT_PTR result = window->OnMessage(message, wParam, lParam);
    // This is the last message a window gets. Clearing the handle after it is handled lets the
    // functions that test the handle do nothing from then on.
    if (message == WM_NCDESTROY)
        window->m_hwnd = nullptr;
    return result;
}

// TRUE means handled and FALSE leaves the message to the dialog manager. Two cases differ: for
// WM_INITDIALOG the result says whether the manager sets the focus, and for WM_QUERYDRAGICON it is
// the icon itself.
INT_PTR DialogWindow::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            // Cleared before the set-up, because FocusControl sets it when the set-up moves the
            // focus.
            m_focusMoved = false;
            OnInitDialog();
            // Unless the set-up chose a control, the focus goes to the first tab stop, the
            // browse button.
            return m_focusMoved ? FALSE : TRUE;
        case WM_TIMER:
            // Until the loop has shown the dialog, the timer fires again.
            if (wParam != kStartedTimer || !IsWindowVisible(m_hwnd))
                return FALSE;
            // A window timer repeats until killed. It is stopped before the hook runs, so a
            // message loop inside the hook cannot start the hook again.
            KillTimer(m_hwnd, kStartedTimer);
            // A copy: the call may set new hooks.
            if (const auto started = m_testHooks.started)
                started();
            return TRUE;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_CLOSE:
            m_controller.RequestExit();
            return TRUE;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return TRUE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(m_bigIcon);
        default:
            return FALSE;
    }
}

// Prepares the window before handing over to the controller, so the dialog's own set-up finds the
// kept texts already shown. Those texts are walked in a copy because SetControlText writes to the
// map they come from.
void DialogWindow::OnInitDialog() {
    if (m_bigIcon)
        SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    if (m_smallIcon)
        SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
    CentreOnWorkArea(m_hwnd);
    DragAcceptFiles(m_hwnd, TRUE);
    // Texts set before the controls existed.
    for (const auto& [id, text] : std::map<int, std::string>(m_controller.Texts()))
        SetControlText(id, text);
    // Start comes after the texts because it runs the dialog's set-up and may take in a file at
    // once. A start file that does not exist is passed as none, which meets Start's condition that
    // the file is known to exist.
    m_controller.Start(m_startFile && IsExistingFile(Widen(*m_startFile))
                           ? m_startFile
                           : std::optional<std::string>());
    // Only needed for the hook. The timer message waits for a message loop, so the hook runs after
    // this set-up has returned.
    if (m_testHooks.started)
        SetTimer(m_hwnd, kStartedTimer, 1, nullptr);
}

void DialogWindow::OnCommand(int id, int code) {
    switch (id) {
        case res::kIdOk:
            m_controller.Create();
            break;
        case res::kIdCancel:
            m_controller.RequestExit();
            break;
        case res::kButtonBrowse:
            // Buttons can send other notifications under the same id, so only a real click counts.
            if (code == BN_CLICKED)
                m_controller.Browse();
            break;
        case res::kIdHelp:
            if (code == BN_CLICKED)
                m_controller.Help();
            break;
        // A double click reports a click and then a double click.
        case res::kClsfPath:
        case res::kStatusLine:
            if (code == STN_CLICKED || code == STN_DBLCLK)
                m_controller.FieldClicked(id, code == STN_DBLCLK);
            break;
        default:
            break;
    }
}

// Takes the first dropped item that is an existing file and ignores the rest; folders are passed
// over. If a folder and two files are dropped in that order, the first file is chosen.
void DialogWindow::OnDropFiles(HDROP drop) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::optional<std::string> chosen;
    for (UINT i = 0; i < count && !chosen; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The reported length leaves out the terminating NUL, so the buffer has one place more,
        // which is cut off again after the query.
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        if (IsExistingFile(path))
            chosen = Narrow(path);
    }
    // The drop handle is released before the file is handed on, whether or not one was chosen,
    // because handling the file may take long or show a box.
    DragFinish(drop);
    if (chosen)
        m_controller.DropFile(*chosen);
}

// The controller keeps the text, decodes it and calls back to ShowText, or holds it back if it is
// a progress text during a run.
void DialogWindow::SetControlText(int controlId, const std::string& text) {
    m_controller.SetControlText(controlId, text);
}

void DialogWindow::ShowText(int controlId, const std::string& shown) {
    SetDlgItemTextW(m_hwnd, controlId, Widen(shown).c_str());
}

// Answers with the text as it was set, not as the control shows it: the shown text is decoded and
// may lag behind during a run.
std::string DialogWindow::GetControlText(int controlId) const {
    return m_controller.GetControlText(controlId);
}

std::optional<bool> DialogWindow::ReadCheck(int controlId) {
    // A missing window or control is reported as a failure; asking Windows for its state would
    // give 0, the same as a clear box.
    if (!m_hwnd || !GetDlgItem(m_hwnd, controlId))
        return std::nullopt;
    return IsDlgButtonChecked(m_hwnd, controlId) == BST_CHECKED;
}

// A check written while there is no window is not kept, unlike a text.
void DialogWindow::WriteCheck(int controlId, bool checked) {
    if (m_hwnd)
        CheckDlgButton(m_hwnd, controlId, checked ? BST_CHECKED : BST_UNCHECKED);
}

BoxAnswer DialogWindow::ShowMessage(const std::string& text, BoxStyle style) {
    UINT flags = 0;
    switch (style) {
        case BoxStyle::Ok:
            flags = MB_OK | MB_ICONEXCLAMATION;
            break;
        case BoxStyle::OkInformation:
            flags = MB_OK | MB_ICONINFORMATION;
            break;
        case BoxStyle::YesNoQuestion:
            flags = MB_YESNO | MB_ICONQUESTION;
            break;
    }
    // Must come before the box opens, because the box's own loop would take a waiting Enter as its
    // answer. It also brings a held status line up to date behind the box.
    m_controller.BeforeBox();
    const int result = MessageBoxW(m_hwnd, Widen(DecodeForDisplay(text)).c_str(), kAppName, flags);
    if (style != BoxStyle::YesNoQuestion)
        return BoxAnswer::Ok;
    // A question closed without an answer counts as No: nothing is replaced or ended.
    return result == IDYES ? BoxAnswer::Yes : BoxAnswer::No;
}

std::optional<std::string> DialogWindow::ChooseOpenFile(const OpenFileRequest& request) {
    const std::wstring title = Widen(request.title);
    const std::wstring filter = ChooserFilter(request.filter);
    const std::wstring defaultExtension = Widen(request.defaultExtension);
    std::wstring file = Widen(request.initialFileName);
    // The chooser reads the initial name from this buffer and writes the chosen path over it, so
    // the buffer has the full size given in nMaxFile. The zero fill ends the initial name.
    file.resize(kLongestPath, L'\0');

    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = m_hwnd;
    chooser.lpstrFilter = filter.c_str();
    chooser.nFilterIndex = 1;
    chooser.lpstrFile = file.data();
    chooser.nMaxFile = kLongestPath;
    chooser.lpstrTitle = title.c_str();
    chooser.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    chooser.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (request.mustExist)
        chooser.Flags |= OFN_FILEMUSTEXIST;

    std::optional<std::wstring> chosen;
    // The hook gets the completed structure, so it sees what the real chooser would have been
    // given.
    if (m_testHooks.chooseFile) {
        chosen = m_testHooks.chooseFile(chooser);
    } else if (GetOpenFileNameW(&chooser)) {
        // Copying from c_str() stops at the first NUL and leaves the buffer's padding behind.
        chosen = std::wstring(file.c_str());
    }
    // Cancelling, a chooser error and an empty path all count as no choice.
    if (!chosen || chosen->empty())
        return std::nullopt;
    return Narrow(*chosen);
}

void DialogWindow::OpenDocument(const std::string& path) {
    if (m_testHooks.openDocument) {
        m_testHooks.openDocument(path);
        return;
    }
    // The file goes to the shell as one name, never through a command line.
    ShellExecuteW(nullptr, L"open", Widen(path).c_str(), nullptr, nullptr, SW_SHOW);
}

void DialogWindow::OpenDocumentAsText(const std::string& path) {
    if (m_testHooks.openDocumentAsText) {
        m_testHooks.openDocumentAsText(path);
        return;
    }
    // As a .txt file opens: Notepad or the editor the user chose for text, whatever program
    // the file's own type has.
    const std::wstring file = Widen(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Without this flag the shell would ignore lpClass and go by the file's own extension.
    info.fMask = SEE_MASK_CLASSNAME;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpClass = L".txt";
    info.nShow = SW_SHOW;
    ShellExecuteExW(&info);
}

// Does nothing when the window or the control does not exist.
void DialogWindow::FocusControl(int controlId) {
    if (!m_hwnd)
        return;
    const HWND control = GetDlgItem(m_hwnd, controlId);
    if (!control)
        return;
    // Through the dialog manager, so that a push button that gets the focus becomes the
    // default one.
    SendMessageW(m_hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    // Makes WM_INITDIALOG return FALSE; otherwise the dialog manager would move the focus on to
    // the first tab stop.
    m_focusMoved = true;
}

// The handle stays owned by this window, whose destructor destroys it. Other ids give null.
IconHandle DialogWindow::LoadIcon(int resourceId) {
    return resourceId == res::kIconMain ? m_bigIcon : nullptr;
}

void DialogWindow::DropQueuedInput() {
    DiscardQueuedInput();
}

// Only paint messages are processed, so the progress shows while keys and clicks wait in the
// queue.
void DialogWindow::PaintDuringRun() {
    MSG message;
    // Windows keeps producing WM_PAINT while a window has an area not yet validated, so the count
    // keeps a window that never validates from holding up the run.
    for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
        DispatchMessageW(&message);
    if (m_testHooks.afterProgressRepaint)
        m_testHooks.afterProgressRepaint();
}

// EndDialog only marks the dialog as finished. The window goes away, and RunModal returns, once
// control is back in the modal loop.
void DialogWindow::CloseWindow() {
    if (m_hwnd)
        EndDialog(m_hwnd, IDCANCEL);
}

std::string DialogWindow::FindUserGuide() {
    // The qualified name is needed because the member hides the function of the same name;
    // unqualified, this would call itself.
    return m_testHooks.findUserGuide ? m_testHooks.findUserGuide() : win32::FindUserGuide();
}

std::string DialogWindow::ExpectedUserGuide() {
    return win32::ExpectedUserGuide();
}

bool DialogWindow::OpenUserGuide(const std::string& guide) {
    // Shares the hook for opening documents and reports success, so the controller shows no
    // message.
    if (m_testHooks.openDocument) {
        m_testHooks.openDocument(guide);
        return true;
    }
    // Above 32: the browser was started.
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", Widen(guide).c_str(), nullptr, nullptr, SW_SHOW));
    return started > 32;
}

}  // namespace pellowrin::win32
