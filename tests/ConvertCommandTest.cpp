#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/Harness.h"
#include "tests/RunProgram.h"
#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

using test::Exists;
using test::MakeFolder;
using test::Native;
using test::ReadBytes;
using test::RunProgram;
using test::TempFolder;
using test::WriteBytes;

// Just enough JSON to read the driver's answer: objects, arrays and strings. Parsing fails on
// anything else, on bad escapes and on raw control characters, so the test checks the syntax too.
struct Json {
    enum class Kind { String, Array, Object } kind = Kind::String;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;
    std::vector<std::string> keys;  // in their order

    const Json& operator[](const std::string& key) const { return members.at(key); }
    std::vector<std::string> Strings() const {
        std::vector<std::string> out;
        for (const Json& item : items)
            out.push_back(item.text);
        return out;
    }
};

class JsonReader {
  public:
    explicit JsonReader(const std::string& text) : m_text(text) {}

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
        if (m_pos >= m_text.size())
            return false;
        if (m_text[m_pos] == '"')
            return ReadString(value.text);
        if (Take('[')) {
            value.kind = Json::Kind::Array;
            if (Take(']'))
                return true;
            do {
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
                SkipBlanks();
                if (!ReadString(key) || !Take(':'))
                    return false;
                Json member;
                if (!ReadValue(member))
                    return false;
                value.keys.push_back(key);
                value.members[key] = member;
            } while (Take(','));
            return Take('}');
        }
        return false;
    }
    bool ReadString(std::string& out) {
        if (m_text[m_pos++] != '"')
            return false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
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
                    if (m_pos + 4 > m_text.size())
                        return false;
                    const unsigned long code = std::stoul(m_text.substr(m_pos, 4), nullptr, 16);
                    m_pos += 4;
                    if (code >= 0x80)
                        return false;  // the driver escapes only control characters
                    out += static_cast<char>(code);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
};

using CommandResult = test::ProgramResult;
using Arguments = std::vector<std::string>;

// The built pellowrin-convert, started in a temporary folder that holds the clsf files.
class ConvertCommandTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    CommandResult Run(const Arguments& arguments) {
        return RunProgram(PELLOWRIN_CONVERT_EXE, arguments, folder.Path());
    }

    Json RunJson(Arguments arguments, int expectedExit) {
        arguments.insert(arguments.begin(), "--json");
        const CommandResult result = Run(arguments);
        EXPECT_EQ(result.exitStatus, expectedExit) << result.err;
        EXPECT_TRUE(IsValidUtf8(result.out));
        EXPECT_EQ(result.err, "");
        Json json;
        EXPECT_TRUE(JsonReader(result.out).ReadDocument(json)) << result.out;
        return json;
    }

    void MakeNcfFolder() { ASSERT_TRUE(MakeFolder(folder / "_ncf")); }

    TempFolder folder;
};

constexpr const char* kEmptyProgram = "%\r\nM05\r\nM09\r\nM30\r\n%\r\n";
// Only ignored and unrecognised lines; one word in Shift JIS, one with a control character.
const std::string kUnusedOnly =
    "TOOL PATH/DRILL\r\nTLDATA/MILL,10\nSPINDL/ON\n\x8A\xBF\x8E\x9A,1\nCOOLNT,FLOOD\n\tTAB\"Q\\\n"
    "SPINDL/OFF\nEND-OF-PATH\n";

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
    WriteBytes(folder / "part.cls", kUnusedOnly);
    const Json json = RunJson({"part.cls"}, 0);
    EXPECT_EQ(json.keys, (std::vector<std::string>{"outcome", "messages", "status", "stats",
                                                   "unused", "ncf"}));
    EXPECT_EQ(json["outcome"].text, "written");
    EXPECT_EQ(json["messages"].Strings(), std::vector<std::string>{"ncf を作成しました。"});
    EXPECT_EQ(json["status"].text, "SPINDL,漢字,COOLNT,\tTAB\"Q\\,");
    EXPECT_EQ(json["unused"].Strings(),
              (std::vector<std::string>{"SPINDL", "漢字", "COOLNT", "\tTAB\"Q\\"}));
    EXPECT_EQ(json["ncf"].text, folder / "_ncf/part.ncf");
    EXPECT_EQ(json["stats"].keys, kStatKeys);
    for (const std::string& key : kStatKeys)
        EXPECT_NE(json["stats"][key].text, "") << key;
    EXPECT_EQ(ReadBytes(folder / "_ncf/part.ncf"), kEmptyProgram);
}

TEST_F(ConvertCommandTest, ErrorRunStopsWithTheLineAndEmptyStatistics) {
    MakeNcfFolder();
    WriteBytes(folder / "bad.cls", "SPINDL/ON\n/X\n");
    const Json json = RunJson({"bad.cls"}, 1);
    EXPECT_EQ(json["outcome"].text, "error");
    EXPECT_EQ(json["messages"].Strings(),
              std::vector<std::string>{"2 行目の先頭が / です。\nncf は作成しません。"});
    EXPECT_EQ(json["status"].text, " 2行 先頭 /");
    for (const std::string& key : kStatKeys)
        EXPECT_EQ(json["stats"][key].text, "") << key;
    EXPECT_FALSE(Exists(folder / "_ncf/bad.ncf"));
}

TEST_F(ConvertCommandTest, MissingClsfIsARunError) {
    const Json json = RunJson({"nothing.cls"}, 1);
    EXPECT_EQ(json["outcome"].text, "error");
    EXPECT_EQ(json["status"].text, "clsf 開くエラー");
    ASSERT_EQ(json["messages"].items.size(), 1u);
    EXPECT_NE(json["messages"].items[0].text.find("nothing.cls"), std::string::npos);
}

TEST_F(ConvertCommandTest, ExistingNcFileIsDeclinedWithoutOverwrite) {
    MakeNcfFolder();
    WriteBytes(folder / "part.cls", "");
    WriteBytes(folder / "_ncf/part.ncf", "old");
    const Json json = RunJson({"part.cls"}, 3);
    EXPECT_EQ(json["outcome"].text, "declined");
    EXPECT_EQ(
        json["messages"].Strings(),
        (std::vector<std::string>{"ncf が既に有ります。上書きしましか？", "ncf は作成しません。"}));
    EXPECT_EQ(json["status"].text, "ncf 既存");
    EXPECT_EQ(ReadBytes(folder / "_ncf/part.ncf"), "old");
    // The statistics are shown whatever the file's fate.
    EXPECT_NE(json["stats"]["arc_count"].text, "");
}

TEST_F(ConvertCommandTest, OverwriteReplacesAnExistingNcFile) {
    MakeNcfFolder();
    WriteBytes(folder / "part.cls", "");
    WriteBytes(folder / "_ncf/part.ncf", "old");
    const Json json = RunJson({"--overwrite", "part.cls"}, 0);
    EXPECT_EQ(json["outcome"].text, "written");
    EXPECT_EQ(ReadBytes(folder / "_ncf/part.ncf"), kEmptyProgram);
}

TEST_F(ConvertCommandTest, MissingNcfFolderIsAFileError) {
    WriteBytes(folder / "part.cls", "");
    const Json json = RunJson({"part.cls"}, 2);
    EXPECT_EQ(json["outcome"].text, "file_error");
    EXPECT_EQ(json["status"].text, "ncf 保存エラー");
    ASSERT_EQ(json["messages"].items.size(), 1u);
    const std::string& message = json["messages"].items[0].text;
    EXPECT_NE(message.find("part.ncf"), std::string::npos);
    EXPECT_EQ(message.substr(message.size() - std::string("\nncf は作成しません。").size()),
              "\nncf は作成しません。");
    EXPECT_FALSE(Exists(folder / "_ncf"));
}

// An arc whose end point is 0.002 off its circle: a new largest R difference at line 8.
TEST_F(ConvertCommandTest, ShowMaxLinesTicksTheCheckBox) {
    MakeNcfFolder();
    WriteBytes(folder / "arc.cls",
               "FROM/0.0,0.0,0.0\nUSRSEQ/2,1,1000\nRAPID\nGOTO/0.0,0.0,0.0\n"
               "FEDRAT/MMPM,100.0\nGOTO/10.0,0.0,0.0\nCIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\n"
               "GOTO/0.0,10.002,0.0\n");
    EXPECT_EQ(RunJson({"arc.cls"}, 0)["messages"].Strings(),
              std::vector<std::string>{"ncf を作成しました。"});
    EXPECT_EQ(RunJson({"--show-max-lines", "--overwrite", "arc.cls"}, 0)["messages"].Strings(),
              (std::vector<std::string>{"最大Ｒ差 8 行目", "ncf が既に有ります。上書きしましか？",
                                        "ncf を作成しました。"}));
}

TEST_F(ConvertCommandTest, PlainOutputShowsMessagesAndTheFieldsInReadingOrder) {
    MakeNcfFolder();
    WriteBytes(folder / "part.cls", "SPINDL/ON\nOFF\n");
    const CommandResult result = Run({"part.cls"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "ncf を作成しました。\n");
    const std::vector<std::string> labels = {
        "最小Ｘ：",   "最小Ｙ：",     "最小Ｚ：",   "最大Ｘ：",         "最大Ｙ：",
        "最大Ｚ：",   "時間：",       "早送距離：", "切削距離：",       "円弧数：",
        "平面外数：", "直線変換数：", "最大Ｒ差：", "最大平面外距離：", "最大中心移動："};
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < result.out.size()) {
        const std::size_t end = result.out.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the last line ends with a line feed";
        lines.push_back(result.out.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), labels.size() + 1);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(labels[i] + " ", 0), 0u) << lines[i];
        EXPECT_GT(lines[i].size(), labels[i].size() + 1) << lines[i];
    }
    EXPECT_EQ(lines.back(), "未使用コマンド： SPINDL,OFF,");
}

TEST_F(ConvertCommandTest, PlainOutputOfAnErrorRunHasNoFields) {
    WriteBytes(folder / "bad.cls", ",1\n");
    const CommandResult result = Run({"bad.cls"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "1 行目の先頭が , です。\nncf は作成しません。\n");
}

// Japanese folder and file names (and a space) reach the program and its files unchanged, in
// whatever locale it runs: given relative to its working folder and given in full.
TEST_F(ConvertCommandTest, JapaneseNamesAreConvertedToTheSameBytes) {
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

        const Json json = RunJson({relative}, 0);
        EXPECT_EQ(json["outcome"].text, "written");
        EXPECT_EQ(json["ncf"].text, ncf);
        EXPECT_EQ(ReadBytes(ncf), expected);

        const CommandResult full = Run({"--overwrite", folder / relative});
        EXPECT_EQ(full.exitStatus, 0) << full.err;
        EXPECT_EQ(full.err, "ncf が既に有ります。上書きしましか？\nncf を作成しました。\n");
        EXPECT_EQ(ReadBytes(ncf), expected);
    }
}

TEST_F(ConvertCommandTest, HelpAndWrongUsage) {
    const CommandResult help = Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("pellowrin-convert [--overwrite] [--show-max-lines] [--json] CLSF"),
              std::string::npos);
    EXPECT_EQ(help.err, "");

    const Arguments wrongUsages[] = {
        {}, {"--json"}, {"--frobnicate", "part.cls"}, {"a.cls", "b.cls"}};
    for (const Arguments& arguments : wrongUsages) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const CommandResult wrong = Run(arguments);
        EXPECT_EQ(wrong.exitStatus, 64);
        EXPECT_EQ(wrong.out, "");
        EXPECT_NE(wrong.err.find("pellowrin-convert [--overwrite]"), std::string::npos);
    }
}

}  // namespace
}  // namespace pellowrin
