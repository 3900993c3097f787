#pragma once

#include <string>
#include <string_view>

namespace pellowrin {

bool IsValidUtf8(std::string_view bytes);

// The length of the longest prefix that does not end inside a UTF-8 sequence: what can be
// shown now when the rest of a character may still follow. Bytes that cannot be the start of
// one (a stray continuation byte) do not hold anything back.
std::size_t CompleteUtf8Prefix(std::string_view bytes);

// Decodes bytes of the Japanese code page 932 (Shift JIS with its extensions) to UTF-8.
// Bytes that decode to nothing become U+FFFD, so the result is never empty for non-empty input.
std::string DecodeCp932(std::string_view bytes);

// Text as a user should see it: valid UTF-8 as it is, anything else decoded as code page 932.
std::string DecodeForDisplay(std::string_view bytes);

// A status line lists clsf words separated by ","; each piece between commas is decoded on its
// own, so one word in another encoding does not garble the rest.
std::string DecodeListForDisplay(std::string_view bytes);

}  // namespace pellowrin
