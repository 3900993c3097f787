#pragma once

#include <cstdint>
#include <string_view>

namespace pellowrin {

// The number field of line at cursor, up to the separator or the end of the line; the cursor
// moves behind the separator (beyond the line's end at its last field). True when the field is
// missing or invalid; value is set only for a valid one. Depends on nothing but its arguments,
// so the threads that read ahead of a run use it too.
bool ReadField(std::string_view line, std::string_view separator, bool requirePoint,
               std::int64_t& cursor, double& value);

// Reads the number fields of one statement after another: the cursor and the last value read
// are its own, so nothing else can move them between two fields.
class NumberReader {
  public:
    // 64-bit: a field may end beyond 2 GiB into a long line.
    using Position = std::int64_t;

    explicit NumberReader(std::string_view separator, double value = 0.0)
        : m_separator(separator), m_value(value) {}

    // The next field starts at cursor.
    void StartAt(Position cursor) { m_cursor = cursor; }
    // The first field of a statement stands right behind its word.
    void StartAfter(std::string_view word) { m_cursor = static_cast<Position>(word.size()); }
    // The field at the cursor into Value(). True when that field is missing or invalid (the
    // value then unchanged).
    bool ReadNumber(std::string_view line, bool requirePoint) {
        return ReadField(line, m_separator, requirePoint, m_cursor, m_value);
    }
    // Where fields read ahead of the run left off, as if read here.
    void TakeReadAhead(Position cursor, double value) {
        m_cursor = cursor;
        m_value = value;
    }
    Position Cursor() const { return m_cursor; }
    double Value() const { return m_value; }

  private:
    std::string_view m_separator;
    Position m_cursor = 0;
    double m_value;
};

}  // namespace pellowrin
