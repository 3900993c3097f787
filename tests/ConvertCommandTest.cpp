/*
 * Runs the built pellowrin-convert on clsf files in a temporary folder and checks its exit status,
 * standard output, standard error and the files it leaves. A test writes its input, then starts
 * the driver through Run for plain text or RunJson for one JSON object, which the small JsonReader
 * turns into a Json tree to compare. JsonLines does the same for calls with several files, one
 * object a line. Runs within one test share the folder, so an NC file left by an earlier run makes
 * a later one ask, decline or need --overwrite. One test calls cli::WriteJson directly instead of
 * starting the program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Report.h"
#include "platform/TextEncoding.h"
#include "tests/Harness.h"
#include "tests/RealCorpus.h"
#include "tests/RunProgram.h"
#include "tests/TempFolder.h"
#include "tests/WideText.h"

namespace pellowrin {
namespace {

using test::Exists;
using test::MakeFolder;
using test::Native;
using test::ReadBytes;
using test::Redirected;
using test::RunProgram;
using test::TempFolder;
using test::WriteBytes;

// Just enough JSON to read the driver's answer: objects, arrays, strings, whole numbers, true,
// false and null. Parsing fails on
// anything else, on bad escapes and on raw control characters, so the test checks the syntax too.
struct Json {
    // ReadValue does not set the kind for a string and relies on this default, so it must be given
    // a fresh Json.
    enum class Kind { String, Array, Object, Number, Bool, Null } kind = Kind::String;
    // Holds a decoded string, the digits of a number as written, or the word true or false. It
    // stays empty for null, arrays and objects, so a test can compare any scalar with a string.
    std::string text;
    std::vector<Json> items;
    // Sorted by key, so the order of the text is lost here; keys keeps it. If a key came twice,
    // the later value would win here while keys would list it twice.
    std::map<std::string, Json> members;
    std::vector<std::string> keys;  // in their order

    // Throws std::out_of_range for a key that is not there, so a misspelt or missing key fails the
    // test instead of reading as an empty value. For a key that may rightly be absent, ask
    // members.count first.
    const Json& operator[](const std::string& key) const { return members.at(key); }
    // Takes the text of each item without looking at its kind, so a null or a nested array would
    // come out as "".
    std::vector<std::string> Strings() const {
        std::vector<std::string> out;
        for (const Json& item : items)
            out.push_back(item.text);
        return out;
    }
};

// A recursive-descent reader that goes over the text once. The functions share m_pos and, on
// success, leave it just past what they read. After a false return the position and the
// half-filled value are of no further use.
class JsonReader {
  public:
    // Keeps a reference to the text. A temporary string will do only if ReadDocument is called in
    // the same full expression, as the callers here do.
    explicit JsonReader(const std::string& text) : m_text(text) {}

    // The text must be one value and nothing more: blanks or a line end may follow, but a second
    // object or stray output after the first makes it fail.
    bool ReadDocument(Json& value) {
        if (!ReadValue(value))
            return false;
        SkipBlanks();
        return m_pos == m_text.size();
    }

  private:
    void SkipBlanks() {
        while (m_pos < m_text.size() &&
               std::string(" \t\r\n").find(m_text[m_pos]) != std::string::npos) {
            ++m_pos;
        }
    }
    // Skips blanks even when the character is not there, but passes the character itself only on a
    // match. A failed Take therefore loses nothing, and callers can use it to ask what comes next.
    bool Take(char c) {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool ReadValue(Json& value) {
        SkipBlanks();
        // The lines below index m_text[m_pos] directly, so the end has to be ruled out first. This
        // is also how an empty output fails.
        if (m_pos >= m_text.size())
            return false;
        if (m_text[m_pos] == '"')
            return ReadString(value.text);
        // compare takes at most the characters that are left, so a text cut short, such as "nul",
        // is unequal rather than out of range.
        if (m_text.compare(m_pos, 4, "null") == 0) {
            value.kind = Json::Kind::Null;
            m_pos += 4;
            return true;
        }
        for (const char* word : {"true", "false"}) {
            const std::size_t length = std::string(word).size();
            if (m_text.compare(m_pos, length, word) == 0) {
                value.kind = Json::Kind::Bool;
                // Kept as the word, so that tests can write EXPECT_EQ(text, "true").
                value.text = word;
                m_pos += length;
                return true;
            }
        }
        // The first character is taken unconditionally, as it may be the minus sign, then digits
        // follow. A lone "-" fails here. For "1.5" the reading stops after 1, and the caller fails
        // on the point.
        if (m_text[m_pos] == '-' || (m_text[m_pos] >= '0' && m_text[m_pos] <= '9')) {
            value.kind = Json::Kind::Number;
            do {
                value.text += m_text[m_pos++];
            } while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9');
            return value.text != "-";
        }
        if (Take('[')) {
            value.kind = Json::Kind::Array;
            // The empty array needs its own test because the loop below demands a value after the
            // bracket and after every comma. That is also why "[1,]" fails: ReadValue meets the
            // closing bracket and returns false.
            if (Take(']'))
                return true;
            do {
                // The element is made first and filled in place, which gives ReadValue the fresh
                // Json it needs.
                value.items.emplace_back();
                if (!ReadValue(value.items.back()))
                    return false;
            } while (Take(','));
            return Take(']');
        }
        if (Take('{')) {
            value.kind = Json::Kind::Object;
            if (Take('}'))
                return true;
            do {
                std::string key;
                // ReadString expects the quote at the current position and, unlike Take, skips no
                // blanks itself.
                SkipBlanks();
                if (!ReadString(key) || !Take(':'))
                    return false;
                Json member;
                if (!ReadValue(member))
                    return false;
                // The key is recorded only after its value was read, so keys and members grow
                // together.
                value.keys.push_back(key);
                value.members[key] = member;
            } while (Take(','));
            return Take('}');
        }
        return false;
    }
    // Appends the decoded bytes to out, so out must come in empty. Bytes from 0x80 up are copied
    // without a check of their encoding; RunJson checks the whole output with IsValidUtf8 instead.
    bool ReadString(std::string& out) {
        // An object key can be asked for at the very end of the text. There the index yields the
        // null character that std::string guarantees at its size, which is no quote, so the
        // reading fails cleanly.
        if (m_text[m_pos++] != '"')
            return false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            // Without the cast, the bytes of Japanese text would be negative where char is signed,
            // compare as less than 0x20 and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char e = m_text[m_pos++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    // Four digits must follow the u, so an escape cut off by the end of the text
                    // fails.
                    if (m_pos + 4 > m_text.size())
                        return false;
                    const unsigned long code = std::stoul(m_text.substr(m_pos, 4), nullptr, 16);
                    m_pos += 4;
                    if (code >= 0x80)
                        return false;  // the driver escapes only control characters
                    // Below 0x80 a code point is a single UTF-8 byte, so the cast is the whole
                    // encoding: the digits 0001 become the byte 1.
                    out += static_cast<char>(code);
                    break;
                }
                // An escape that is not in the list makes the whole document invalid instead of
                // being passed through.
                default:
                    return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
};

using CommandResult = test::ProgramResult;
using Arguments = std::vector<std::string>;

// The words of a command line that has no quoting.
Arguments Words(const std::string& line) {
    Arguments words;
    std::size_t start = 0;
    while (start < line.size()) {
        // Without a further blank, find gives npos, and min turns that into the end of the line,
        // so the last word needs no case of its own.
        const std::size_t end = std::min(line.find(' ', start), line.size());
        // An empty stretch between two blanks, or before a leading one, is no word. Tests use this
        // when they put an empty option string before " part.cls": the result is one word, not an
        // empty argument and a word.
        if (end > start)
            words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The built pellowrin-convert, started in a temporary folder that holds the clsf files.
class ConvertCommandTest : public ::testing::Test {
  protected:
    // googletest skips the test body after a fatal failure in SetUp, so no test runs the driver
    // without its folder.
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    // Started directly, without a shell, so that no quoting rule of one system is in the way.
    CommandResult Run(const Arguments& arguments) {
        // The folder is also the driver's working folder, which is why the tests can pass bare
        // names such as part.cls.
        return RunProgram(PELLOWRIN_CONVERT_EXE, arguments, folder.Path());
    }
    // Splits at every blank. A name with a blank in it has to go through the overload that takes
    // Arguments.
    CommandResult Run(const std::string& arguments) { return Run(Words(arguments)); }

    // Runs the driver on one clsf and checks what holds for every JSON run: the given exit status,
    // valid UTF-8, nothing on standard error, and one well-formed object as the entire output. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // failure the Json may be incomplete, and reading a missing key from it throws.
    Json RunJson(const std::string& arguments, int expectedExit) {
        const CommandResult result = Run("--json " + arguments);
        EXPECT_EQ(result.exitStatus, expectedExit) << result.err;
        EXPECT_TRUE(IsValidUtf8(result.out));
        EXPECT_EQ(result.err, "");
        Json json;
        EXPECT_TRUE(JsonReader(result.out).ReadDocument(json)) << result.out;
        return json;
    }

    // The driver writes to _ncf beside the clsf and makes that folder only with --mkdir. Tests
    // that expect an NC file without that option must call this first.
    void MakeNcfFolder() { ASSERT_TRUE(MakeFolder(folder / "_ncf")); }

    // googletest makes a new fixture object for each test, so no files pass from one test to
    // another.
    TempFolder folder;
};

// What a clsf without motion becomes, the empty clsf included. It is compared byte for byte, so
// the CR LF line ends count.
constexpr const char* kEmptyProgram = "%\r\nM05\r\nM09\r\nM30\r\n%\r\n";
// Only ignored and unrecognised lines; one word in Shift JIS, one with a control character.
const std::string kUnusedOnly =
    "TOOL PATH/DRILL\r\nTLDATA/MILL,10\nSPINDL/ON\n\x8A\xBF\x8E\x9A,1\nCOOLNT,FLOOD\n\tTAB\"Q\\\n"
    "SPINDL/OFF\nEND-OF-PATH\n";

// The order matters: it is compared with the keys of stats as they appear in the output. The plain
// text output lists the same fifteen figures in the same order.
const std::vector<std::string> kStatKeys = {"min_x",
                                            "min_y",
                                            "min_z",
                                            "max_x",
                                            "max_y",
                                            "max_z",
                                            "time",
                                            "rapid_distance",
                                            "cutting_distance",
                                            "arc_count",
                                            "off_plane_count",
                                            "line_conversion_count",
                                            "max_r_difference",
                                            "max_off_plane",
                                            "max_center_move"};

TEST_F(ConvertCommandTest, UnusedOnlyClsfIsWrittenAndListsItsWords) {
    MakeNcfFolder();
    // The input also mixes CR LF with LF, and has words that end at a comma as well as at a slash.
    WriteBytes(folder / "part.cls", kUnusedOnly);
    const Json json = RunJson("part.cls", 0);
    // A written run has neither "line" nor "hint", so comparing the entire key list also shows
    // that they are absent.
    EXPECT_EQ(json.keys, (std::vector<std::string>{"clsf", "outcome", "messages", "status", "stats",
                                                   "unused", "ncf", "warnings"}));
    EXPECT_EQ(json["clsf"].text, "part.cls");
    EXPECT_EQ(json["outcome"].text, "written");
    EXPECT_EQ(json["messages"].Strings(), std::vector<std::string>{"ncf を作成しました。"});
    // Each word is followed by a comma, the last one too. SPINDL occurs twice in the clsf and is
    // listed once; TOOL PATH, TLDATA and END-OF-PATH are ignored and not listed. The Shift JIS
    // bytes come out as UTF-8.
    EXPECT_EQ(json["status"].text, "SPINDL,漢字,COOLNT,\tTAB\"Q\\,");
    EXPECT_EQ(json["unused"].Strings(),
              (std::vector<std::string>{"SPINDL", "漢字", "COOLNT", "\tTAB\"Q\\"}));
    EXPECT_EQ(json["ncf"].text, folder / "_ncf/part.ncf");
    EXPECT_EQ(json["stats"].keys, kStatKeys);
    // The figures themselves are not checked here, only that each one has a value; a run that
    // stops leaves them empty.
    for (const std::string& key : kStatKeys)
        EXPECT_NE(json["stats"][key].text, "") << key;
    EXPECT_EQ(ReadBytes(folder / "_ncf/part.ncf"), kEmptyProgram);
}

TEST_F(ConvertCommandTest, ErrorRunStopsWithTheLineAndEmptyStatistics) {
    MakeNcfFolder();
    WriteBytes(folder / "bad.cls", "SPINDL/ON\n/X\n");
    const Json json = RunJson("bad.cls", 1);
    EXPECT_EQ(json["outcome"].text, "error");
    // The kind is checked as well as the text, because the string "2" would have the same text as
    // the number 2.
    EXPECT_EQ(json["line"].kind, Json::Kind::Number);
    EXPECT_EQ(json["line"].text, "2");
    EXPECT_EQ(json["messages"].Strings(),
              std::vector<std::string>{"2 行目の先頭が / です。\nncf は作成しません。"});
    EXPECT_EQ(json["status"].text, " 2行 先頭 /");
    // The keys are there on an error too, with empty strings as values, so a reader of the JSON
    // finds the same members on either outcome.
    for (const std::string& key : kStatKeys)
        EXPECT_EQ(json["stats"][key].text, "") << key;
    EXPECT_FALSE(Exists(folder / "_ncf/bad.ncf"));
}

TEST_F(ConvertCommandTest, MissingClsfIsARunError) {
    const Json json = RunJson("nothing.cls", 1);
    EXPECT_EQ(json["outcome"].text, "error");
    EXPECT_EQ(json["status"].text, "clsf 開くエラー");
    // No line was read, so the key is there with null rather than a made-up number such as 0.
    EXPECT_EQ(json["line"].kind, Json::Kind::Null);
    ASSERT_EQ(json["messages"].items.size(), 1u);
    // Just the file name is looked for, which leaves the rest of the message free.
    EXPECT_NE(json["messages"].items[0].text.find("nothing.cls"), std::string::npos);
}

// The line key is the line that stopped the run, whatever words its status line uses.
TEST(ConvertReportTest, LineIsTheErrorsLineWhateverTheStatusSays) {
    // Pairs a status text with an error line that may disagree with it. The first case has a line
    // but no number in its status; the third has "2行" in its status but no error line, and must
    // give null. The last line number is above 2147483647, so it would not survive a signed 32-bit
    // integer.
    struct Case {
        std::string status;
        LineNumber errorLine;
        Json::Kind kind;
        std::string line;
    };
    const Case cases[] = {
        {"数値エラー", 7, Json::Kind::Number, "7"},
        {"12行目 FEDRAT/ 数値エラー", 12, Json::Kind::Number, "12"},
        {" 2行 先頭 /", 0, Json::Kind::Null, ""},
        {" 3000000000行 ncf サイズエラー", 3'000'000'000, Json::Kind::Number, "3000000000"},
    };
    for (const Case& c : cases) {
        RunResult run;
        run.outcome = RunOutcome::Error;
        // Kind and text are the same in every case, so a difference in the output can come only
        // from the line and the status.
        run.error = {RunErrorKind::Number, c.errorLine, "FEDRAT/"};
        run.status = c.status;
        const std::vector<cli::Warning> warnings;
        const std::optional<cli::PlotReport> plot;
        const std::string clsf = "part.cls", comma = ",", none;
        std::ostringstream out;
        cli::WriteJson(
            out, {clsf, cli::Outcome::Error, run, run.status, comma, warnings, none, plot, none});
        Json json;
        ASSERT_TRUE(JsonReader(out.str()).ReadDocument(json)) << out.str();
        EXPECT_EQ(json["line"].kind, c.kind) << c.status;
        EXPECT_EQ(json["line"].text, c.line) << c.status;
        EXPECT_EQ(json["status"].text, c.status);
    }
}

TEST_F(ConvertCommandTest, ExistingNcFileIsDeclinedWithoutOverwrite) {
    MakeNcfFolder();
    // An empty clsf is a valid input that gives kEmptyProgram, so the refusal comes from the file
    // already there and not from the text.
    WriteBytes(folder / "part.cls", "");
    WriteBytes(folder / "_ncf/part.ncf", "old");
    const Json json = RunJson("part.cls", 3);
    EXPECT_EQ(json["outcome"].text, "declined");
    EXPECT_EQ(
        json["messages"].Strings(),
        (std::vector<std::string>{"ncf が既に有ります。上書きしましか？", "ncf は作成しません。"}));
    EXPECT_EQ(json["status"].text, "ncf 既存");
    // Exit status 3 alone would not show that the file was left alone, so its content is compared
    // too.
    EXPECT_EQ(ReadBytes(folder / "_ncf/part.ncf"), "old");
    // The statistics are shown whatever the file's fate.
    EXPECT_NE(json["stats"]["arc_count"].text, "");
}

TEST_F(ConvertCommandTest, OverwriteReplacesAnExistingNcFile) {
    MakeNcfFolder();
    WriteBytes(folder / "part.cls", "");
    WriteBytes(folder / "_ncf/part.ncf", "old");
    const Json json = RunJson("--overwrite part.cls", 0);
    EXPECT_EQ(json["outcome"].text, "written");
    // The content must equal the whole new program, so nothing of the old file may remain, before
    // or after it.
    EXPECT_EQ(ReadBytes(folder / "_ncf/part.ncf"), kEmptyProgram);
}

TEST_F(ConvertCommandTest, MissingNcfFolderIsAFileError) {
    WriteBytes(folder / "part.cls", "");
    const Json json = RunJson("part.cls", 2);
    EXPECT_EQ(json["outcome"].text, "file_error");
    EXPECT_EQ(json["status"].text, "ncf 保存エラー");
    ASSERT_EQ(json["messages"].items.size(), 1u);
    const std::string& message = json["messages"].items[0].text;
    EXPECT_NE(message.find("part.ncf"), std::string::npos);
    // Only the end of the message is fixed, and the file name somewhere before it. The words
    // between them are left open.
    EXPECT_EQ(message.substr(message.size() - std::string("\nncf は作成しません。").size()),
              "\nncf は作成しません。");
    // The failed run must not make the folder by itself; that is left to --mkdir.
    EXPECT_FALSE(Exists(folder / "_ncf"));
}

// An arc whose end point is 0.002 off its circle: a new largest R difference at line 8.
TEST_F(ConvertCommandTest, ShowMaxLinesTicksTheCheckBox) {
    MakeNcfFolder();
    // The circle has radius 10 around the origin, and the end point (0, 10.002) lies 10.002 from
    // it, hence the 0.002. The last GOTO/ is the eighth line of this text.
    WriteBytes(folder / "arc.cls",
               "FROM/0.0,0.0,0.0\nUSRSEQ/2,1,1000\nRAPID\nGOTO/0.0,0.0,0.0\n"
               "FEDRAT/MMPM,100.0\nGOTO/10.0,0.0,0.0\nCIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\n"
               "GOTO/0.0,10.002,0.0\n");
    EXPECT_EQ(RunJson("arc.cls", 0)["messages"].Strings(),
              std::vector<std::string>{"ncf を作成しました。"});
    // The first run has written arc.ncf, so this one needs --overwrite, and its messages gain the
    // question. The line of the largest difference comes before both.
    EXPECT_EQ(RunJson("--show-max-lines --overwrite arc.cls", 0)["messages"].Strings(),
              (std::vector<std::string>{"最大Ｒ差 8 行目", "ncf が既に有ります。上書きしましか？",
                                        "ncf を作成しました。"}));
}

TEST_F(ConvertCommandTest, PlainOutputShowsMessagesAndTheFieldsInReadingOrder) {
    MakeNcfFolder();
    // The last line is not END-OF-PATH and nothing moves the tool, so both warnings appear, in
    // this order. Neither of them changes the exit status 0.
    WriteBytes(folder / "part.cls", "SPINDL/ON\nOFF\n");
    const CommandResult result = Run("part.cls");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err,
              Redirected("ncf を作成しました。\n"
                         "警告: clsf の最後の行が END-OF-PATH ではありません。clsf が途中で切れて"
                         "いるか、まだ書き込み中かもしれません。 [no_end_of_path]\n"
                         "警告: NC プログラムに工具の移動が一つも有りません。 [no_motion]\n"));
    // The figures in the order of kStatKeys, under the labels of the plain output.
    const std::vector<std::string> labels = {
        "最小Ｘ：",   "最小Ｙ：",     "最小Ｚ：",   "最大Ｘ：",         "最大Ｙ：",
        "最大Ｚ：",   "時間：",       "早送距離：", "切削距離：",       "円弧数：",
        "平面外数：", "直線変換数：", "最大Ｒ差：", "最大平面外距離：", "最大中心移動："};
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Expected plain text goes through Redirected before it is compared, the line end included;
    // JSON output is compared as it is.
    const std::string lineEnd = Redirected("\n");
    while (start < result.out.size()) {
        const std::size_t end = result.out.find(lineEnd, start);
        ASSERT_NE(end, std::string::npos) << "the last line ends with a line end";
        lines.push_back(result.out.substr(start, end - start));
        start = end + lineEnd.size();
    }
    // Fifteen figures and one line of unused words.
    ASSERT_EQ(lines.size(), labels.size() + 1);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string label = Redirected(labels[i] + " ");
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with the label. The next check then demands that something follows it.
        EXPECT_EQ(lines[i].rfind(label, 0), 0u) << lines[i];
        EXPECT_GT(lines[i].size(), label.size()) << lines[i];
    }
    EXPECT_EQ(lines.back(), Redirected("未使用コマンド： SPINDL,OFF,"));
}

TEST_F(ConvertCommandTest, PlainOutputOfAnErrorRunHasNoFields) {
    WriteBytes(folder / "bad.cls", ",1\n");
    const CommandResult result = Run("bad.cls");
    EXPECT_EQ(result.exitStatus, 1);
    // An error run prints its message on standard error and leaves standard output empty, so there
    // are no labels without values.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, Redirected("1 行目の先頭が , です。\nncf は作成しません。\n"));
}

// Japanese folder and file names (and a space) reach the program and its files unchanged, in
// whatever locale it runs: given relative to its working folder and given in full.
TEST_F(ConvertCommandTest, JapaneseNamesAreConvertedToTheSameBytes) {
    // The expected bytes come from converting the same text inside the test process, so this
    // compares the program with the converter it is built on. The non-empty checks keep two empty
    // strings from passing as equal.
    const std::string example = ReadBytes(PELLOWRIN_SOURCE_DIR "/examples/example.cls");
    ASSERT_FALSE(example.empty());
    const std::string expected = test::Convert(example).ncFile;
    ASSERT_FALSE(expected.empty());
    const struct {
        std::string folderName;
        std::string clsfName;
    } cases[] = {
        {"加工", "部品"},
        {"加工 データ", "部品 ①"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderName + "/" + c.clsfName);
        ASSERT_TRUE(MakeFolder(folder / c.folderName));
        ASSERT_TRUE(MakeFolder(folder / (c.folderName + "/_ncf")));
        const std::string relative = Native(c.folderName + "/" + c.clsfName + ".cls");
        const std::string ncf = folder / (c.folderName + "/_ncf/" + c.clsfName + ".ncf");
        WriteBytes(folder / relative, example);

        // Passed as a list, because Words would split the second case's names at their blanks.
        const CommandResult json = Run(Arguments{"--json", relative});
        EXPECT_EQ(json.exitStatus, 0) << json.err;
        EXPECT_NE(json.out.find("\"outcome\":\"written\""), std::string::npos) << json.out;
        EXPECT_EQ(ReadBytes(ncf), expected);

        // The same clsf again by its full path. It finds the NC file of the first run, hence
        // --overwrite.
        const CommandResult full = Run(Arguments{"--overwrite", folder / relative});
        EXPECT_EQ(full.exitStatus, 0) << full.err;
        // Only the beginning is compared, so other lines may follow the message.
        EXPECT_EQ(full.err.rfind(Redirected("ncf を作成しました。\n"), 0), 0u) << full.err;
        EXPECT_EQ(ReadBytes(ncf), expected);
    }
}

TEST_F(ConvertCommandTest, HelpVersionAndWrongUsage) {
    // No part.cls has been written at this point, so the third case shows that -h is obeyed
    // without the clsf being needed.
    for (const std::string arguments : {"--help", "-h", "part.cls -h", "--json --help"}) {
        SCOPED_TRACE(arguments);
        const CommandResult help = Run(arguments);
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.out.rfind(Redirected("使い方: pellowrin-convert [オプション] CLSF...\n"), 0),
                  0u);
#if defined(_WIN32)
        // Windows has no manual pages: the help names the guide beside the program alone.
        EXPECT_EQ(help.out.find("man "), std::string::npos);
        EXPECT_NE(help.out.find(Redirected("\\guide.html を見てください。\n")), std::string::npos);
#else
        EXPECT_NE(help.out.find("man pellowrin-convert"), std::string::npos);
#endif
        // What the threads and the files in flight are, each on its line.
        EXPECT_NE(help.out.find(Redirected("\n      --threads N       プロセス全体で同時に動かす")),
                  std::string::npos)
            << help.out;
        EXPECT_NE(help.out.find(Redirected("\n  -j, --jobs N          同時に変換するファイルの数"
                                           "（既定: --threads の数まで）")),
                  std::string::npos)
            << help.out;
        EXPECT_EQ(help.err, "");
    }
    for (const std::string arguments : {"--version", "-V"}) {
        const CommandResult version = Run(arguments);
        EXPECT_EQ(version.exitStatus, 0);
        EXPECT_EQ(version.out, Redirected("pellowrin-convert (Pellowrin) " PELLOWRIN_VERSION "\n"));
        EXPECT_EQ(version.err, "");
    }

    // A clsf that would convert, to show that a usage error converts nothing.
    MakeNcfFolder();
    // Both the clsf and its _ncf folder are in place, so a missing part.ncf below can only mean
    // that the driver stopped at its arguments.
    WriteBytes(folder / "part.cls", "");
    struct Case {
        const char* arguments;
        const char* line;
    };
    // Values are tried on both sides of the range 1 to 4096, glued on with "=" and as a word of
    // their own, and also missing, empty or with trailing letters. A bad value of --jobs is
    // reported under the short name -j. In the last case the first --threads is valid and the
    // second is still checked.
    const Case cases[] = {
        {"", "CLSF が指定されていません"},
        {"--json --", "CLSF が指定されていません"},
        {"--frobnicate part.cls", "不明なオプションです: --frobnicate"},
        {"--frobnicate=1 part.cls", "不明なオプションです: --frobnicate"},
        {"-x part.cls", "不明なオプションです: -x"},
        {"--json=yes part.cls", "オプション --json は値を取りません"},
        {"part.cls -j", "オプション -j には値 N が必要です"},
        {"part.cls --jobs", "オプション --jobs には値 N が必要です"},
        {"-j 0 part.cls", "-j の値は 1 以上 4096 以下の整数にしてください: 0"},
        {"--jobs=2x part.cls", "-j の値は 1 以上 4096 以下の整数にしてください: 2x"},
        {"-j -1 part.cls", "-j の値は 1 以上 4096 以下の整数にしてください: -1"},
        {"-j 4097 part.cls", "-j の値は 1 以上 4096 以下の整数にしてください: 4097"},
        {"-j 10000 part.cls", "-j の値は 1 以上 4096 以下の整数にしてください: 10000"},
        {"part.cls --threads", "オプション --threads には値 N が必要です"},
        {"--threads 0 part.cls", "--threads の値は 1 以上 4096 以下の整数にしてください: 0"},
        {"--threads=4x part.cls", "--threads の値は 1 以上 4096 以下の整数にしてください: 4x"},
        {"--threads -2 part.cls", "--threads の値は 1 以上 4096 以下の整数にしてください: -2"},
        {"--threads 4097 part.cls", "--threads の値は 1 以上 4096 以下の整数にしてください: 4097"},
        {"--threads= part.cls", "--threads の値は 1 以上 4096 以下の整数にしてください: "},
        {"--threads=2 --threads 0 part.cls",
         "--threads の値は 1 以上 4096 以下の整数にしてください: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandResult wrong = Run(c.arguments);
        // Wrong usage has a status well apart from 1 to 5, which the tests see for runs that got
        // as far as a clsf.
        EXPECT_EQ(wrong.exitStatus, 64);
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(wrong.err, Redirected("pellowrin-convert: " + std::string(c.line) +
                                        "\n詳しくは --help を見てください。\n"));
        EXPECT_FALSE(Exists(folder / "_ncf/part.ncf"));
    }
}

// A short program that moves the tool, ended as the CAM system ends a clsf.
std::string Whole(const std::string& body = "GOTO/10.0,0.0,5.0\n") {
    return test::Program("RAPID\nGOTO/0.0,0.0,5.0\nFEDRAT/MMPM,100.0\n" + body) + "END-OF-PATH\n";
}

// Reads the output of a --json call with several files: one object on each line, in the order
// printed. It does not look at the exit status or at standard error, which the calling test checks
// if it needs to.
std::vector<Json> JsonLines(const CommandResult& result) {
    std::vector<Json> lines;
    std::size_t start = 0;
    while (start < result.out.size()) {
        const std::size_t end = result.out.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "every object ends its line";
        lines.emplace_back();
        EXPECT_TRUE(JsonReader(result.out.substr(start, end - start)).ReadDocument(lines.back()))
            << result.out.substr(start, end - start);
        // Without the test for npos, end + 1 would wrap round to 0 and the loop would start over
        // for ever on a last line without a line end.
        start = end == std::string::npos ? result.out.size() : end + 1;
    }
    return lines;
}

// Gives the codes in the order of the output, duplicates included, so comparing the result with a
// list checks the number of warnings too. On the way it checks that each warning has a text.
std::vector<std::string> WarningCodes(const Json& json) {
    std::vector<std::string> codes;
    for (const Json& warning : json["warnings"].items) {
        codes.push_back(warning["code"].text);
        EXPECT_NE(warning["text"].text, "") << warning["code"].text;
    }
    return codes;
}

#if !defined(_WIN32)
// A Linux name that is not UTF-8 (here Latin-1 and Shift JIS bytes) is carried as its bytes in
// hex beside a readable form that no file of another name matches; a UTF-8 name as it is.
TEST_F(ConvertCommandTest, JsonCarriesANameThatIsNotUtf8AsItsBytes) {
    MakeNcfFolder();
    struct Case {
        std::string name;
        std::string readable;  // what "clsf" holds
        std::string bytes;     // what "clsf_bytes" holds, "" for no such member
    };
    // Each byte that fits no UTF-8 character becomes one U+FFFD, the bytes EF BF BD: two of them
    // for the second name. In the third name the valid character E9 83 A8 stays and only C3 is
    // replaced. The hex covers the whole name, so 62 61 64 c3 is "bad" and the odd byte. The last
    // name is valid and gets no hex member.
    const Case cases[] = {
        {"bad\xC3.cls", "bad\xEF\xBF\xBD.cls", "626164c32e636c73"},
        {"\x95\x94.cls", "\xEF\xBF\xBD\xEF\xBF\xBD.cls", "95942e636c73"},
        {"\xE9\x83\xA8\xC3.cls", "\xE9\x83\xA8\xEF\xBF\xBD.cls", "e983a8c32e636c73"},
        {"部品.cls", "部品.cls", ""},
    };
    for (const Case& c : cases) {
        // The trace shows the hex because the name itself may not be printable.
        SCOPED_TRACE(c.bytes);
        WriteBytes(folder / c.name, Whole());
        const Json json = RunJson(c.name, 0);
        EXPECT_EQ(json["outcome"].text, "written");
        EXPECT_EQ(json["clsf"].text, c.readable);
        // Drops the three letters cls and keeps the point before them.
        const std::string ncName = c.name.substr(0, c.name.size() - 3) + "ncf";
        EXPECT_EQ(json["ncf"].text.find(folder / "_ncf/"), 0u);
        // The members for the bytes must be absent, not merely empty, when the name is valid
        // UTF-8; count is used because operator[] would throw.
        if (c.bytes.empty()) {
            EXPECT_EQ(json.members.count("clsf_bytes"), 0u);
            EXPECT_EQ(json.members.count("ncf_bytes"), 0u);
            EXPECT_EQ(json["ncf"].text, folder / ("_ncf/" + ncName));
            continue;
        }
        EXPECT_EQ(json.keys[1], "clsf_bytes");
        EXPECT_EQ(json["clsf_bytes"].text, c.bytes);
        // The hex of the NC path names the very file that was written.
        std::string ncPath;
        const std::string& hex = json["ncf_bytes"].text;
        // Two digits make one byte: "c3" is read as 195 and becomes the byte C3. The condition i +
        // 1 < size leaves out half a pair.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            ncPath += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        EXPECT_EQ(ncPath, folder / ("_ncf/" + ncName));
        EXPECT_EQ(ReadBytes(ncPath), ReadBytes(folder / ("_ncf/" + ncName)));
        EXPECT_TRUE(IsValidUtf8(json["ncf"].text));
    }
}
#endif

TEST_F(ConvertCommandTest, SeveralFilesReportInArgumentOrderWithTheHighestStatus) {
    MakeNcfFolder();
    // The first file is the longest, so that on several threads it is done last.
    std::string longBody;
    // X changes from each line to the next, so no line repeats the position before it.
    for (int i = 1; i <= 20000; ++i)
        longBody += "GOTO/" + std::to_string(i % 50) + ".0," + std::to_string(i % 7) + ".0,5.0\n";
    WriteBytes(folder / "long.cls", Whole(longBody));
    WriteBytes(folder / "bad.cls", "/X\n");
    WriteBytes(folder / "old.cls", Whole());
    WriteBytes(folder / "_ncf/old.ncf", "old");
    WriteBytes(folder / "good.cls", Whole());

    const CommandResult result = Run("--json -j 4 long.cls bad.cls old.cls good.cls missing.cls");
    // The files end with 0, 1, 3, 0 and 1 on their own, and the call returns the highest of these.
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.err, "");
    // The lines must follow the arguments, whichever file was finished first.
    const std::vector<Json> lines = JsonLines(result);
    ASSERT_EQ(lines.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> expected = {{"long.cls", "written"},
                                                                       {"bad.cls", "error"},
                                                                       {"old.cls", "declined"},
                                                                       {"good.cls", "written"},
                                                                       {"missing.cls", "error"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["clsf"].text, expected[i].first);
        EXPECT_EQ(lines[i]["outcome"].text, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(lines[1]["line"].text, "1");

    // Each file as if alone: the same bytes as a call of its own.
    const std::string together = ReadBytes(folder / "_ncf/long.ncf");
    // The second run replaces the file, so the first result is read before it. --overwrite is
    // needed because long.ncf already exists.
    ASSERT_EQ(Run("--overwrite long.cls").exitStatus, 0);
    EXPECT_EQ(ReadBytes(folder / "_ncf/long.ncf"), together);
    EXPECT_EQ(ReadBytes(folder / "_ncf/old.ncf"), "old");
}

TEST_F(ConvertCommandTest, SeveralFilesPrefixEveryLineWithTheirClsf) {
    MakeNcfFolder();
    WriteBytes(folder / "a.cls", Whole());
    WriteBytes(folder / "bad.cls", ",1\n");
    // This clsf does move the tool but lacks END-OF-PATH, so it gets that one warning and not the
    // one for missing motion.
    WriteBytes(folder / "cut.cls", test::Program("RAPID\nGOTO/0.0,0.0,5.0\n"));
    const CommandResult result = Run("a.cls bad.cls cut.cls");
    EXPECT_EQ(result.exitStatus, 1);
    // The error message of bad.cls has two lines, and the prefix is repeated on the second, so
    // every line can be traced to its clsf.
    EXPECT_EQ(
        result.err,
        Redirected(
            "a.cls: ncf を作成しました。\n"
            "bad.cls: 1 行目の先頭が , です。\n"
            "bad.cls: ncf は作成しません。\n"
            "cut.cls: ncf を作成しました。\n"
            "cut.cls: 警告: clsf の最後の行が END-OF-PATH ではありません。clsf が途中で切れているか、"
            "まだ書き込み中かもしれません。 [no_end_of_path]\n"));
    const std::vector<std::string> lines = test::Lines(result.out);
    ASSERT_EQ(lines.size(), 32u);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(i < 16 ? "a.cls: " : "cut.cls: ", 0), 0u) << lines[i];
}

// part.cls and part.clsf both become _ncf/part.ncf: one after the other, in argument order,
// as two calls would convert them.
TEST_F(ConvertCommandTest, FilesOfOneNcPathConvertInArgumentOrder) {
    MakeNcfFolder();
    WriteBytes(folder / "part.cls", Whole("GOTO/10.0,0.0,5.0\n"));
    WriteBytes(folder / "part.clsf", Whole("GOTO/20.0,0.0,5.0\n"));
    const auto nc = [this] { return ReadBytes(folder / "_ncf/part.ncf"); };

    // With eight jobs the two could run at once. Because they share an NC path, the first must be
    // written before the second looks, finds the file and is declined. X10. and X20. show whose
    // program is in the file.
    std::vector<Json> lines = JsonLines(Run("--json -j 8 part.cls part.clsf"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["outcome"].text, "written");
    EXPECT_EQ(lines[1]["outcome"].text, "declined");
    EXPECT_NE(nc().find("X10."), std::string::npos);

    // With --overwrite both are written and the later argument remains; the call after this one
    // swaps the arguments and expects the opposite.
    ASSERT_EQ(Run("--overwrite -j 8 part.cls part.clsf").exitStatus, 0);
    EXPECT_NE(nc().find("X20."), std::string::npos);
    ASSERT_EQ(Run("--overwrite -j 8 part.clsf part.cls").exitStatus, 0);
    EXPECT_NE(nc().find("X10."), std::string::npos);
}

TEST_F(ConvertCommandTest, MkdirMakesOnlyTheNcfFolderOfAWrittenProgram) {
    WriteBytes(folder / "part.cls", Whole());
    EXPECT_EQ(RunJson("--mkdir part.cls", 0)["outcome"].text, "written");
    EXPECT_NE(ReadBytes(folder / "_ncf/part.ncf"), "");

    // A run that writes nothing makes no folder, nor does a clsf in a folder that is missing.
    ASSERT_TRUE(MakeFolder(folder / "sub"));
    // The folder of the clsf is there and only _ncf is missing, so the check below is about the
    // stopped run, not about a bad path.
    WriteBytes(folder / "sub/bad.cls", "/X\n");
    EXPECT_EQ(RunJson("--mkdir sub/bad.cls", 1)["outcome"].text, "error");
    EXPECT_FALSE(Exists(folder / "sub/_ncf"));
    // --mkdir makes the _ncf folder, not the folder in which the clsf should have been.
    EXPECT_EQ(RunJson("--mkdir none/part.cls", 1)["outcome"].text, "error");
    EXPECT_FALSE(Exists(folder / "none"));
}

// Files of one folder side by side: a run that stops early must not take the folder that
// --mkdir made away from under the others.
TEST_F(ConvertCommandTest, MkdirFolderServesEveryFileOfABatch) {
    // Forty pairs in one call, each a file that stops at once and a file that is written, so the
    // lines with an even index are the errors and the odd ones the written files.
    std::string arguments = "--mkdir --json -j 16";
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        WriteBytes(folder / ("bad" + n + ".cls"), "/X\n");
        WriteBytes(folder / ("good" + n + ".cls"), Whole());
        arguments += " bad" + n + ".cls good" + n + ".cls";
    }
    // The outcome of a race depends on timing, so one good round proves little. Removing _ncf
    // makes each round create the folder anew, and also keeps the NC files of the last round from
    // declining this one.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(folder / "_ncf");
        const std::vector<Json> lines = JsonLines(Run(arguments));
        ASSERT_EQ(lines.size(), 80u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]["outcome"].text, i % 2 == 0 ? "error" : "written")
                << lines[i]["clsf"].text;
        }
    }
}

// The tool at (10, 0, 5) on line 6; a circle of radius 10.5 around the origin on line 7 and the
// arc's end 10 from its centre on line 8.
const std::string kArcOffItsCircle =
    "GOTO/10.0,0.0,5.0\nCIRCLE/0.0,0.0,5.0,0.0,0.0,1.0,10.5\nGOTO/0.0,-10.0,5.0\n";

TEST_F(ConvertCommandTest, WarningsAfterAWrittenProgram) {
    MakeNcfFolder();
    // UTF-16 LE by hand: the mark FF FE, then every byte followed by a zero byte. This works
    // because the text of Whole() is plain ASCII.
    std::string utf16 = "\xFF\xFE";
    for (const char c : Whole()) {
        utf16 += c;
        utf16 += '\0';
    }
    struct Case {
        const char* name;
        std::string clsf;
        std::vector<std::string> codes;
        std::string motionWords;  // as the unconverted_motion text names them
    };
    // 21 full turns of radius 49999, some 5000 chords each.
    std::string chords = "GOTO/49999.0,0.0,5.0\n";
    // The end point is 0.005 off the circle, which is too little for a radius_mismatch: the case
    // built from this expects the chords warning alone.
    for (int turn = 0; turn < 21; ++turn)
        chords += "CIRCLE/0.0,0.0,5.0,0.0,0.0,1.0,49999.0\nGOTO/49999.005,0.0,5.0\n";
    // An indented or lower-case GOTO is not converted, yet it is recognised as motion and named
    // exactly as written. A word used twice, as CYCLE is, is named once. Blank lines after
    // END-OF-PATH are overlooked, but another word there counts as a missing end. An empty clsf
    // gives two warnings in a fixed order.
    const std::vector<Case> cases = {
        {"whole program", Whole(), {}, ""},
        {"words that do not move",
         "TOOL PATH/T1\nLOAD/TOOL,1\nSELECT/TOOL,1\nSPINDL/RPM,1000\nPAINT/COLOR,1\n" + Whole(),
         {},
         ""},
        {"spline",
         Whole("NURBS/\nKNOT/0.0,0.0,1.0,1.0\nCNTRL/1.0,2.0,3.0\nGOTO/10.0,0.0,5.0\n"),
         {"unconverted_motion"},
         "「NURBS」"},
        {"move home and drilling cycle",
         Whole("GOHOME\nCYCLE/DRILL,5.0,100.0\nGOTO/10.0,0.0,5.0\nCYCLE/OFF\n"),
         {"unconverted_motion"},
         "「GOHOME」「CYCLE」"},
        {"indented and lower-case moves",
         Whole("GOTO/10.0,0.0,5.0\n  GOTO/20.0,0.0,5.0\ngoto/30.0,0.0,5.0\n"),
         {"unconverted_motion"},
         "「  GOTO」「goto」"},
        {"cut short", test::Program("RAPID\nGOTO/0.0,0.0,5.0\n"), {"no_end_of_path"}, ""},
        {"blank lines after the end", Whole() + "\n  \n\t\n", {}, ""},
        {"a word after the end", Whole() + "SPINDL/OFF\n", {"no_end_of_path"}, ""},
        {"end word cut short", Whole().substr(0, Whole().size() - 3), {"no_end_of_path"}, ""},
        {"no move", test::Program("") + "END-OF-PATH\n", {"no_motion"}, ""},
        {"empty", "", {"no_end_of_path", "no_motion"}, ""},
        {"UTF-16", utf16, {}, ""},
        {"arc off its circle at both ends",
         Whole(kArcOffItsCircle),
         {"radius_mismatch", "radius_mismatch"},
         ""},
        {"more than 100,000 chord blocks", Whole(chords), {"chords"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same name, so from the second on an NC file is in the way and
        // --overwrite is needed.
        WriteBytes(folder / "part.cls", c.clsf);
        const Json json = RunJson("--overwrite part.cls", 0);
        // Warnings alone change neither the outcome nor the exit status 0; only --strict turns
        // them into a refusal.
        EXPECT_EQ(json["outcome"].text, "written");
        EXPECT_EQ(WarningCodes(json), c.codes);
        if (!c.motionWords.empty()) {
            EXPECT_EQ(json["warnings"].items[0]["text"].text,
                      "工具を動かす命令 " + c.motionWords +
                          " が変換されていません。NC プログラムはその動きをしません。");
        }
    }

    // The noticed warnings name their line and figure, as the run met them.
    WriteBytes(folder / "part.cls", Whole(kArcOffItsCircle));
    const Json off = RunJson("--overwrite part.cls", 0);
    // The start (10, 0) and the end (0, -10) both lie 10 from the centre while the circle says
    // 10.5, so each is off by 0.5. The first is reported at the CIRCLE/ line and the second at the
    // GOTO/ line.
    ASSERT_EQ(off["warnings"].items.size(), 2u);
    EXPECT_EQ(
        off["warnings"].items[0]["text"].text,
        "7 行目の円弧の点は中心からの距離が半径と 0.5000 違います。円弧が円に合っていません。");
    EXPECT_EQ(
        off["warnings"].items[1]["text"].text,
        "8 行目の円弧の点は中心からの距離が半径と 0.5000 違います。円弧が円に合っていません。");
    // Twenty turns of 4968 chords make 99360, still under the limit, and the next brings the total
    // to 104328. The text gives the total of the whole run and the line where the limit was
    // passed.
    WriteBytes(folder / "part.cls", Whole(chords));
    const Json many = RunJson("--overwrite part.cls", 0);
    ASSERT_EQ(many["warnings"].items.size(), 1u);
    // 4968 chords a turn: the 21st turn, whose GOTO/ is line 6 + 2 * 21, passes 100,000.
    EXPECT_EQ(many["warnings"].items[0]["text"].text,
              "円弧を分割した直線が 104328 ブロック有ります（48 行目で 100000 "
              "を超えました）。半径が正しいか確かめてください。");
}

// For a clsf that reaches its first motion, feed or cycle with neither start statement before it.
const std::string kStartHint =
    "ヒント: この clsf には開始文の FROM/ と USRSEQ/ が有りません。最初の動作文の前に FROM/x,y,z "
    "と USRSEQ/template,program,value の2行（例: FROM/0.0,0.0,100.0 と USRSEQ/2,123,800）を加えて"
    "ください。README の「What a clsf must hold」を見てください。";
// Used when FROM/ is there but USRSEQ/ is not. It tells the user not to add a FROM/, since the
// clsf would then have two.
const std::string kUsrseqHint =
    "ヒント: この clsf には USRSEQ/ が有りません。FROM/ の次の行に "
    "USRSEQ/template,program,value（例: USRSEQ/2,123,800）を加えてください。FROM/ は既に有るので"
    "加えません。README の「What a clsf must hold」を見てください。";
const std::string kDNumberHint =
    "ヒント: CUTCOM/ に D 番号（工具径補正の番号）が有りません。CUTCOM/LEFT,<D> か "
    "CUTCOM/RIGHT,<D>（例: CUTCOM/LEFT,1）と書いてください。";
const std::string kMkdirHint =
    "ヒント: _ncf フォルダーが有りません。作るか、--mkdir を付けてください。";
const std::string kOverwriteHint =
    "ヒント: 既に有る ncf を置き換えるには --overwrite を付けてください。";

// A run that stops for a plain cause ends with one line that says what to do: on standard
// error after the messages, or as "hint" in the JSON. Where the cause is not plain, none.
TEST_F(ConvertCommandTest, HintAfterAStopWhoseCauseIsPlain) {
    // Lines that a CAM system writes before the motion; they do not stop the run, so the stop
    // comes from what each case adds.
    const std::string cam = "TOOL PATH/T1\nTLDATA/MILL,10.0\n$$ centerline data\n";
    // Has the start statements and a feed already, so that the run gets as far as the CUTCOM/ line
    // added by a case.
    const std::string compensated = test::Program("RAPID\nGOTO/0.0,0.0,5.0\nFEDRAT/MMPM,100.0\n");
    struct Case {
        const char* name;
        std::string clsf;
        std::string options;
        bool ncfFolder;
        std::string hint;
    };
    // The hint depends on what is wrong and not just on the statement: a missing or empty D
    // number, or the word XYPLAN in its place, gets one, while "1x" does not. Start statements
    // that are present in the wrong order get none either.
    const Case cases[] = {
        {"plain CAM output", cam + "RAPID\nGOTO/1.0,2.0,3.0\nEND-OF-PATH\n", "", true, kStartHint},
        {"drilling without RAPID", cam + "CYCLE/DRILL,3.0\nGOTO/1.0,2.0,3.0\n", "", true,
         kStartHint},
        {"feed first", cam + "FEDRAT/MMPM,100.0\n", "", true, kStartHint},
        {"a FROM/ of six numbers", cam + "FROM/1.0,2.0,3.0,0.0,0.0,1.0\nRAPID\nGOTO/1.0,2.0,3.0\n",
         "", true, kUsrseqHint},
        {"CUTCOM/ at once after FROM/", "FROM/1.0,2.0,3.0\nCUTCOM/OFF\n", "", true, kUsrseqHint},
        // The start statements are there, out of order: their messages say enough.
        {"USRSEQ/ later", "RAPID\nFROM/0.0,0.0,0.0\nUSRSEQ/2,1,1\n", "", true, ""},
        {"FROM/ later", "RAPID\nFROM/0.0,0.0,0.0\n", "", true, ""},
        {"USRSEQ/ after the first motion", "FROM/0.0,0.0,0.0\nRAPID\nUSRSEQ/2,1,1\n", "", true, ""},
        {"USRSEQ/ without FROM/", "USRSEQ/2,1,1\nRAPID\n", "", true, ""},
        {"no D number", compensated + "CUTCOM/LEFT,XYPLAN\n", "", true, kDNumberHint},
        {"an empty D number", compensated + "CUTCOM/RIGHT,\n", "", true, kDNumberHint},
        {"bare CUTCOM/LEFT", compensated + "CUTCOM/LEFT\n", "", true, kDNumberHint},
        {"bare CUTCOM/RIGHT", compensated + "CUTCOM/RIGHT\n", "", true, kDNumberHint},
        {"a D number that is no number", compensated + "CUTCOM/LEFT,1x\n", "", true, ""},
        {"CUTCOM/LEFT and a blank", compensated + "CUTCOM/LEFT \n", "", true, ""},
        {"CUTCOM/ON", compensated + "CUTCOM/ON\n", "", true, ""},
        {"no _ncf folder", "", "", false, kMkdirHint},
        {"no _ncf folder, refused by --strict", "", "--strict", false, ""},
        {"a folder at the NC path", "", "--overwrite", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without an _ncf folder, whatever the one before left there, including
        // the folder named part.ncf that the last case makes.
        std::filesystem::remove_all(test::PathOf(folder / "_ncf"));
        if (c.ncfFolder)
            MakeNcfFolder();
        // The one case with this option needs a folder where the NC file should go: --overwrite
        // cannot replace it, so the run fails for a cause without a hint.
        if (c.options == "--overwrite") {
            ASSERT_TRUE(MakeFolder(folder / "_ncf/part.ncf"));
        }
        WriteBytes(folder / "part.cls", c.clsf);
        const CommandResult plain = Run(c.options + " part.cls");
        ASSERT_NE(plain.exitStatus, 0);
        // The search starts at size - 2 to pass over the line end that closes the text. If there
        // is only one line, rfind gives npos, and adding 1 makes it 0, the start of the text.
        const std::size_t lastLine = plain.err.rfind('\n', plain.err.size() - 2);
        const std::string last = plain.err.substr(lastLine + 1);
        if (c.hint.empty()) {
            EXPECT_EQ(plain.err.find(Redirected("ヒント: ")), std::string::npos) << plain.err;
        } else {
            EXPECT_EQ(last, Redirected(c.hint + "\n")) << plain.err;
            // The hint must come directly after the closing words of the messages, and nothing may
            // follow it.
            const std::string tail = Redirected("ncf は作成しません。\n" + c.hint + "\n");
            EXPECT_EQ(plain.err.rfind(tail), plain.err.size() - tail.size()) << plain.err;
        }

        // The same run again as JSON. The plain run wrote nothing, so this one finds the folder
        // unchanged and must end with the same status.
        const Json json = RunJson(c.options + " part.cls", plain.exitStatus);
        if (c.hint.empty()) {
            EXPECT_EQ(json.members.count("hint"), 0u);
        } else {
            EXPECT_EQ(json["hint"].text, c.hint);
            const auto messages = std::find(json.keys.begin(), json.keys.end(), "messages");
            ASSERT_NE(messages, json.keys.end());
            EXPECT_EQ(*(messages + 1), "hint") << "after the messages";
        }
    }
}

// The question that --overwrite answers is not put to anybody; without it the answer is no,
// with the option to name.
TEST_F(ConvertCommandTest, OverwriteAnswersTheQuestionUnasked) {
    MakeNcfFolder();
    WriteBytes(folder / "part.cls", Whole());
    WriteBytes(folder / "_ncf/part.ncf", "old");
    const CommandResult declined = Run("part.cls");
    EXPECT_EQ(declined.exitStatus, 3);
    EXPECT_EQ(declined.err,
              Redirected("ncf が既に有ります。上書きしましか？\nncf は作成しません。\n" +
                         kOverwriteHint + "\n"));
    // The declined run left the old file in place, so a second run meets the same question and
    // gets the same answer.
    EXPECT_EQ(RunJson("part.cls", 3)["hint"].text, kOverwriteHint);

    const CommandResult replaced = Run("--overwrite part.cls");
    EXPECT_EQ(replaced.exitStatus, 0);
    // The question is missing here, although the JSON report of such a run still lists it among
    // its messages.
    EXPECT_EQ(replaced.err, Redirected("ncf を作成しました。\n"));
    EXPECT_NE(ReadBytes(folder / "_ncf/part.ncf"), "old");
    // The report of the run still holds every message box the window would have shown.
    EXPECT_EQ(
        RunJson("--overwrite part.cls", 0)["messages"].Strings(),
        (std::vector<std::string>{"ncf が既に有ります。上書きしましか？", "ncf を作成しました。"}));
}

// The last line of the text output lists the unused words whatever became of the NC file; the
// status line shows the outcome instead.
TEST_F(ConvertCommandTest, UnusedWordsStayTheUnusedWordsOnEveryOutcome) {
    WriteBytes(folder / "part.cls", "SPINDL/ON\n\x8A\xBF\x8E\x9A,1\n" + Whole("GOHOME\n"));
    struct Case {
        const char* name;
        const char* options;
        int exitStatus;
        const char* status;
    };
    // The order of the cases matters. At first there is no _ncf folder, so the file cannot be
    // written; the second case makes the folder and the file; the third finds that file and
    // declines. GOHOME is motion that is not converted, which is what --strict refuses. Every case
    // runs twice, as text and as JSON, so the written one needs --overwrite for its second run.
    const Case cases[] = {
        {"file error", "", 2, "ncf 保存エラー"},
        {"written", "--mkdir --overwrite", 0, "SPINDL,漢字,GOHOME,"},
        {"declined", "", 3, "ncf 既存"},
        {"refused", "--strict --overwrite", 4, "ncf 警告エラー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string arguments = std::string(c.options) + " part.cls";
        const CommandResult result = Run(arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        const std::vector<std::string> lines = test::Lines(result.out);
        ASSERT_EQ(lines.size(), 16u) << result.out;
        // The list is the same in all four cases, while the status in the JSON below shows it only
        // for the written one.
        EXPECT_EQ(lines.back() + "\n", Redirected("未使用コマンド： SPINDL,漢字,GOHOME,\n"));
        EXPECT_EQ(RunJson(arguments, c.exitStatus)["status"].text, c.status);
    }
}

// The real CAM output as it comes: every file is told what to add, and the three with a FROM/
// of their own are not told to add a second one. With the start statements added, the two
// compensation files are told of their D number.
TEST_F(ConvertCommandTest, RealFilesAreToldWhatToAdd) {
    // The corpus need not be present; without it the test is skipped rather than failed.
    const auto corpus = test::corpus::CorpusFolder();
    if (!corpus)
        GTEST_SKIP() << "no clsf corpus beside the source tree";
    MakeNcfFolder();
    const std::set<std::string> ownFrom = {"_10_KONTUR_125_N2_162.cls", "_4_SVERL_63_N2.cls",
                                           "_7_KONTUR_125_N2_116.cls"};
    std::string arguments;
    std::size_t files = 0;
    // A directory iterator promises no order, so the results below are matched by the name in
    // "clsf" and not by position.
    for (const auto& entry : std::filesystem::directory_iterator(*corpus)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".cls") || name.ends_with(".clsf")) {
            WriteBytes(folder / name, test::corpus::ReadFile(entry.path()));
            arguments += " " + name;
            ++files;
        }
    }
    // Pins the number of files, so that an incomplete corpus fails here instead of passing with
    // fewer checks.
    ASSERT_EQ(files, 14u);
    const CommandResult result = Run("--json" + arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "");
    const std::vector<Json> lines = JsonLines(result);
    ASSERT_EQ(lines.size(), files);
    for (const Json& json : lines) {
        SCOPED_TRACE(json["clsf"].text);
        EXPECT_EQ(json["outcome"].text, "error");
        EXPECT_EQ(json["hint"].text, ownFrom.count(json["clsf"].text) ? kUsrseqHint : kStartHint);
    }

    for (const char* name : {"cutcom.clsf", "cutcom2.clsf"}) {
        SCOPED_TRACE(name);
        WriteBytes(folder / name,
                   test::corpus::Prepare(test::corpus::ReadFile(*corpus / name)).text);
        const Json json = RunJson(name, 1);
        EXPECT_EQ(json["line"].text, "19");
        EXPECT_EQ(json["hint"].text, kDNumberHint);
    }
}

// Notepad's "Unicode" and "UTF-8 with BOM": the same NC file and report as plain UTF-8.
TEST_F(ConvertCommandTest, WideAndMarkedClsfConvertAsTheirUtf8Text) {
    MakeNcfFolder();
    const std::string text = Whole("GOTO/10.0,0.0,5.0\n$$ 加工\nSPINDL/OFF\n");
    WriteBytes(folder / "plain.cls", text);
    const Json plain = RunJson("plain.cls", 0);
    const std::string nc = ReadBytes(folder / "_ncf/plain.ncf");
    // Makes sure that the plain file converts properly; otherwise the comparisons below could
    // agree on a wrong result. The comment line has no slash or comma, so the whole of it is
    // listed as an unused word.
    ASSERT_NE(nc.find("G01X10.F100"), std::string::npos) << nc;
    ASSERT_EQ(plain["unused"].Strings(), (std::vector<std::string>{"$$ 加工", "SPINDL"}));
    // EncodeWide takes the bytes per unit, whether the low byte comes first, and whether to write
    // a mark. The last form has no mark, so its encoding has to be found from the content.
    const std::pair<const char*, std::string> forms[] = {
        {"utf8bom", "\xEF\xBB\xBF" + text},
        {"utf16le", test::EncodeWide(text, 2, true, true)},
        {"utf16be", test::EncodeWide(text, 2, false, true)},
        {"utf32le", test::EncodeWide(text, 4, true, false)},
    };
    for (const auto& [name, bytes] : forms) {
        SCOPED_TRACE(name);
        WriteBytes(folder / (std::string(name) + ".cls"), bytes);
        const Json json = RunJson(std::string(name) + ".cls", 0);
        EXPECT_EQ(ReadBytes(folder / ("_ncf/" + std::string(name) + ".ncf")), nc);
        for (const char* key : {"outcome", "status"})
            EXPECT_EQ(json[key].text, plain[key].text) << key;
        EXPECT_EQ(json["messages"].Strings(), plain["messages"].Strings());
        EXPECT_EQ(json["unused"].Strings(), plain["unused"].Strings());
        // In particular, END-OF-PATH must still be recognised as the last line in each encoding.
        EXPECT_EQ(json["warnings"].items.size(), 0u);
        for (const std::string& key : kStatKeys)
            EXPECT_EQ(json["stats"][key].text, plain["stats"][key].text) << key;
    }
}

// A list of more unused words than the run keeps, and a word longer than a status line holds:
// unused holds their beginnings and unused_cut says so; motion among the words left out warns
// all the same, and --strict refuses it.
TEST_F(ConvertCommandTest, UnusedWordsBeyondTheListAreCutAndStillWarn) {
    MakeNcfFolder();
    std::string many;
    // Five more than the 10000 words the run keeps, so the list ends with W9999.
    for (int i = 0; i < 10005; ++i)
        many += "W" + std::to_string(i) + "/ON\n";
    const std::string longWord(70000, 'L');
    struct Case {
        const char* name;
        std::string clsf;
        std::size_t unused;
        std::string last;  // the last word of unused
        std::vector<std::string> codes;
    };
    // In the second case the motion words come after the list is full, so they appear in the
    // warning but not in unused. In the third the list has a single entry: the word is cut to
    // 65536 letters and marked with "…".
    const Case cases[] = {
        {"many", Whole(many), 10000, "W9999", {}},
        {"many, then motion",
         Whole(many + "  goto/1.0,2.0,3.0\nGOHOME\n"),
         10000,
         "W9999",
         {"unconverted_motion"}},
        {"a long word", Whole(longWord + "/1\n"), 1, std::string(65536, 'L') + "…", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder / "part.cls", c.clsf);
        const Json json = RunJson("--overwrite part.cls", 0);
        EXPECT_EQ(json["outcome"].text, "written");
        ASSERT_EQ(json["unused"].items.size(), c.unused);
        // Compared with == inside EXPECT_TRUE, so that a failure does not print a word of 65536
        // letters.
        EXPECT_TRUE(json["unused"].items.back().text == c.last);
        const auto unused = std::find(json.keys.begin(), json.keys.end(), "unused");
        ASSERT_NE(unused + 1, json.keys.end());
        EXPECT_EQ(unused[1], "unused_cut");
        EXPECT_EQ(json["unused_cut"].text, "true");
        // The mark "…" is three bytes in UTF-8, which is why the last three bytes are compared.
        EXPECT_EQ(json["status"].text.substr(json["status"].text.size() - 3), "…");
        EXPECT_EQ(WarningCodes(json), c.codes);
        if (c.unused > 1) {
            // The text output lists the words kept, then the same mark.
            const std::vector<std::string> lines = test::Lines(Run("--overwrite part.cls").out);
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE((lines.back() + "\n").ends_with(Redirected(",W9998,W9999,…\n")))
                << lines.back().size();
        }
        if (!c.codes.empty()) {
            EXPECT_EQ(json["warnings"].items[0]["text"].text,
                      "工具を動かす命令 「  goto」「GOHOME」 が変換されていません。NC "
                      "プログラムはその動きをしません。");
            // An NC file from the run above exists, and --overwrite settles that question, so the
            // refusal can come only from the warning.
            EXPECT_EQ(RunJson("--overwrite --strict part.cls", 4)["outcome"].text, "refused");
        }
    }
}

TEST_F(ConvertCommandTest, StrictRefusesAWarnedProgramAndKeepsTheOldFile) {
    MakeNcfFolder();
    WriteBytes(folder / "warned.cls", Whole("GOHOME\n"));
    WriteBytes(folder / "_ncf/warned.ncf", "old");
    const std::string motion =
        "工具を動かす命令 「GOHOME」 が変換されていません。NC プログラムはその動きをしません。";

    Json json = RunJson("--strict --overwrite warned.cls", 4);
    EXPECT_EQ(json["outcome"].text, "refused");
    EXPECT_EQ(json["status"].text, "ncf 警告エラー");
    // The question is answered first, as on a normal run, and the refusal follows. The warning
    // text takes the place of the usual success message.
    EXPECT_EQ(json["messages"].Strings(),
              (std::vector<std::string>{"ncf が既に有ります。上書きしましか？",
                                        motion + "\nncf は作成しません。"}));
    EXPECT_EQ(WarningCodes(json), std::vector<std::string>{"unconverted_motion"});
    EXPECT_EQ(ReadBytes(folder / "_ncf/warned.ncf"), "old");
    // Listing the whole folder also shows that the refused run left no half-made or temporary file
    // beside the old one.
    EXPECT_EQ(test::Entries(folder / "_ncf"), std::vector<std::string>{"warned.ncf"});

    // With the old file gone, no question is asked, and standard error holds nothing but the
    // refusal.
    std::filesystem::remove(test::PathOf(folder / "_ncf/warned.ncf"));
    const CommandResult plain = Run("--strict warned.cls");
    EXPECT_EQ(plain.exitStatus, 4);
    // In a refusal the warning text appears as a message, without the leading 警告 and the code in
    // brackets that it has after a written program.
    EXPECT_EQ(plain.err, Redirected(motion + "\nncf は作成しません。\n"));
    EXPECT_EQ(test::Entries(folder / "_ncf"), std::vector<std::string>{});

    // Refused before the folder is made; a program without warnings is written as ever.
    WriteBytes(folder / "sub.cls", "");
    ASSERT_TRUE(MakeFolder(folder / "sub"));
    WriteBytes(folder / "sub/empty.cls", "");
    // An empty clsf is enough to be refused, as it has no motion and no END-OF-PATH.
    EXPECT_EQ(RunJson("--strict --mkdir sub/empty.cls", 4)["outcome"].text, "refused");
    EXPECT_FALSE(Exists(folder / "sub/_ncf"));
    WriteBytes(folder / "clean.cls", Whole());
    EXPECT_EQ(RunJson("--strict clean.cls", 0)["warnings"].items.size(), 0u);

    // An arc that does not fit its circle, as the run noticed it.
    WriteBytes(folder / "arc.cls", Whole(kArcOffItsCircle));
    const CommandResult arc = Run("--strict arc.cls");
    EXPECT_EQ(arc.exitStatus, 4);
    EXPECT_EQ(
        arc.err,
        Redirected(
            "7 行目の円弧の点は中心からの距離が半径と 0.5000 違います。円弧が円に合っていません。\n"
            "8 行目の円弧の点は中心からの距離が半径と 0.5000 違います。円弧が円に合っていません。\n"
            "ncf は作成しません。\n"));
    EXPECT_FALSE(Exists(folder / "_ncf/arc.ncf"));
    // The same clsf without --strict is written, and the same sentence is now a warning with its
    // code.
    const CommandResult warned = Run("arc.cls");
    EXPECT_EQ(warned.exitStatus, 0);
    EXPECT_NE(
        warned.err.find(Redirected("警告: 7 行目の円弧の点は中心からの距離が半径と 0.5000 "
                                   "違います。円弧が円に合っていません。 [radius_mismatch]\n")),
        std::string::npos)
        << warned.err;
}

#ifdef PELLOWRIN_PLOT
// The picture's fate is part of the report, in Japanese as the NC file's errors; with --json
// nothing goes to standard error.
TEST_F(ConvertCommandTest, PlotReportsThePicturesFate) {
    MakeNcfFolder();
    WriteBytes(folder / "part.cls", Whole());
    struct Case {
        const char* name;
        std::string arguments;
        int exitStatus;
        const char* written;
        std::string message;
    };
    // The order of the cases matters. The first writes part.ncf and the picture. The second
    // replaces the NC file but cannot write its picture, which gives status 5. The third lacks
    // --overwrite, so the NC file is declined with status 3 and no picture is drawn, even though
    // its folder exists.
    const Case cases[] = {
        {"drawn", "--plot part.svg part.cls", 0, "true", "図を作成しました: part.svg"},
        {"folder missing", "--overwrite --plot none/a.png part.cls", 5, "false",
         "図を作成できません: 「none/a.png」を書き込めません。"
         "ファイルまたはフォルダーが見つかりません。"},
        {"NC file kept", "--plot part.png part.cls", 3, "false",
         "ncf を作成しなかったので、図は描きません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json json = RunJson(c.arguments, c.exitStatus);
        EXPECT_EQ(json.keys.back(), "plot");
        const Json& plot = json["plot"];
        EXPECT_EQ(plot.keys, (std::vector<std::string>{"path", "written", "message"}));
        // In each case the picture's path is the word just before the clsf, and the clsf comes
        // last.
        EXPECT_EQ(plot["path"].text, Words(c.arguments)[Words(c.arguments).size() - 2]);
        EXPECT_EQ(plot["written"].kind, Json::Kind::Bool);
        EXPECT_EQ(plot["written"].text, c.written);
        EXPECT_EQ(plot["message"].text, c.message);
    }
    EXPECT_FALSE(Exists(folder / "part.png"));
    EXPECT_TRUE(Exists(folder / "part.svg"));
}
#endif

// The real CAM files with the workshop's start statements, all in one call: the moves home and
// the splines that the NC program does not make are named, and --strict keeps them from the
// machine.
TEST_F(ConvertCommandTest, RealFilesWarnOfTheMotionTheyLose) {
    const auto corpus = test::corpus::CorpusFolder();
    if (!corpus)
        GTEST_SKIP() << "no clsf corpus beside the source tree";
    // The files whose NC program loses motion, with the words the warning must name. A written
    // file that is not listed must have no warnings at all.
    const std::map<std::string, std::string> motionWords = {
        {"_10_KONTUR_125_N2_162.cls", "「GOHOME」"},
        {"_4_SVERL_63_N2.cls", "「GOHOME」"},
        {"_7_KONTUR_125_N2_116.cls", "「GOHOME」"},
        {"nurbs.clsf", "「NURBS」"}};
    std::string arguments;
    for (const auto& entry : std::filesystem::directory_iterator(*corpus)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".cls") || name.ends_with(".clsf")) {
            // The start statements are added here, so these files get beyond the point where the
            // unprepared ones stop.
            WriteBytes(folder / name,
                       test::corpus::Prepare(test::corpus::ReadFile(entry.path())).text);
            arguments += " " + name;
        }
    }
    const CommandResult result = Run("--json --mkdir" + arguments);
    EXPECT_EQ(result.exitStatus, 1) << "the drilling and open-compensation files stop";
    std::size_t written = 0;
    for (const Json& json : JsonLines(result)) {
        const std::string& name = json["clsf"].text;
        SCOPED_TRACE(name);
        // A file that stops is accepted, as long as it names a line; the count after the loop
        // keeps too many from ending this way.
        if (json["outcome"].text != "written") {
            EXPECT_EQ(json["outcome"].text, "error");
            EXPECT_EQ(json["line"].kind, Json::Kind::Number);
            continue;
        }
        ++written;
        const auto motion = motionWords.find(name);
        if (motion == motionWords.end()) {
            EXPECT_EQ(WarningCodes(json), std::vector<std::string>{});
        } else {
            EXPECT_EQ(WarningCodes(json), std::vector<std::string>{"unconverted_motion"});
            EXPECT_NE(json["warnings"].items[0]["text"].text.find(motion->second),
                      std::string::npos);
        }
    }
    // Guards the loop above, which would also pass if every file had stopped.
    EXPECT_EQ(written, 10u);

    // Read after the written run, so the comparison shows that the refusal leaves the finished NC
    // file as it was, even with --overwrite.
    const std::string before = ReadBytes(folder / "_ncf/nurbs.ncf");
    const Json strict = RunJson("--strict --overwrite nurbs.clsf", 4);
    EXPECT_EQ(strict["outcome"].text, "refused");
    EXPECT_EQ(ReadBytes(folder / "_ncf/nurbs.ncf"), before);
}

}  // namespace
}  // namespace pellowrin
