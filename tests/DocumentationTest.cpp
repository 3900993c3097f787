// The README, the user guide and the manual page against the program they describe: the
// version, the headers of the four templates, the words, the warnings and the exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "cli/ExitStatus.h"
#include "cli/Hints.h"
#include "cli/Options.h"
#include "cli/Warnings.h"
#include "convert/Messages.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/Harness.h"
#include "tests/RunProgram.h"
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
    std::vector<std::string> converted(dlg.GetConverter().Settings().stmtWords.begin() + 1,
                                       dlg.GetConverter().Settings().stmtWords.begin() + 8);
    for (const char* option : {"LEFT,", "RIGHT,", "OFF"})
        converted.push_back("CUTCOM/" + std::string(option));
    const std::string man = Source("docs/man/pellowrin-convert.1.in");
    for (const Document& doc : Documents()) {
        SCOPED_TRACE(doc.name);
        for (const std::string& word : converted)
            EXPECT_NE(doc.text.find(doc.openCode + word), std::string::npos) << word;
        for (const std::string& word : dlg.GetConverter().Settings().skipWords) {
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

// The texts of convert/Messages.h, read from the source so that a text added there without a line
// in the guide fails here: every "inline constexpr const char* kName = "..." ...;".
std::vector<std::pair<std::string, std::string>> MessageTexts() {
    const std::string header = Source("convert/Messages.h");
    std::vector<std::pair<std::string, std::string>> texts;
    const std::string intro = "inline constexpr const char* ";
    for (std::size_t at = header.find(intro); at != std::string::npos;
         at = header.find(intro, at + 1)) {
        std::size_t cursor = at + intro.size();
        const std::size_t nameEnd = header.find_first_of(" [", cursor);
        const std::string name = header.substr(cursor, nameEnd - cursor);
        if (header[nameEnd] == '[')
            continue;  // the header templates, shown as NC text above
        const std::size_t end = header.find(';', nameEnd);
        std::string text;
        for (cursor = header.find('"', nameEnd); cursor < end; cursor = header.find('"', cursor)) {
            for (++cursor; header[cursor] != '"'; ++cursor) {
                if (header[cursor] == '\\') {
                    ++cursor;
                    text += header[cursor] == 'n' ? '\n' : header[cursor];
                } else {
                    text += header[cursor];
                }
            }
            ++cursor;
        }
        texts.emplace_back(name, text);
    }
    return texts;
}

// A message's format as a pattern of what the user reads: a line number where %d stands, a
// word or path where %s stands, without the closing line that every error shares.
std::string MessagePattern(std::string format) {
    if (format.ends_with(msg::kNoNcf) && format != msg::kNoNcf)
        format.erase(format.size() - std::string(msg::kNoNcf).size());
    while (!format.empty() && (format.front() == ' ' || format.front() == '\n'))
        format.erase(0, 1);
    std::string pattern;
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format.compare(at, 2, "%d") == 0) {
            pattern += "-?[0-9]+";
            ++at;
        } else if (format.compare(at, 2, "%s") == 0) {
            pattern += "[^<>]+?";
            ++at;
        } else if (std::string_view(".*+?()[]{}|^$\\/").find(format[at]) !=
                   std::string_view::npos) {
            pattern += std::string("\\") + format[at];
        } else {
            pattern += format[at];
        }
    }
    return pattern;
}

// The guide's section of messages holds each text of the program, each in a row of its own
// with what to do about it.
TEST(DocumentationTest, GuideListsEveryMessage) {
    const std::string guide = Source("docs/guide.html");
    const std::size_t start = guide.find("<h2 id=\"messages\">");
    ASSERT_NE(start, std::string::npos) << "no section of messages";
    const std::string section = guide.substr(start, guide.find("<h2", start + 1) - start);
    const std::vector<std::pair<std::string, std::string>> texts = MessageTexts();
    ASSERT_GT(texts.size(), 50u) << "convert/Messages.h was not read";
    for (const auto& [name, text] : texts) {
        // The progress count and the chooser's file types are no messages; the filter is
        // explained where the guide says how to choose a clsf.
        if (name == "kProgress" || name == "kAllFilesFilter")
            continue;
        SCOPED_TRACE(name + ": " + text);
        if (name.starts_with("kLabel")) {
            // The words in front of a line that "最大行表示" names.
            EXPECT_NE(section.find("<td class=\"msg\">" + text + " "), std::string::npos);
            continue;
        }
        const std::regex row("<td class=\"msg\">" + MessagePattern(text) + "</td><td>(?!</td>)");
        EXPECT_TRUE(std::regex_search(section, row));
    }
    EXPECT_NE(guide.find("<code>clsf(*.cls)</code>"), std::string::npos);
    EXPECT_NE(guide.find("「すべてのファイル(*.*)」"), std::string::npos);
}

// Every message that the README or the guide quotes with a line number is one the program
// can show: a text of convert/Messages.h with a number and words filled in.
TEST(DocumentationTest, QuotedMessagesAreThePrograms) {
    std::vector<std::regex> messages;
    for (const auto& [name, text] : MessageTexts())
        messages.emplace_back("^" + MessagePattern(text) + "$");
    struct Quoted {
        std::string document, open, close;
    };
    for (const Quoted& doc :
         {Quoted{"README.md", "\"", "\""}, Quoted{"docs/guide.html", "「", "」"}}) {
        // The README wraps its lines inside a quote: between two Japanese characters the
        // break stands for nothing, elsewhere for a blank. "N 行目" stands for any line.
        const std::string source = Source(doc.document);
        std::string text;
        for (std::size_t at = 0; at < source.size(); ++at) {
            if (source[at] != '\n') {
                text += source[at];
                continue;
            }
            std::size_t next = at + 1;
            while (next < source.size() && source[next] == ' ')
                ++next;
            const bool japanese = !text.empty() && (text.back() & 0x80) != 0 &&
                                  next < source.size() && (source[next] & 0x80) != 0;
            if (!japanese)
                text += ' ';
            at = next - 1;
        }
        const auto isMessage = [&](std::string quote) {
            if (quote.starts_with("N "))
                quote.replace(0, 1, "1");
            for (const std::regex& message : messages) {
                if (std::regex_search(quote, message))
                    return true;
            }
            return false;
        };
        int quoted = 0;
        for (std::size_t at = text.find(doc.open); at != std::string::npos;
             at = text.find(doc.open, at + 1)) {
            const std::size_t begin = at + doc.open.size();
            const std::size_t end = text.find(doc.close, begin);
            if (end == std::string::npos)
                break;
            const std::string quote = text.substr(begin, end - begin);
            at = end;
            if (quote.find("行目") == std::string::npos || quote.find("%d") != std::string::npos)
                continue;
            ++quoted;
            const bool known = isMessage(quote);
            EXPECT_TRUE(known) << doc.document << ": " << quote;
        }
        EXPECT_GT(quoted, 5) << doc.document;
    }
}

// The options that the README, the guide and the manual pages name are the program's, and each
// of them names every option.
TEST(DocumentationTest, NamesTheProgramsOptions) {
    std::set<std::string> options;
    const std::string help = cli::HelpText();
    const std::regex option("(?:^|[ ,])(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it) {
        options.insert((*it)[1]);
    }
    ASSERT_GT(options.size(), 6u) << help;
    for (const std::string name :
         {"README.md", "docs/guide.html", "docs/man/pellowrin-convert.1.in",
          "docs/man/ja/pellowrin-convert.1.in"}) {
        SCOPED_TRACE(name);
        const std::string text = PlainHyphens(Source(name));
        for (const std::string& known : options)
            EXPECT_TRUE(HasWord(text, known)) << known;
        const std::regex named("(^|[^-a-zA-Z0-9_])(--[a-z][a-z-]*[a-z])");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), named);
             it != std::sregex_iterator(); ++it) {
            const std::string word = (*it)[2];
            // Options of other programs that the documents show.
            if (word == "--tests" || word == "--install" || word == "--output-on-failure" ||
                word == "--from" || word == "--tool-radius" || word == "--canon" ||
                word == "--prefix" || word == "--build" || word == "--no-install-recommends")
                continue;
            EXPECT_EQ(options.count(word), 1u) << word << " is no option of pellowrin-convert";
        }
    }
}

// The Japanese manual pages say what the English ones say: the same version, options, warnings
// and exit statuses, with the Japanese texts of the statuses.
TEST(DocumentationTest, JapaneseManualPagesMatchTheEnglish) {
    for (const char* page : {"pellowrin-convert.1.in", "pellowrin.1.in"}) {
        SCOPED_TRACE(page);
        const std::string english = Source(std::string("docs/man/") + page);
        const std::string japanese = Source(std::string("docs/man/ja/") + page);
        ASSERT_FALSE(japanese.empty());
        EXPECT_EQ(english.substr(0, english.find('\n')), japanese.substr(0, japanese.find('\n')));
    }
    const std::string man = PlainHyphens(Source("docs/man/ja/pellowrin-convert.1.in"));
    for (const cli::ExitStatusInfo& status : cli::kExitStatuses) {
        EXPECT_NE(man.find(".B " + std::to_string(status.status) + "\n" + status.japanese + "\n"),
                  std::string::npos)
            << status.status;
    }
    for (const char* code :
         {cli::kWarnUnconvertedMotion, cli::kWarnNoEndOfPath, cli::kWarnNoMotion}) {
        EXPECT_NE(man.find(std::string(".B ") + code + "\n"), std::string::npos) << code;
    }
    for (const std::string_view word : cli::MotionWords())
        EXPECT_TRUE(HasWord(man, std::string(word))) << word;
}

// --help names the guide where it lies: beside the program in the build tree (and in the
// Windows folder, where no manual page is named).
TEST(DocumentationTest, HelpNamesTheGuideWhereItLies) {
    const test::ProgramResult help = test::RunProgram(PELLOWRIN_CONVERT_EXE, {"--help"});
    ASSERT_EQ(help.exitStatus, 0) << help.err;
    const std::string ending = test::Redirected(" を見てください。\n");
    ASSERT_TRUE(help.out.ends_with(ending)) << help.out;
    const std::size_t lineStart = help.out.rfind('\n', help.out.size() - ending.size()) + 1;
    std::string guide = help.out.substr(lineStart, help.out.size() - ending.size() - lineStart);
#if defined(_WIN32)
    EXPECT_EQ(help.out.find("man "), std::string::npos) << help.out;
#else
    const std::string man = "man pellowrin-convert と ";
    ASSERT_TRUE(guide.starts_with(man)) << guide;
    guide.erase(0, man.size());
#endif
    EXPECT_TRUE(test::ReadBytes(guide) == Source("docs/guide.html"))
        << guide << " is not the guide of this tree";
    std::error_code error;
    EXPECT_TRUE(std::filesystem::equivalent(test::PathOf(guide).parent_path(),
                                            test::PathOf(PELLOWRIN_CONVERT_EXE).parent_path(),
                                            error))
        << guide;
}

}  // namespace
}  // namespace pellowrin
