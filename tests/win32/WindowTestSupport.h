#pragma once

// What the Windows window tests and the screenshot driver share: reading real windows, a
// temporary folder, and a user who answers message boxes once they are on the screen.

#include <windows.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pellowrin::win32::test {

std::string TextOf(HWND window);
std::wstring ClassOf(HWND window);

// The folder of the test program, where the program, its stand-ins and the guide lie.
std::wstring ProgramFolder();

// What a test's script ends the dialog with when the window is still open at its end.
constexpr INT_PTR kScriptDone = 9999;

// A fresh folder in the temporary folder, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The UTF-8 path of a name inside the folder, as the program handles paths.
    std::string operator/(const std::string& name) const;

  private:
    std::filesystem::path m_path;
};

std::filesystem::path PathOf(const std::string& utf8);
void WriteFile(const std::string& utf8Path, const std::string& bytes);
std::string ReadFile(const std::string& utf8Path);

// Answers every message box of this thread as a user would: it waits until the box is
// painted and idle, then presses a button. Questions take the queued answers, then No.
class BoxAnswerer {
  public:
    struct Box {
        std::string text;
        std::string title;
        std::vector<int> buttons;  // IDOK, IDYES, IDNO present, in that order
        std::string icon;          // "exclamation", "information", "question" or ""
        int defaultButton = 0;     // the one that Enter presses
    };

    // mainDialog names the window that is not a message box.
    explicit BoxAnswerer(std::function<HWND()> mainDialog, bool quiet = false);
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    void Queue(int answer) { m_answers.push_back(answer); }
    std::vector<Box> boxes;
    // Called, once it is shown and idle, with every other dialog of the thread (the open
    // dialog); without it such a dialog is cancelled.
    std::function<void(HWND)> otherDialog;

  private:
    static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK Answer(HWND box, UINT, UINT_PTR, DWORD);
    static void CALLBACK HandOver(HWND dialog, UINT, UINT_PTR, DWORD);
    void Record(HWND box);

    std::function<HWND()> m_mainDialog;
    bool m_quiet;
    HHOOK m_hook = nullptr;
    std::deque<int> m_answers;
};

// Runs the messages waiting for this thread through the dialog manager, as the dialog's own
// loop would.
void Pump(HWND dialog);

// Builds the handle that a drop of these files posts with WM_DROPFILES.
HGLOBAL MakeDrop(const std::vector<std::wstring>& files);

}  // namespace pellowrin::win32::test
