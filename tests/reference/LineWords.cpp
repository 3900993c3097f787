// The word search of the reference build: every word of the tables tried in turn.
#include "convert/LineWords.h"

#include "tests/reference/IndependentNumbers.h"

namespace pellowrin {

void LineWords::Build(const std::vector<std::string>& skipWords,
                      const std::vector<std::string>& stmtWords) {
    m_skipWords = &skipWords;
    m_stmtWords = &stmtWords;
}

bool LineWords::Ignored(std::string_view line) const {
    return independent::LeadingWord(line, *m_skipWords) >= 0;
}

int LineWords::Statement(std::string_view line) const {
    return independent::LeadingWord(line, *m_stmtWords);
}

}  // namespace pellowrin
