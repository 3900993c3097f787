#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/RunNotice.h"

namespace pellowrin::cli {

// A doubt about a written NC program that the conversion itself does not stop on.
struct Warning {
    std::string code;  // stable, for scripts
    std::string text;  // Japanese, for people
};

inline constexpr const char* kWarnUnconvertedMotion = "unconverted_motion";
inline constexpr const char* kWarnNoEndOfPath = "no_end_of_path";
inline constexpr const char* kWarnNoMotion = "no_motion";
inline constexpr const char* kWarnRadiusMismatch = "radius_mismatch";
inline constexpr const char* kWarnChords = "chords";

// The APT words that move the tool (or, as CYCLE, change what the following moves do). Among
// the unused words they mean motion that the NC program does not make.
std::span<const std::string_view> MotionWords();

// An unused word as a motion word: blanks around it dropped, ASCII letters in upper case, so
// that an indented or lower-case GOTO/ counts as the motion it is. "" when it is none.
std::string_view MotionWordOf(std::string_view unusedWord);

// The warnings about one run, from the clsf text as the run read it, the run's unused words,
// whether the program moves the tool at all and what the run noticed. In the order of the
// codes above, the noticed ones in the order the run met them.
std::vector<Warning> FindWarnings(std::string_view clsfText,
                                  const std::vector<std::string_view>& unusedWords,
                                  bool programMoves, const RunNotices& notices);

}  // namespace pellowrin::cli
