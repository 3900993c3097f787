// The number reader of the reference build: the engine's declarations on the independent forms.
#include "convert/NumberReader.h"

#include "tests/reference/IndependentNumbers.h"

namespace pellowrin {

bool ReadField(std::string_view line, std::string_view separator, bool requirePoint,
               std::int64_t& cursor, double& value) {
    return independent::ReadFieldAt(line, separator, requirePoint, cursor, value);
}

}  // namespace pellowrin
