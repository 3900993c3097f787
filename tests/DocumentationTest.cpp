// The README, the user guide and the manual page against the program they describe: the
// version, the headers of the four templates, the words, the warnings and the exit statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "cli/ExitStatus.h"
#include "cli/Hints.h"
#include "cli/Warnings.h"
#include "platform/scripted/ScriptedHost.h"
#include "tests/Harness.h"
#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

std::string Source(const std::string& relative) {
    return test::ReadBytes(std::string(PELLOWRIN_SOURCE_DIR) + "/" + relative);
}

struct Document {
    std::string name;
    std::string text;
    std::string openBlock, closeBlock;  // around a block of NC or clsf text
    std::string openCode, closeCode;    // around a word
};

// True when the word stands in the text with no letter, digit or "_" next to it.
bool HasWord(const std::string& text, const std::string& word) {
    const auto isWordChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !isWordChar(text[at - 1])) &&
            (end == text.size() || !isWordChar(text[end])))
            return true;
    }
    return false;
}

// A manual page's text with its escaped hyphens "\-" as the hyphens they print.
std::string PlainHyphens(std::string text) {
    for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

std::vector<Document> Documents() {
    return {{"README.md", Source("README.md"), "```text\n", "```", "`", "`"},
            {"docs/guide.html", Source("docs/guide.html"), "<pre>", "</pre>", "<code>", "</code>"}};
}

// Every block of the document with the position where it starts.
std::vector<std::pair<std::size_t, std::string>> Blocks(const Document& doc) {
    std::vector<std::pair<std::size_t, std::string>> blocks;
    for (std::size_t at = doc.text.find(doc.openBlock); at != std::string::npos;
         at = doc.text.find(doc.openBlock, at + 1)) {
        const std::size_t start = at + doc.openBlock.size();
        const std::size_t end = doc.text.find(doc.closeBlock, start);
        if (end == std::string::npos)
            break;
        std::string block = doc.text.substr(start, end - start);
        if (!block.empty() && block.back() != '\n')
            block += '\n';
        blocks.emplace_back(at, block);
    }
    return blocks;
}

TEST(DocumentationTest, NamesTheProgramsVersion) {
    EXPECT_NE(Source("README.md").find("Pellowrin " PELLOWRIN_VERSION), std::string::npos);
    EXPECT_NE(Source("docs/guide.html").find("<h1>Pellowrin " PELLOWRIN_VERSION " ユーザーガイド"),
              std::string::npos);
    EXPECT_NE(Source("CHANGELOG.md").find("\n## " PELLOWRIN_VERSION "\n"), std::string::npos);
}

// Each header is shown as the NC text the template writes, below the statement that asks for it.
TEST(DocumentationTest, ShowsTheHeaderEachTemplateWrites) {
    const std::string footer = "M05\nM09\nM30\n%\n";
    for (const Document& doc : Documents()) {
        for (const char* usrseq :
             {"USRSEQ/1,123,800", "USRSEQ/2,123,800", "USRSEQ/3,123,800", "USRSEQ/4,123,3"}) {
            SCOPED_TRACE(doc.name + ": " + usrseq);
            const test::Conversion run =
                test::Convert("FROM/0.0,0.0,100.0\n" + std::string(usrseq) + "\n");
            ASSERT_EQ(run.outcome, RunOutcome::Written);
            ASSERT_TRUE(run.ncText.starts_with("%\n") && run.ncText.ends_with(footer));
            const std::string header = run.ncText.substr(2, run.ncText.size() - 2 - footer.size());
            bool shown = false;
            for (const auto& [at, block] : Blocks(doc)) {
                const std::size_t statement = doc.text.rfind("USRSEQ/", at);
                if (block == header && statement != std::string::npos &&
                    doc.text.compare(statement, std::string(usrseq).size(), usrseq) == 0) {
                    shown = true;
                }
            }
            EXPECT_TRUE(shown) << "no block\n" << header;
        }
    }
}

TEST(DocumentationTest, NamesTheWordsTheProgramKnows) {
    test::MemoryFiles files;
    ScriptedHost host;
    MyDlg dlg(host, files);
    dlg.OnInitDialog();
    std::vector<std::string> converted(dlg.m_stmtWords.begin() + 1, dlg.m_stmtWords.begin() + 8);
    for (const char* option : {"LEFT,", "RIGHT,", "OFF"})
        converted.push_back("CUTCOM/" + std::string(option));
    const std::string man = Source("docs/man/pellowrin-convert.1.in");
    for (const Document& doc : Documents()) {
        SCOPED_TRACE(doc.name);
        for (const std::string& word : converted)
            EXPECT_NE(doc.text.find(doc.openCode + word), std::string::npos) << word;
        for (const std::string& word : dlg.m_skipWords) {
            EXPECT_NE(doc.text.find(doc.openCode + word + doc.closeCode), std::string::npos)
                << word;
        }
        for (const std::string_view word : cli::MotionWords()) {
            const std::string code = doc.openCode + std::string(word) + doc.closeCode;
            EXPECT_NE(doc.text.find(code), std::string::npos) << word;
        }
        for (const char* code : {cli::kWarnUnconvertedMotion, cli::kWarnNoEndOfPath,
                                 cli::kWarnNoMotion, cli::kWarnRadiusMismatch, cli::kWarnChords}) {
            EXPECT_NE(doc.text.find(doc.openCode + code + doc.closeCode), std::string::npos)
                << code;
        }
    }
    for (const std::string_view word : cli::MotionWords()) {
        EXPECT_TRUE(HasWord(man, std::string(word))) << "manual page: " << word;
    }
}

// The command line's hint about the start statements sends the user to this section.
TEST(DocumentationTest, HintNamesASectionOfTheReadme) {
    EXPECT_NE(Source("README.md").find("\n## " + std::string(cli::kStartStatementsSection) + "\n"),
              std::string::npos);
}

TEST(DocumentationTest, ExitStatusesAreTheProgramsOwn) {
    const std::string readme = Source("README.md");
    const std::string guide = Source("docs/guide.html");
    const std::string man = PlainHyphens(Source("docs/man/pellowrin-convert.1.in"));
    for (const cli::ExitStatusInfo& status : cli::kExitStatuses) {
        const std::string number = std::to_string(status.status);
        SCOPED_TRACE(number);
        EXPECT_NE(readme.find("| " + number + " | " + status.english + " |"), std::string::npos);
        EXPECT_NE(guide.find("<tr><td>" + number + "</td><td>" + status.japanese +
                             "</td><td class=\"en\">" + status.english + "</td></tr>"),
                  std::string::npos);
        EXPECT_NE(man.find(".B " + number + "\n" + status.english + "\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace pellowrin
