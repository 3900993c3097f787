// pellowrin-convert.exe as a Windows user meets it: its text in a file that Windows' own tools
// read, and paths as Windows has them.
#if defined(_WIN32)

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/FileServices.h"
#include "platform/TextEncoding.h"
#include "platform/win32/FileServicesWin32.h"
#include "tests/Harness.h"
#include "tests/RunProgram.h"
#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

using test::Entries;
using test::Exists;
using test::MakeFolder;
using test::ReadBytes;
using test::RunProgram;
using test::TempFolder;
using test::WriteBytes;

std::string Utf8(const std::wstring& wide) {
    return test::Utf8Of(std::filesystem::path(wide));
}

std::wstring Wide(const std::string& utf8) {
    return test::PathOf(utf8).wstring();
}

std::string CurrentFolder() {
    std::wstring folder(32768, L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return Utf8(folder);
}

// An environment variable in UTF-8 ("" when it is not set): getenv would give the ANSI code page.
std::string Variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return Utf8(value);
}

// The example, and the NC program that the converter makes of it.
struct Example {
    std::string clsf = ReadBytes(PELLOWRIN_SOURCE_DIR "/examples/example.cls");
    std::string nc = test::Convert(clsf).ncFile;
};

// A line of the JSON answer holds the member with exactly this text.
bool HasMember(const std::string& json, const std::string& key, const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return json.find("\"" + key + "\":\"" + escaped + "\"") != std::string::npos;
}

// The system's ANSI code page of the test run: 932 in the Japanese locale, 1252 in the English.
bool JapaneseCodePage() {
    return GetACP() == 932;
}

// Redirected text is in the code page, with CR LF, and "?" where the code page has no
// character: "ü" is no character of 932 (a best fit would write "u", another name), nor are
// the Japanese texts of 1252. JSON stays UTF-8 with LF.
TEST(WindowsCommandTest, RedirectedTextIsInTheCodePageAndJsonInUtf8) {
    TempFolder folder;
    const test::ProgramResult plain =
        RunProgram(PELLOWRIN_CONVERT_EXE, {"Müller.cls"}, folder.Path());
    EXPECT_EQ(plain.exitStatus, 1);
    EXPECT_EQ(plain.out, "");
    const std::string cannotOpen =
        JapaneseCodePage()
            ? "\\M?ller.cls\x81\x76\x82\xF0\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x81\x42"
            : "\\M\xFCller.cls????????";
    EXPECT_NE(plain.err.find(cannotOpen), std::string::npos) << plain.err;
    const std::string lastLine =
        JapaneseCodePage()
            ? "\r\nncf \x82\xCD\x8D\xEC\x90\xAC\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81\x42\r\n"
            : "\r\nncf ????????\r\n";
    ASSERT_GE(plain.err.size(), lastLine.size());
    EXPECT_EQ(plain.err.substr(plain.err.size() - lastLine.size()), lastLine) << plain.err;
    for (std::size_t at = plain.err.find('\n'); at != std::string::npos;
         at = plain.err.find('\n', at + 1)) {
        EXPECT_TRUE(at > 0 && plain.err[at - 1] == '\r') << "a line without CR at " << at;
    }

    const test::ProgramResult json =
        RunProgram(PELLOWRIN_CONVERT_EXE, {"--json", "Müller.cls"}, folder.Path());
    EXPECT_EQ(json.exitStatus, 1);
    EXPECT_EQ(json.err, "");
    EXPECT_TRUE(IsValidUtf8(json.out));
    EXPECT_NE(json.out.find("\"clsf\":\"Müller.cls\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("ncf は作成しません。"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find('\r'), std::string::npos);
    EXPECT_EQ(json.out.back(), '\n');
}

// A path as the user types it becomes the full path that Windows makes of it; the converter's
// output path is derived from that. A relative path goes from the working folder, one that
// starts with "\\" from the root of its drive, "C:name" from the drive's own folder; "/" is a
// separator; shares and the \\?\ forms stay as they are.
TEST(WindowsPathTest, FullPathIsThePathAsWindowsHasIt) {
    const std::string here = CurrentFolder();
    ASSERT_GE(here.size(), 3u);
    const std::string drive = here.substr(0, 2);
    const std::string slash = here.back() == '\\' ? "" : "\\";
    const struct {
        std::string given;
        std::string full;
    } cases[] = {
        {"部品.cls", here + slash + "部品.cls"},
        {"加工/job1/../部品.cls", here + slash + "加工\\部品.cls"},
        {"\\加工\\部品.cls", drive + "\\加工\\部品.cls"},
        {drive + "部品.cls", here + slash + "部品.cls"},
        {"C:/加工/部品.cls", "C:\\加工\\部品.cls"},
        {"\\\\nas\\共有\\加工\\部品.cls", "\\\\nas\\共有\\加工\\部品.cls"},
        {"//nas/共有/加工/部品.cls", "\\\\nas\\共有\\加工\\部品.cls"},
        {"\\\\?\\C:\\加工\\部品.cls", "\\\\?\\C:\\加工\\部品.cls"},
        {"\\\\?\\UNC\\nas\\共有\\部品.cls", "\\\\?\\UNC\\nas\\共有\\部品.cls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(FullPath(c.given), c.full);
    }
}

// From 248 characters on (where CreateDirectoryW stops) a path reaches the Win32 calls in the
// \\?\ form, resolved first since that form is taken literally; shorter paths, and paths in
// a \\?\ or \\.\ form already, go as they are.
TEST(WindowsPathTest, LongPathsGetTheLongForm) {
    const std::string deep = "C:\\加工\\" + std::string(287, 'a') + "\\部品.cls";
    ASSERT_EQ(Wide(deep).size(), 300u);
    const std::string share = "\\\\nas\\共有\\" + std::string(290, 'b') + "\\x.cls";
    const std::string shortPath = "C:\\" + std::string(244, 'c');
    ASSERT_EQ(Wide(shortPath).size(), 247u);
    const struct {
        std::string given;
        std::string form;
    } cases[] = {
        {deep, "\\\\?\\" + deep},
        {"C:/加工/job/../" + std::string(287, 'a') + "/部品.cls", "\\\\?\\" + deep},
        {share, "\\\\?\\UNC\\nas\\共有\\" + std::string(290, 'b') + "\\x.cls"},
        {shortPath, shortPath},
        {shortPath + "d", "\\\\?\\" + shortPath + "d"},
        {"\\\\?\\" + deep, "\\\\?\\" + deep},
        {"\\\\.\\" + deep.substr(0, 2) + std::string(290, 'e'),
         "\\\\.\\C:" + std::string(290, 'e')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(Utf8(win32::Win32Path(c.given)), c.form);
    }
}

// A folder on the Linux side that wine shows as the share \\server\share: the wine prefix's
// dosdevices\unc\server\share. Only under wine, which names the prefix in WINEPREFIX.
class WineShare {
  public:
    WineShare() {
        using ToDos = wchar_t*(CDECL*)(const char*);
        const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
        const std::string prefix = Variable(L"WINEPREFIX");
        if (toDos == nullptr || prefix.empty())
            return;
        const std::string unixUnc = prefix + "/dosdevices/unc";
        wchar_t* dos = toDos(unixUnc.c_str());
        if (dos == nullptr)
            return;
        m_unc = Utf8(dos);
        HeapFree(GetProcessHeap(), 0, dos);
        m_server = "pellowrin-test-" + std::to_string(std::random_device{}() % 1000000000);
        MakeFolder(m_unc);
        if (!MakeFolder(m_unc + "\\" + m_server) || !MakeFolder(m_unc + "\\" + m_server + "\\共有"))
            m_server.clear();
    }
    ~WineShare() {
        if (m_server.empty())
            return;
        std::error_code error;
        std::filesystem::remove_all(test::PathOf(m_unc + "\\" + m_server), error);
    }

    bool Ready() const { return !m_server.empty(); }
    const std::string& Server() const { return m_server; }
    // The share's folder as a local path (where the test puts its files) and as the share.
    std::string Local(const std::string& name) const {
        return test::Native(m_unc + "/" + m_server + "/共有/" + name);
    }
    std::string Shared(const std::string& name) const {
        return test::Native("\\\\" + m_server + "/共有/" + name);
    }

  private:
    std::string m_unc;
    std::string m_server;
};

// A clsf on a share is read from the share and its NC file written there, however the share is
// named; a local file at the drive's look-alike path (C:\server\share\...) is never touched.
TEST(WindowsPathTest, AClsfOnAShareConvertsOnTheShare) {
    WineShare share;
    if (!share.Ready())
        GTEST_SKIP() << "a share is made through the wine prefix";
    const Example example;
    ASSERT_FALSE(example.nc.empty());
    ASSERT_TRUE(MakeFolder(share.Local("加工")));
    WriteBytes(share.Local("加工/部品.cls"), example.clsf);

    TempFolder folder;
    // Where a path of the share's name without its leading "\\" would lead from the folder the
    // program runs in.
    const std::string decoyFolder = folder.Path().substr(0, 2) + "\\" + share.Server();
    const std::string decoyClsf = decoyFolder + "\\共有\\加工\\部品.cls";
    ASSERT_TRUE(MakeFolder(decoyFolder));
    ASSERT_TRUE(MakeFolder(decoyFolder + "\\共有"));
    ASSERT_TRUE(MakeFolder(decoyFolder + "\\共有\\加工"));
    const std::string decoy = test::Program("RAPID\nGOTO/1.0,2.0,3.0\n");
    WriteBytes(decoyClsf, decoy);

    const std::string plain = "\\\\" + share.Server() + "\\共有\\加工\\部品.cls";
    const std::string ncf = "\\\\" + share.Server() + "\\共有\\加工\\_ncf\\部品.ncf";
    const struct {
        std::string given;
        std::vector<std::string> options;
        std::string ncfShown;
    } cases[] = {
        {plain, {"--mkdir"}, ncf},
        {"//" + share.Server() + "/共有/加工/部品.cls", {"--overwrite"}, ncf},
        {"\\\\?\\UNC" + plain.substr(1), {"--overwrite"}, "\\\\?\\UNC" + ncf.substr(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        std::vector<std::string> arguments = {"--json"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(c.given);
        const test::ProgramResult run = RunProgram(PELLOWRIN_CONVERT_EXE, arguments, folder.Path());
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        EXPECT_TRUE(HasMember(run.out, "outcome", "written")) << run.out;
        EXPECT_TRUE(HasMember(run.out, "ncf", c.ncfShown)) << run.out;
        EXPECT_EQ(ReadBytes(share.Local("加工/_ncf/部品.ncf")), example.nc);
        EXPECT_EQ(Entries(share.Local("加工/_ncf")), std::vector<std::string>{"部品.ncf"});
    }
    EXPECT_EQ(ReadBytes(decoyClsf), decoy);
    EXPECT_EQ(Entries(decoyFolder + "\\共有\\加工"), std::vector<std::string>{"部品.cls"});
    std::error_code error;
    std::filesystem::remove_all(test::PathOf(decoyFolder), error);
}

// --mkdir makes _ncf in a folder of any name, and an NC file there is replaced on request.
TEST(WindowsPathTest, MkdirAndOverwriteInFoldersOfAnyName) {
    const Example example;
    ASSERT_FALSE(example.nc.empty());
    TempFolder folder;
    for (const std::string name : {"加工\\job1\\part", "ncf無し\\部品", "Ωü\\part",
                                   "Crème brûlée\\pièce", "Ελληνικά\\εξάρτημα"}) {
        SCOPED_TRACE(name);
        const std::string clsf = folder / (name + ".cls");
        const std::string ncfFolder = clsf.substr(0, clsf.rfind('\\')) + "\\_ncf";
        std::filesystem::create_directories(test::PathOf(clsf).parent_path());
        WriteBytes(clsf, example.clsf);
        const std::string relative = name + ".cls";

        const test::ProgramResult made =
            RunProgram(PELLOWRIN_CONVERT_EXE, {"--json", "--mkdir", relative}, folder.Path());
        EXPECT_EQ(made.exitStatus, 0) << made.out;
        EXPECT_TRUE(HasMember(made.out, "outcome", "written")) << made.out;
        const std::string ncf =
            ncfFolder + clsf.substr(clsf.rfind('\\'), clsf.size() - clsf.rfind('\\') - 3) + "ncf";
        EXPECT_EQ(ReadBytes(ncf), example.nc);

        WriteBytes(ncf, "old");
        const test::ProgramResult replaced =
            RunProgram(PELLOWRIN_CONVERT_EXE, {"--mkdir", "--overwrite", relative}, folder.Path());
        EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
        EXPECT_EQ(ReadBytes(ncf), example.nc);
        EXPECT_EQ(Entries(ncfFolder).size(), 1u) << "no temporary file is left";
    }
}

// A clsf deeper than Windows' old limit converts, the _ncf folder made on request; the paths
// that the user sees have no \\?\ in front.
TEST(WindowsPathTest, ADeepClsfConverts) {
    const Example example;
    TempFolder folder;
    std::string relative;
    for (int i = 0; i < 6; ++i)
        relative += "加工フォルダー" + std::string(40, 'a' + i) + "\\";
    std::filesystem::create_directories(test::PathOf(folder / relative));
    relative += "部品.cls";
    const std::string clsf = folder / relative;
    ASSERT_GT(Wide(clsf).size(), 300u);
    WriteBytes(clsf, example.clsf);
    const test::ProgramResult run =
        RunProgram(PELLOWRIN_CONVERT_EXE, {"--json", "--mkdir", relative}, folder.Path());
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    const std::string ncf =
        clsf.substr(0, clsf.size() - std::string("部品.cls").size()) + "_ncf\\部品.ncf";
    EXPECT_TRUE(HasMember(run.out, "ncf", ncf)) << run.out;
    EXPECT_EQ(ReadBytes(ncf), example.nc);
}

// The program that a console control event ends, started by the test below as a second run of
// this test program: it starts the NC file, gets the event as Windows hands it over and ends as
// Windows' own handler then ends it, without unwinding.
TEST(WindowsConsoleTest, RunEndedByAConsoleEvent) {
    const std::string folder = Variable(L"PELLOWRIN_TEST_EVENT_FOLDER");
    const std::string event = Variable(L"PELLOWRIN_TEST_EVENT");
    if (folder.empty() || event.empty())
        GTEST_SKIP() << "run by AConsoleControlEventLeavesNothing";
    std::unique_ptr<PendingFile> pending =
        RealFileServices().BeginTextFile(folder + "\\部品.ncf", Parallelism());
    pending->Append("%\nG00X1.0\n");
    if (Entries(folder).size() != 1)
        ExitProcess(2);
    win32::ConsoleControl(static_cast<DWORD>(std::stoul(event)));
    TerminateProcess(GetCurrentProcess(), 3);
}

// Ctrl+C, Ctrl+Break and a closed console window remove the NC file's temporary file that the
// run still has open: nothing is left once the program has ended.
TEST(WindowsConsoleTest, AConsoleControlEventLeavesNothing) {
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
        SCOPED_TRACE(event);
        TempFolder folder;
        const std::string ncFolder = folder / "加工";
        ASSERT_TRUE(MakeFolder(ncFolder));
        SetEnvironmentVariableW(L"PELLOWRIN_TEST_EVENT_FOLDER", Wide(ncFolder).c_str());
        SetEnvironmentVariableW(L"PELLOWRIN_TEST_EVENT", std::to_wstring(event).c_str());
        const test::ProgramResult run =
            RunProgram(Utf8(self), {"--gtest_filter=WindowsConsoleTest.RunEndedByAConsoleEvent"});
        SetEnvironmentVariableW(L"PELLOWRIN_TEST_EVENT_FOLDER", nullptr);
        SetEnvironmentVariableW(L"PELLOWRIN_TEST_EVENT", nullptr);
        EXPECT_EQ(run.exitStatus, 3) << run.out;
        EXPECT_EQ(Entries(ncFolder), std::vector<std::string>{});
    }
}

// What a killed run left behind is never in the way of the next, and stays untouched.
TEST(WindowsConsoleTest, NamesThatAKilledRunLeftAreNotInTheWay) {
    const Example example;
    TempFolder folder;
    ASSERT_TRUE(MakeFolder(folder / "加工"));
    ASSERT_TRUE(MakeFolder(folder / "加工/_ncf"));
    WriteBytes(folder / "加工/部品.cls", example.clsf);
    const std::vector<std::string> leftOver = {".部品.ncf.tmp-0123456789",
                                               ".部品.ncf.tmp-abcdefghij"};
    for (const std::string& name : leftOver)
        WriteBytes(folder / ("加工/_ncf/" + name), "half");
    const test::ProgramResult run =
        RunProgram(PELLOWRIN_CONVERT_EXE, {"--json", "加工\\部品.cls"}, folder.Path());
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(ReadBytes(folder / "加工/_ncf/部品.ncf"), example.nc);
    std::vector<std::string> expected = leftOver;
    expected.push_back("部品.ncf");
    EXPECT_EQ(Entries(folder / "加工/_ncf"), expected);
    for (const std::string& name : leftOver)
        EXPECT_EQ(ReadBytes(folder / ("加工/_ncf/" + name)), "half");
}

}  // namespace
}  // namespace pellowrin

#endif
