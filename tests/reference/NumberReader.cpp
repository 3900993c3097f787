// The number reader of the reference build: the engine's declarations on the independent forms.
#include "convert/NumberReader.h"

#include "base/Words.h"
#include "convert/Converter.h"
#include "tests/reference/IndependentNumbers.h"

namespace pellowrin {

bool Converter::ReadNumber(std::string_view line, bool requirePoint) {
    return ReadField(line, m_settings.stmtWords[kStmtComma], requirePoint, m_cursor, m_value);
}

bool ReadField(std::string_view line, std::string_view separator, bool requirePoint,
               std::int64_t& cursor, double& value) {
    return independent::ReadFieldAt(line, separator, requirePoint, cursor, value);
}

}  // namespace pellowrin
