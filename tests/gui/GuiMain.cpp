// GoogleTest main for the window tests: wx is set up once, without a main loop, in the language
// of the environment as the program does; each test runs its window modally, as the program
// does. --locale=NAME sets the locale variables of the environment first, as a user's session
// would; when that locale is not installed the tests are skipped, or fail when
// PELLOWRIN_REQUIRE_LOCALES is set.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "shells/wx/WxSupport.h"
#include "tests/ThreadSetting.h"
#include "tests/gui/DesktopStandIns.h"

namespace {

class LocaleOfTheRun : public testing::Environment {
  public:
    explicit LocaleOfTheRun(std::string missing) : m_missing(std::move(missing)) {}
    void SetUp() override {
        if (m_missing.empty())
            return;
        if (std::getenv("PELLOWRIN_REQUIRE_LOCALES"))
            FAIL() << "locale " << m_missing << " missing: run tools/make-locales.sh";
        GTEST_SKIP() << "locale " << m_missing << " missing (tools/make-locales.sh makes it)";
    }

  private:
    std::string m_missing;
};

void WriteExecutable(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void WriteDesktopEntry(const std::filesystem::path& applications, const std::string& role,
                       const std::string& exec, const std::string& type) {
    std::ofstream(applications / ("pellowrin-standin-" + role + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Stand-in " << role << "\nExec=\"" << exec
        << "\" %f\nMimeType=" << type << ";\n";
}

}  // namespace

namespace pellowrin::test {

std::string SetUpDesktopStandIns() {
    std::string folder = (std::filesystem::temp_directory_path() / "pellowrin-desktop-XXXXXX");
    if (!mkdtemp(folder.data()))
        return {};
    const std::filesystem::path root(folder);
    const auto bin = root / "bin", applications = root / "data" / "applications",
               config = root / "config";
    for (const auto& dir : {bin, applications, config})
        std::filesystem::create_directories(dir);
    const std::string record = root / "opened.txt";
    // One write per start, so two programs started at once never mix their lines.
    const std::string line =
        "line=\"$0\"; line=${line##*/}; for a in \"$@\"; do line=\"$line [$a]\"; done\n"
        "printf '%s\\n' \"$line\" >> \"$" +
        std::string(kOpenedRecordVariable) + "\"\n";
    for (const char* role : {"text", "clsf", "browser"}) {
        WriteExecutable(bin / role, "#!/bin/sh\n" + line);
    }
    WriteDesktopEntry(applications, "text", bin / "text", "text/plain");
    WriteDesktopEntry(applications, "clsf", bin / "clsf", "text/x-clsf");
    WriteDesktopEntry(applications, "browser", bin / "browser", "text/html");
    // What update-desktop-database would make: GIO takes the types of programs from it.
    std::ofstream(applications / "mimeinfo.cache")
        << "[MIME Cache]\ntext/plain=pellowrin-standin-text.desktop;\n"
           "text/x-clsf=pellowrin-standin-clsf.desktop;\n"
           "text/html=pellowrin-standin-browser.desktop;\n";
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\ntext/plain=pellowrin-standin-text.desktop\n"
           "text/x-clsf=pellowrin-standin-clsf.desktop\n"
           "text/html=pellowrin-standin-browser.desktop\n";
    // The system's data folders without their programs: the stand-ins are the only programs
    // of the desktop, whatever is installed (icons, themes, schemas and types stay).
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string systemDirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::string shadowDirs;
    int index = 0;
    for (std::size_t start = 0; start <= systemDirs.size();) {
        const std::size_t colon = std::min(systemDirs.find(':', start), systemDirs.size());
        const std::filesystem::path system = systemDirs.substr(start, colon - start);
        start = colon + 1;
        std::error_code error;
        if (system.empty() || !std::filesystem::is_directory(system, error))
            continue;
        const auto shadow = root / ("system" + std::to_string(index++));
        std::filesystem::create_directories(shadow);
        for (const auto& entry : std::filesystem::directory_iterator(system, error)) {
            if (entry.path().filename() != "applications")
                std::filesystem::create_symlink(entry.path(), shadow / entry.path().filename(),
                                                error);
        }
        shadowDirs += (shadowDirs.empty() ? "" : ":") + shadow.string();
    }
    // The clsf type, as installed: then a clsf is text/x-clsf to the desktop, and its
    // program is the clsf stand-in.
    const auto mime = root / "data" / "mime";
    std::filesystem::create_directories(mime / "packages");
    std::filesystem::copy_file(PELLOWRIN_MIME_PACKAGE, mime / "packages" / "pellowrin.xml");
    std::string mimeFolder = mime.string();
    char* update[] = {const_cast<char*>("update-mime-database"), mimeFolder.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, update[0], nullptr, nullptr, update, environ) == 0)
        waitpid(child, nullptr, 0);
    setenv("XDG_DATA_DIRS", shadowDirs.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv(kOpenedRecordVariable, record.c_str(), 1);
    setenv(kBrowserVariable, (bin / "browser").c_str(), 1);
    return folder;
}

}  // namespace pellowrin::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string missing;
    for (int i = 1; i < argc; ++i) {
        constexpr std::string_view option = "--locale=";
        const std::string_view argument = argv[i];
        if (!argument.starts_with(option))
            continue;
        const std::string wanted(argument.substr(option.size()));
        setenv("LC_ALL", wanted.c_str(), 1);
        setenv("LANG", wanted.c_str(), 1);
        unsetenv("LANGUAGE");
        if (!std::setlocale(LC_ALL, ""))
            missing = wanted;
        std::setlocale(LC_ALL, "C");
    }
    testing::AddGlobalTestEnvironment(new LocaleOfTheRun(missing));
    std::string threadsError;
    if (!pellowrin::test::ApplyThreadSettingFromEnvironment(threadsError)) {
        std::cerr << threadsError << "\n";
        return 2;
    }

    // The chooser keeps its settings in memory, not in the user's.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    const std::string desktop = pellowrin::test::SetUpDesktopStandIns();
    if (desktop.empty())
        return 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    pellowrin::wx::UseEnvironmentLanguage();
    // A failed wx assertion is a failed test, not a dialog box nobody can answer.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        ADD_FAILURE_AT(file.utf8_str().data(), line)
            << "wx assertion " << cond.utf8_str().data() << " in " << func.utf8_str().data() << ": "
            << msg.utf8_str().data();
    });
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    std::error_code error;
    std::filesystem::remove_all(desktop, error);
    return result;
}
