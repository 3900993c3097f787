#pragma once

// The real clsf files of ../shared/corpus/real: third-party, read from where they lie, never
// copied into this tree. Shared by the integration tests and the benchmark.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace pellowrin::test::corpus {

namespace fs = std::filesystem;
using Point = std::array<double, 3>;

// PELLOWRIN_CORPUS, or the corpus beside the source tree; nullopt when there is none.
inline std::optional<fs::path> CorpusFolder() {
    fs::path folder;
    if (const char* env = std::getenv("PELLOWRIN_CORPUS"); env != nullptr && *env != '\0') {
        folder = env;
    } else {
        folder = fs::path(PELLOWRIN_SOURCE_DIR) / ".." / "shared" / "corpus" / "real";
    }
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return std::nullopt;
    return folder;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first three comma-separated numbers after the statement word.
inline std::optional<Point> ReadPoint(std::string_view line, std::size_t wordLength) {
    Point point{};
    std::size_t at = wordLength;
    for (double& value : point) {
        const std::size_t end = std::min(line.find(',', at), line.size());
        const auto [ptr, ec] = std::from_chars(line.data() + at, line.data() + end, value);
        if (ec != std::errc() || ptr != line.data() + end)
            return std::nullopt;
        at = end + 1;
    }
    return point;
}

struct Prepared {
    std::string text;
    int insertedLines = 0;
    Point from{};
};

// The workshop's start statements in front of the first motion: the file's own FROM/ (or, where
// it has none, one at its first GOTO/ point) and header template 2. Every byte of the file stays.
inline Prepared Prepare(const std::string& file) {
    Prepared prepared;
    std::string_view fromLine;
    std::string_view firstGoto;
    std::size_t firstMotion = std::string::npos;
    for (std::size_t start = 0; start < file.size();) {
        std::size_t end = file.find('\n', start);
        if (end == std::string::npos)
            end = file.size();
        const std::string_view line(file.data() + start, end - start);
        if (fromLine.empty() && line.starts_with("FROM/"))
            fromLine = line;
        if (firstGoto.empty() && line.starts_with("GOTO/"))
            firstGoto = line;
        if (firstMotion == std::string::npos &&
            (line.starts_with("RAPID") || line.starts_with("GOTO/") ||
             line.starts_with("CIRCLE/") || line.starts_with("FEDRAT/") ||
             line.starts_with("CUTCOM/"))) {
            firstMotion = start;
        }
        start = end + 1;
    }
    if (!fromLine.empty()) {
        // USRSEQ/ must follow FROM/ directly.
        const std::size_t after = fromLine.data() - file.data() + fromLine.size() + 1;
        prepared.text = file.substr(0, after) + "USRSEQ/2,1,1000\n" + file.substr(after);
        prepared.insertedLines = 1;
        prepared.from = ReadPoint(fromLine, 5).value_or(Point{});
        return prepared;
    }
    const std::size_t comma = firstGoto.find(',', firstGoto.find(',') + 1);
    const std::string_view point = firstGoto.substr(5, firstGoto.find(',', comma + 1) - 5);
    const std::size_t at = firstMotion == std::string::npos ? file.size() : firstMotion;
    prepared.text =
        file.substr(0, at) + "FROM/" + std::string(point) + "\nUSRSEQ/2,1,1000\n" + file.substr(at);
    prepared.insertedLines = 2;
    prepared.from = ReadPoint(firstGoto, 5).value_or(Point{});
    return prepared;
}

}  // namespace pellowrin::test::corpus
