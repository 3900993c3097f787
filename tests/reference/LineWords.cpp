// The straightforward form of the word search: every word of the tables tried in turn.
#include "convert/LineWords.h"

namespace pellowrin {

void LineWords::Build(const std::vector<std::string>& skipWords,
                      const std::vector<std::string>& stmtWords) {
    m_skipWords = &skipWords;
    m_stmtWords = &stmtWords;
}

bool LineWords::Ignored(std::string_view line) const {
    for (const std::string& word : *m_skipWords) {
        if (line.starts_with(word))
            return true;
    }
    return false;
}

int LineWords::Statement(std::string_view line) const {
    for (std::size_t i = 0; i < m_stmtWords->size(); ++i) {
        if (line.starts_with((*m_stmtWords)[i]))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace pellowrin
