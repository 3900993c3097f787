#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Harness.h"

namespace pellowrin::test {
namespace {

std::string ReadExample() {
    std::ifstream in(std::string(PELLOWRIN_SOURCE_DIR) + "/examples/example.cls", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A Japanese workshop's locale and one with a decimal comma, by the names each C library knows.
#ifdef _WIN32
constexpr const char* kJapaneseAndDecimalComma[] = {"Japanese_Japan.932", "German_Germany.1252"};
#else
constexpr const char* kJapaneseAndDecimalComma[] = {"ja_JP.UTF-8", "de_DE.UTF-8"};
#endif

// Sets the whole process locale, as the window does when it takes the user's, for one scope.
class ProcessLocale {
  public:
    explicit ProcessLocale(const char* name) : m_ok(std::setlocale(LC_ALL, name) != nullptr) {}
    ~ProcessLocale() { std::setlocale(LC_ALL, "C"); }
    bool Ok() const { return m_ok; }

  private:
    bool m_ok;
};

// The window takes the user's locale, which may have a decimal comma; the NC text, the
// messages, the status line and the result fields must not change with it.
TEST(LocaleTest, ConversionIsTheSameInEveryLocale) {
    // The example, and arcs whose deviations are named line by line (off the plane, off the
    // radius), so that messages with numbers are part of the comparison too.
    const std::string clsf = ReadExample();
    ASSERT_FALSE(clsf.empty());
    const std::string arcs = Program(
        "RAPID\nGOTO/10.0,0.0,5.0\nFEDRAT/MMPM,250.5\nGOTO/10.0,0.0,0.0\n"
        "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/0.0,10.0025,0.2\n"
        "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/-10.0,0.0,0.0\n");
    ConvertOptions withLines;
    withLines.showMaxLines = true;

    const Conversion example = Convert(clsf);
    const Conversion lines = Convert(arcs, withLines);
    ASSERT_EQ(example.outcome, RunOutcome::Written);
    ASSERT_GT(lines.messages.size(), 1u) << "the arcs should name deviations";

    const bool required = std::getenv("PELLOWRIN_REQUIRE_LOCALES") != nullptr;
    for (const char* name : kJapaneseAndDecimalComma) {
        SCOPED_TRACE(name);
        const ProcessLocale locale(name);
        if (!locale.Ok()) {
            if (required)
                ADD_FAILURE() << "locale " << name << " missing: run tools/make-locales.sh";
            else
                std::printf("locale %s missing, skipped (tools/make-locales.sh makes it)\n", name);
            continue;
        }
        if (name == kJapaneseAndDecimalComma[1]) {
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", 1.5);
            ASSERT_STREQ(text, "1,5") << "the locale should write a decimal comma";
        }
        for (const auto& [run, expected] :
             {std::pair{Convert(clsf), example}, std::pair{Convert(arcs, withLines), lines}}) {
            EXPECT_EQ(run.outcome, expected.outcome);
            EXPECT_EQ(run.ncFile, expected.ncFile);
            EXPECT_EQ(run.messages, expected.messages);
            EXPECT_EQ(run.status, expected.status);
            EXPECT_EQ(run.fields, expected.fields);
        }
    }
}

}  // namespace
}  // namespace pellowrin::test
