#pragma once

#include <string>
#include <string_view>

#include "platform/TextBuffer.h"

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

// How a text file is encoded, as far as its first bytes tell: a byte-order mark, or for UTF-16
// and UTF-32 without one, the NUL bytes that ASCII characters have in them.
enum class TextForm { Utf8, Utf8WithMark, Utf16Le, Utf16Be, Utf32Le, Utf32Be };
TextForm DetectTextForm(std::string_view bytes);

// Text as a file held it, made the UTF-8 text it stands for: a UTF-8 byte-order mark is skipped
// without moving a byte, UTF-16 and UTF-32 are decoded (their byte-order mark dropped, a CR
// directly before an LF too, as reading drops it from UTF-8, a broken unit becoming U+FFFD).
// Decoding is done in place; only text that grows beyond its own size takes new memory. Any
// other text, UTF-8 or not, stays as it is. Returns the form found.
TextForm DecodeTextToUtf8(TextBuffer& text);

}  // namespace pellowrin
