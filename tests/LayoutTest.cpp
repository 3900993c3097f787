// The folders stand in layers and every include points down: a lower folder never includes a
// higher one, the engine sees no window and no window toolkit, the picture and the command line
// see no dialog. A new include that breaks this fails here, with the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/TempFolder.h"

namespace pellowrin {
namespace {

namespace fs = std::filesystem;

// What each folder of the program may include, besides itself.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"base", {}},
    {"resources", {}},
    {"platform", {"base"}},
    {"ncout", {"base", "platform"}},
    {"convert", {"base", "platform", "ncout"}},
    {"app", {"base", "resources", "platform", "ncout", "convert"}},
    {"shells", {"base", "resources", "platform", "ncout", "convert", "app"}},
    {"plot", {"base", "platform", "ncout", "convert"}},
    {"cli", {"base", "resources", "platform", "ncout", "convert", "plot"}},
};

// Window toolkits, by the folders that may see them.
struct Toolkit {
    std::string header;  // the start of the include's name
    std::set<std::string> seenBy;
};
const std::vector<Toolkit> kToolkits = {
    {"wx/", {"shells"}},
    {"commctrl.h", {"shells"}},
    {"commdlg.h", {"shells"}},
    {"shellapi.h", {"shells"}},
};

std::string FolderOf(const std::string& relative) {
    return relative.substr(0, relative.find('/'));
}

TEST(LayoutTest, EveryIncludePointsDown) {
    const fs::path root = PELLOWRIN_SOURCE_DIR;
    const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::vector<std::string> wrong;
    int filesSeen = 0;
    for (const auto& [folder, allowed] : kMayInclude) {
        if (!fs::exists(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".h" && extension != ".cpp")
                continue;
            ++filesSeen;
            const std::string relative = entry.path().lexically_relative(root).generic_string();
            const std::string text = test::ReadBytes(entry.path().string());
            std::size_t lineStart = 0;
            int lineNo = 0;
            while (lineStart < text.size()) {
                std::size_t lineEnd = text.find('\n', lineStart);
                if (lineEnd == std::string::npos)
                    lineEnd = text.size();
                ++lineNo;
                const std::string line = text.substr(lineStart, lineEnd - lineStart);
                lineStart = lineEnd + 1;
                std::smatch match;
                if (!std::regex_search(line, match, include))
                    continue;
                const std::string name = match[2];
                const std::string where = relative + ":" + std::to_string(lineNo) + ": " + name;
                if (match[1] == "\"") {
                    const std::string target = FolderOf(name);
                    if (target != folder && kMayInclude.count(target) != 0 &&
                        allowed.count(target) == 0)
                        wrong.push_back(where);
                    continue;
                }
                for (const Toolkit& toolkit : kToolkits) {
                    if (name.rfind(toolkit.header, 0) == 0 && toolkit.seenBy.count(folder) == 0)
                        wrong.push_back(where);
                }
            }
        }
    }
    EXPECT_GT(filesSeen, 50);
    EXPECT_TRUE(wrong.empty()) << "includes that point up or reach a window toolkit:\n"
                               << testing::PrintToString(wrong);
}

// The engine's library is built from the engine's folders alone, so that the command line and
// the picture, which link only it, carry no dialog.
TEST(LayoutTest, TheEngineLibraryHoldsOnlyTheEngine) {
    const std::string cmake =
        test::ReadBytes(std::string(PELLOWRIN_SOURCE_DIR) + "/CMakeLists.txt");
    const std::regex sources(
        R"((?:add_library\(pellowrin_core STATIC|target_sources\(pellowrin_core PRIVATE)([^)]*)\))");
    const std::regex source(R"(([A-Za-z0-9_]+)/[A-Za-z0-9_/]+\.cpp)");
    const std::set<std::string> engine = {"base", "platform", "ncout", "convert"};
    int seen = 0;
    for (auto block = std::sregex_iterator(cmake.begin(), cmake.end(), sources);
         block != std::sregex_iterator(); ++block) {
        const std::string list = (*block)[1];
        for (auto file = std::sregex_iterator(list.begin(), list.end(), source);
             file != std::sregex_iterator(); ++file) {
            ++seen;
            EXPECT_EQ(engine.count((*file)[1]), 1u) << (*file)[0];
        }
    }
    EXPECT_GT(seen, 15);
}

}  // namespace
}  // namespace pellowrin
