#pragma once

#include <string>
#include <string_view>

namespace pellowrin::cli {

// Text for a terminal, which would obey the control characters in it (an ESC sequence in a
// file name or a clsf word can move the cursor, recolour or retitle the window): every C0
// control character but the line feed (and that too unless keepLineFeeds), DEL and the C1
// controls of UTF-8 are shown as \xNN (\u00NN for C1). Files and JSON keep the bytes.
std::string EscapeControls(std::string_view text, bool keepLineFeeds = true);

}  // namespace pellowrin::cli
