// GoogleTest main for the window tests: wx is set up once, without a main loop, in the language
// of the environment as the program does; each test runs its window modally, as the program
// does. --locale=NAME sets the locale variables of the environment first, as a user's session
// would; when that locale is not installed the tests are skipped, or fail when
// PELLOWRIN_REQUIRE_LOCALES is set.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/wx/WxSupport.h"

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

}  // namespace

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

    // The chooser keeps its settings in memory, not in the user's.
    setenv("GSETTINGS_BACKEND", "memory", 0);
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
    return result;
}
