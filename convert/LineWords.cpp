/*
 * Sorts the indexes of two word tables into 257 buckets so that a lookup tries only the bucket of
 * the line's first byte. Build must run before either lookup, and again after a table changes.
 */
#include "convert/LineWords.h"

namespace pellowrin {

void LineWords::Build(const std::vector<std::string>& skipWords,
                      const std::vector<std::string>& stmtWords) {
    // Only the addresses are kept, so both vectors must outlive this object and stay where they
    // are.
    m_skipWords = &skipWords;
    m_stmtWords = &stmtWords;
    for (Candidates& candidates : m_byFirstByte) {
        candidates.skip.clear();
        candidates.stmt.clear();
    }
    // An empty word stands at the start of every line, the empty one included.
    const auto add = [this](const std::string& word, std::size_t index, bool skip) {
        for (std::size_t first = 0; first < m_byFirstByte.size(); ++first) {
            if (word.empty() ||
                (first < kEmptyLine && static_cast<unsigned char>(word[0]) == first))
                (skip ? m_byFirstByte[first].skip : m_byFirstByte[first].stmt).push_back(index);
        }
    };
    for (std::size_t i = 0; i < skipWords.size(); ++i)
        add(skipWords[i], i, true);
    for (std::size_t i = 0; i < stmtWords.size(); ++i)
        add(stmtWords[i], i, false);
}

bool LineWords::Ignored(std::string_view line) const {
    for (const std::size_t index : For(line).skip) {
        if (line.starts_with((*m_skipWords)[index]))
            return true;
    }
    return false;
}

int LineWords::Statement(std::string_view line) const {
    // Build adds the indexes in rising order, so when one word is a prefix of another and both
    // fit, the lower index wins.
    for (const std::size_t index : For(line).stmt) {
        if (line.starts_with((*m_stmtWords)[index]))
            return static_cast<int>(index);
    }
    return -1;
}

}  // namespace pellowrin
