/*
 * Helpers for tests that work on real windows: reading text and classes, temporary folders, file
 * contents, message pumping and drop data. The largest part answers modal dialogs without a user.
 * A CBT hook notices a dialog being activated and sets a timer on it; when the timer fires within
 * the dialog's own message loop, a message box is recorded and answered, and other dialogs go to a
 * callback or are cancelled. The hook and timer callbacks find their BoxAnswerer through one
 * global pointer, so only one may exist at a time.
 */
#include "tests/win32/WindowTestSupport.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/win32/Wide.h"

namespace pellowrin::win32::test {

namespace {

// The system calls the hook and timer functions without any user data, so they reach the object
// through this pointer.
BoxAnswerer* g_answerer = nullptr;

// The message box's text static, and its icon static as Windows and wine number it.
constexpr int kBoxText = 0xFFFF;
constexpr int kBoxIconIds[] = {0x0014, 0x0440};
// A control of the program's own dialog.
constexpr int kProgramField = 1013;

// A timer fires only when no input or posted message waits: the box has taken what was queued.
constexpr UINT kAnswerDelayMs = 150;

}  // namespace

// The buffer has one character more than the length for the terminator, which is then cut off:
// "OK" needs 3 and ends as 2. A missing window gives an empty string.
std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return Narrow(text);
}

// Keeps the trailing separator, so a file name can be appended as it is.
std::wstring ProgramFolder() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, base);
    // Creating the folder is itself the test that the name is free, so two processes that start at
    // the same number cannot share one. A taken name moves on to the next number.
    for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
        const std::filesystem::path candidate =
            std::filesystem::path(base) / (L"pellowrin-window-" + std::to_wstring(n));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
        // On other errors further numbers would not help; m_path stays empty, and the destructor
        // then removes nothing.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return;
    }
}

TempFolder::~TempFolder() {
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code error;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, error);
}

std::string TempFolder::operator/(const std::string& name) const {
    return Narrow(m_path.wstring()) + "\\" + name;
}

// Widened first, because a path built from a narrow string would be read in the ANSI code page on
// Windows.
std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(Widen(utf8));
}

// Binary mode keeps "\n" from becoming "\r\n", so the file holds exactly the given bytes.
void WriteFile(const std::string& utf8Path, const std::string& bytes) {
    std::ofstream(PathOf(utf8Path), std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& utf8Path) {
    std::ifstream in(PathOf(utf8Path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

BoxAnswerer::BoxAnswerer(std::function<HWND()> mainDialog, bool quiet)
    : m_mainDialog(std::move(mainDialog)), m_quiet(quiet) {
    g_answerer = this;
    m_hook = SetWindowsHookExW(WH_CBT, &BoxAnswerer::CbtProc, nullptr, GetCurrentThreadId());
}

BoxAnswerer::~BoxAnswerer() {
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
    g_answerer = nullptr;
}

LRESULT CALLBACK BoxAnswerer::CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    // The box is only about to be activated here, so the answer is left to a timer. A second
    // activation before it fires just restarts timer 1.
    if (code == HCBT_ACTIVATE && g_answerer) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        // A message box: a dialog with the box's text, and not one of the program's windows.
        if (window != g_answerer->m_mainDialog() && ClassOf(window) == L"#32770" &&
            !GetDlgItem(window, kProgramField)) {
            if (GetDlgItem(window, kBoxText)) {
                SetTimer(window, 1, kAnswerDelayMs, &BoxAnswerer::Answer);
            } else {
                SetTimer(window, 1, kAnswerDelayMs, &BoxAnswerer::HandOver);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void BoxAnswerer::Record(HWND box) {
    Box record;
    record.text = TextOf(GetDlgItem(box, kBoxText));
    record.title = TextOf(box);
    // The order matters: the first button found tells Answer and the window driver which kind of
    // box this is.
    for (int id : {IDOK, IDYES, IDNO}) {
        const HWND button = GetDlgItem(box, id);
        if (!button)
            continue;
        record.buttons.push_back(id);
        // The button type is a number in the low style bits, not a flag, so it is compared after
        // masking.
        if ((GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            record.defaultButton = id;
    }
    const struct {
        LPCWSTR id;
        const char* name;
    } icons[] = {
        {IDI_EXCLAMATION, "exclamation"},
        {IDI_INFORMATION, "information"},
        {IDI_QUESTION, "question"},
    };
    for (int iconId : kBoxIconIds) {
        const HWND iconWindow = GetDlgItem(box, iconId);
        if (!iconWindow)
            continue;
        const auto shown = reinterpret_cast<HICON>(SendMessageW(iconWindow, STM_GETICON, 0, 0));
        for (const auto& icon : icons) {
            // LoadIconW returns shared handles for the system icons, so equal handles mean the
            // same icon.
            if (shown && shown == LoadIconW(nullptr, icon.id))
                record.icon = icon.name;
        }
    }
    if (m_quiet)
        std::printf("%s\n", record.text.c_str());
    boxes.push_back(record);
}

void CALLBACK BoxAnswerer::Answer(HWND box, UINT, UINT_PTR timer, DWORD) {
    // Window timers repeat; left running, it would record and answer the same box again.
    KillTimer(box, timer);
    if (!g_answerer)
        return;
    g_answerer->Record(box);
    const Box& shown = g_answerer->boxes.back();
    int answer = IDOK;
    // Only Yes/No boxes use up queued answers. With IDYES queued, an OK box followed by two
    // questions gets OK, Yes and No.
    if (!shown.buttons.empty() && shown.buttons.front() == IDYES) {
        answer = IDNO;
        if (!g_answerer->m_answers.empty()) {
            answer = g_answerer->m_answers.front();
            g_answerer->m_answers.pop_front();
        }
    }
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
}

void CALLBACK BoxAnswerer::HandOver(HWND dialog, UINT, UINT_PTR timer, DWORD) {
    KillTimer(dialog, timer);
    if (g_answerer && g_answerer->otherDialog) {
        g_answerer->otherDialog(dialog);
    } else {
        // Without a callback the dialog is cancelled, as its modal loop would otherwise wait for a
        // user.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

// Handles what is waiting and returns once the queue is empty. IsDialogMessageW has already
// dispatched the messages it accepts, so those must not be dispatched again.
void Pump(HWND dialog) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (dialog && IsDialogMessageW(dialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Builds the data of WM_DROPFILES: a DROPFILES header, then each name with its terminator, then
// one more null. For "a" and "bc" the list takes 2 + 3 + 1 = 6 characters, so 12 bytes follow the
// header.
HGLOBAL MakeDrop(const std::vector<std::wstring>& files) {
    std::wstring list;
    for (const std::wstring& file : files) {
        list += file;
        list += L'\0';
    }
    list += L'\0';
    const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // GHND zeroes the block, which leaves the drop point at 0,0.
    HGLOBAL handle = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(handle));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(list.begin(), list.end(), reinterpret_cast<wchar_t*>(drop + 1));
    GlobalUnlock(handle);
    return handle;
}

}  // namespace pellowrin::win32::test
