// The Windows window as the dialog manager made it, read back from its real window handles,
// with a user who answers the message boxes once they are shown.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "platform/win32/Wide.h"
#include "resources/DialogTemplate.h"
#include "resources/Resource.h"
#include "shells/win32/DialogWindow.h"
#include "tests/WindowPrograms.h"
#include "tests/win32/WindowTestSupport.h"

namespace pellowrin::win32 {
namespace {

using namespace test;
using pellowrin::test::kProgram;
using pellowrin::test::LongProgram;

class Win32WindowTest : public testing::Test {
  protected:
    Win32WindowTest() : m_dlg(m_window), m_boxes([this] { return m_window.Handle(); }) {
        m_window.Attach(m_dlg);
        m_hooks.openDocument = [this](const std::string& path) { m_opened.push_back(path); };
        m_hooks.openDocumentAsText = [this](const std::string& path) {
            m_openedAsText.push_back(path);
        };
        m_window.SetTestHooks(m_hooks);
    }

    HWND Dialog() const { return m_window.Handle(); }
    HWND Item(int id) const { return GetDlgItem(Dialog(), id); }
    std::string Shown(int id) const { return TextOf(Item(id)); }

    // Runs the window modally, as the program does, with the script as the user; the result
    // is the dialog's (kScriptDone when the script ended with the window still open).
    INT_PTR RunModal(const std::function<void()>& script) {
        m_hooks.started = [this, script] {
            SetForegroundWindow(Dialog());
            script();
            if (m_dlg.GetConverter().Settings().ncWords.size() == std::size_t{kNcWordCount})
                EndDialog(Dialog(), kScriptDone);
        };
        m_window.SetTestHooks(m_hooks);
        return m_window.RunModal();
    }

    void SetHooks() { m_window.SetTestHooks(m_hooks); }

    void Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }

    // A key pressed while the control has the focus, through the dialog manager.
    void PressKey(int focusId, WPARAM key) {
        SetFocus(Item(focusId));
        PostMessageW(Item(focusId), WM_KEYDOWN, key, 1);
        PostMessageW(Item(focusId), WM_KEYUP, key, 1 | (3u << 30));
        Pump(Dialog());
    }

    void ClickField(int id, bool twice = false) {
        const HWND field = Item(id);
        PostMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        if (twice) {
            // The second press of a double click, as Windows reports it to a window whose
            // class takes double clicks.
            PostMessageW(field, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        Pump(Dialog());
    }

    void Drop(const std::vector<std::wstring>& files) {
        PostMessageW(Dialog(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(files)), 0);
        Pump(Dialog());
    }

    DialogWindow m_window;
    MyDlg m_dlg;
    BoxAnswerer m_boxes;
    DialogWindow::TestHooks m_hooks;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_openedAsText;
};

// The template's place, texts, tab stops and icons are the window steps'; here what the dialog
// manager makes of it: the frame, the font and the kinds of control.
TEST_F(Win32WindowTest, WindowIsBuiltWithTheDialogManagersControls) {
    RunModal([this] {
        const HWND dialog = Dialog();
        const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
        for (LONG_PTR bit : {LONG_PTR{WS_POPUP}, LONG_PTR{WS_CAPTION}, LONG_PTR{WS_SYSMENU},
                             LONG_PTR{WS_MINIMIZEBOX}, LONG_PTR{DS_MODALFRAME}})
            EXPECT_TRUE(style & bit) << std::hex << bit;
        EXPECT_FALSE(style & WS_MAXIMIZEBOX);
        EXPECT_FALSE(style & WS_THICKFRAME);
        EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);

        // The template's font, as the dialog manager made it.
        LOGFONTW font{};
        const auto hfont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        ASSERT_NE(hfont, nullptr);
        GetObjectW(hfont, sizeof font, &font);
        EXPECT_EQ(Narrow(font.lfFaceName), "MS UI Gothic");
        const HDC screen = GetDC(nullptr);
        EXPECT_EQ(font.lfHeight, -MulDiv(11, GetDeviceCaps(screen, LOGPIXELSY), 72));
        ReleaseDC(nullptr, screen);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);

        // The kinds of control: window class, type, and for statics the sunken edge, click
        // notification and whether "&" is shown as it is.
        const struct Kind {
            const wchar_t* windowClass;
            LONG_PTR typeMask, type;
            bool sunken, notify, noPrefix;
        } kinds[] = {
            {L"Static", SS_TYPEMASK, SS_RIGHT, false, false, false},  // Label
            {L"Static", SS_TYPEMASK, SS_CENTER, true, false, true},   // ValueField
            {L"Static", SS_TYPEMASK, SS_RIGHT, true, true, true},     // PathField
            {L"Static", SS_TYPEMASK, SS_LEFT, true, true, true},      // StatusField
            {L"Button", BS_TYPEMASK, BS_PUSHBUTTON, false, false, false},
            {L"Button", BS_TYPEMASK, BS_DEFPUSHBUTTON, false, false, false},
            {L"Button", BS_TYPEMASK, BS_AUTOCHECKBOX, false, false, false},
        };

        std::vector<HWND> children;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            children.push_back(child);
        ASSERT_EQ(children.size(), res::kMainDialogControls.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            const res::ControlTemplate& t = res::kMainDialogControls[i];
            const HWND child = children[i];
            SCOPED_TRACE(testing::Message() << "control " << i + 1 << " id " << t.id);
            const Kind& kind = kinds[static_cast<int>(t.kind)];
            const LONG_PTR childStyle = GetWindowLongPtrW(child, GWL_STYLE);
            EXPECT_EQ(ClassOf(child), kind.windowClass);
            EXPECT_EQ(childStyle & kind.typeMask, kind.type);
            if (std::wstring(kind.windowClass) == L"Static") {
                EXPECT_EQ((childStyle & SS_SUNKEN) != 0, kind.sunken);
                EXPECT_EQ((childStyle & SS_NOTIFY) != 0, kind.notify);
                EXPECT_EQ((childStyle & SS_NOPREFIX) != 0, kind.noPrefix);
            }
            EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), hfont);
        }
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0)),
                  static_cast<HICON>(const_cast<void*>(m_dlg.m_hIcon)));
    });
}

// Icon 128 with both sizes, the Japanese version block and the manifest (long paths), as each
// program file carries them.
TEST(Win32ProgramResourcesTest, IconVersionBlockAndManifest) {
    const struct {
        const wchar_t* file;
        const char* name;
        const char* description;
    } programs[] = {
        {L"pellowrin.exe", "pellowrin.exe", "Pellowrin: clsf から NC プログラムへの変換"},
        {L"pellowrin-convert.exe", "pellowrin-convert.exe",
         "Pellowrin: clsf から NC プログラムへの変換（コマンドライン）"},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        const std::wstring program = ProgramFolder() + p.file;
        const HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << Narrow(program);
        for (int size : {16, 32}) {
            const HANDLE icon =
                LoadImageW(module, MAKEINTRESOURCEW(res::kIconMain), IMAGE_ICON, size, size, 0);
            ASSERT_NE(icon, nullptr) << size;
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info));
            BITMAP bitmap{};
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, size);
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            DestroyIcon(static_cast<HICON>(icon));
        }
        const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
        ASSERT_NE(manifest, nullptr);
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
        ASSERT_NE(text, nullptr);
        const std::string xml(text, SizeofResource(module, manifest));
        EXPECT_NE(xml.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                           "WindowsSettings\">true</longPathAware>"),
                  std::string::npos)
            << xml;
        FreeLibrary(module);

        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
        ASSERT_GT(size, 0u);
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
        EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(1, 0));
        EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
        WORD* translation = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                                   reinterpret_cast<void**>(&translation), &length));
        ASSERT_GE(length, 4u);
        EXPECT_EQ(translation[0], 0x0411);  // Japanese
        EXPECT_EQ(translation[1], 932);
        const auto value = [&](const wchar_t* name) {
            wchar_t* text = nullptr;
            const std::wstring query = std::wstring(L"\\StringFileInfo\\041103a4\\") + name;
            if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text),
                                &length))
                return std::string("(missing)");
            return Narrow(text);
        };
        EXPECT_EQ(value(L"FileDescription"), p.description);
        EXPECT_EQ(value(L"FileVersion"), "1.0.0.1");
        EXPECT_EQ(value(L"ProductName"), "Pellowrin");
        EXPECT_EQ(value(L"OriginalFilename"), p.name);
    }
}

// The real open dialog, as wine shows it: the classic dialog with its numbered controls. (On
// Windows the same call shows the newer dialog, whose parts have no such numbers.)
TEST_F(Win32WindowTest, OpenDialogShowsTitleFilterNameAndWantsAnExistingFile) {
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "the classic open dialog is wine's; Windows shows its newer one";
    TempFolder folder;
    const std::string clsf = folder / "選択.cls";
    WriteFile(clsf, kProgram);
    constexpr int kFileName = 0x47C, kFileType = 0x470, kReadOnly = 0x410;

    int shown = 0;
    std::string title, name;
    HWND owner = nullptr;
    std::vector<std::string> types;
    int selectedType = -1;
    bool readOnlyShown = true;
    m_boxes.otherDialog = [&](HWND chooser) {
        HWND edit = FindWindowExW(GetDlgItem(chooser, kFileName), nullptr, L"ComboBox", nullptr);
        edit = FindWindowExW(edit, nullptr, L"Edit", nullptr);
        ASSERT_NE(edit, nullptr);
        if (++shown == 1) {
            title = TextOf(chooser);
            owner = GetWindow(chooser, GW_OWNER);
            name = TextOf(edit);
            const HWND typeList = GetDlgItem(chooser, kFileType);
            for (LRESULT i = 0; i < SendMessageW(typeList, CB_GETCOUNT, 0, 0); ++i) {
                wchar_t text[256] = {};
                SendMessageW(typeList, CB_GETLBTEXT, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(text));
                types.push_back(Narrow(text));
            }
            selectedType = static_cast<int>(SendMessageW(typeList, CB_GETCURSEL, 0, 0));
            readOnlyShown = IsWindowVisible(GetDlgItem(chooser, kReadOnly));
            // A name that is no file: the dialog says so and stays open.
            SetWindowTextW(edit, Widen(folder / "missing.cls").c_str());
        } else {
            SetWindowTextW(edit, Widen(clsf).c_str());
        }
        PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    RunModal([&] {
        Click(res::kButtonBrowse);
        EXPECT_EQ(title, "clsf を選択");
        EXPECT_EQ(owner, Dialog());
        EXPECT_EQ(name, "*.cls");
        EXPECT_EQ(types, (std::vector<std::string>{"clsf(*.cls)", "すべてのファイル(*.*)"}));
        EXPECT_EQ(selectedType, 0);
        EXPECT_FALSE(readOnlyShown);
        EXPECT_EQ(shown, 2) << "the missing file was taken";
        EXPECT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(Shown(res::kClsfPath), clsf);
        EXPECT_EQ(m_dlg.NcPath(), folder / "_ncf\\選択.ncf");
    });
}

// A clsf deeper than Windows' old limit of 260 characters is chosen, converted and written as
// any other; the path field shows it without the long-path form.
TEST_F(Win32WindowTest, AClsfBeyondTheOldPathLimitConverts) {
    TempFolder folder;
    std::string deep = folder / "";
    for (int i = 0; i < 6; ++i) {
        deep += "加工" + std::string(40, static_cast<char>('a' + i)) + "\\";
        CreateDirectoryW(PathOf(deep).c_str(), nullptr);
    }
    CreateDirectoryW(PathOf(deep + "_ncf").c_str(), nullptr);
    const std::string clsf = deep + "部品.cls";
    ASSERT_GT(PathOf(clsf).wstring().size(), 260u);
    WriteFile(clsf, kProgram);
    m_window.SetStartFile(clsf);
    const INT_PTR result = RunModal([&] {
        EXPECT_EQ(Shown(res::kClsfPath), clsf);
        PressKey(res::kIdOk, VK_RETURN);
        EXPECT_EQ(m_window.RunsStarted(), 1);
        EXPECT_TRUE(ReadFile(deep + "_ncf\\部品.ncf").starts_with("%\r\n"));
    });
    EXPECT_EQ(result, kScriptDone);
}

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool ClassExists(const std::wstring& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// Sets the default value of a key under HKEY_CLASSES_ROOT (wine keeps no classes of the user's
// own).
void SetClassValue(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
}

// With stand-in programs registered for text files and for clsf files, the clsf opens in the
// one for text, and the NC file in the program of its own type. Only in the wine prefix of the
// tests, and only where it has no program for these types: on Windows they are the user's.
TEST_F(Win32WindowTest, TheClsfOpensInTheProgramForText) {
    if (!UnderWine())
        GTEST_SKIP() << "registers programs for .txt and .cls, which only a test prefix may";
    TempFolder folder;
    const std::string record = folder / "opened.txt";
    SetEnvironmentVariableW(L"PELLOWRIN_TEST_OPENED", Widen(record).c_str());
    const std::wstring standIn = ProgramFolder() + L"pellowrin_standin.exe";
    const struct {
        const wchar_t* extension;
        const wchar_t* role;
    } registered[] = {{L".txt", L"text"}, {L".cls", L"clsf"}, {L".ncf", L"ncf"}};
    for (const auto& r : registered) {
        if (ClassExists(r.extension))
            GTEST_SKIP() << "the prefix has a program for " << Narrow(r.extension) << " already";
    }
    for (const auto& r : registered) {
        const std::wstring type = std::wstring(L"PellowrinTest.") + r.role;
        SetClassValue(r.extension, type);
        SetClassValue(type + L"\\shell\\open\\command",
                      L"\"" + standIn + L"\" " + r.role + L" \"%1\"");
    }
    const std::string clsf = folder / "部品 a&b.cls";
    WriteFile(clsf, kProgram);
    CreateDirectoryW(PathOf(folder / "_ncf").c_str(), nullptr);
    WriteFile(folder / "_ncf\\部品 a&b.ncf", "%\r\n");
    const auto opened = [&] {
        std::string lines;
        for (int i = 0; i < 200 && lines.empty(); ++i) {
            Sleep(50);
            lines = ReadFile(record);
        }
        DeleteFileW(PathOf(record).c_str());
        return lines;
    };
    m_hooks.openDocument = nullptr;
    m_hooks.openDocumentAsText = nullptr;
    SetHooks();
    RunModal([&] {
        Drop({Widen(clsf)});
        ClickField(res::kClsfPath);
        EXPECT_EQ(opened(), "text [" + clsf + "]\n");
        ClickField(res::kStatusLine);
        EXPECT_EQ(opened(), "ncf [" + (folder / "_ncf\\部品 a&b.ncf") + "]\n");
    });
    for (const auto& r : registered) {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"PellowrinTest.") + r.role).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, r.extension);
    }
}

}  // namespace
}  // namespace pellowrin::win32
