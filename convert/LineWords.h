#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pellowrin {

// The ignored and statement words that a line can begin with, grouped by their first byte: a
// line is compared only with the words that begin as it does, in the tables' order.
class LineWords {
  public:
    void Build(const std::vector<std::string>& skipWords,
               const std::vector<std::string>& stmtWords);

    // The line begins with one of the ignored words.
    bool Ignored(std::string_view line) const;
    // Index of the first statement word that the line begins with, -1 when there is none.
    int Statement(std::string_view line) const;

  private:
    struct Candidates {
        std::vector<std::size_t> skip;
        std::vector<std::size_t> stmt;
    };
    // By first byte; the last entry holds the words that an empty line begins with.
    static constexpr std::size_t kEmptyLine = 256;
    const Candidates& For(std::string_view line) const {
        return m_byFirstByte[line.empty() ? kEmptyLine : static_cast<unsigned char>(line[0])];
    }

    std::array<Candidates, 257> m_byFirstByte;
    const std::vector<std::string>* m_skipWords = nullptr;
    const std::vector<std::string>* m_stmtWords = nullptr;
};

}  // namespace pellowrin
