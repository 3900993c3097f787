#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/LineNumber.h"
#include "base/Vec3.h"
#include "convert/RunListener.h"
#include "convert/RunNotice.h"
#include "convert/StopCause.h"
#include "ncout/RunStatistics.h"
#include "platform/TextBuffer.h"

namespace pellowrin {

// What stopped a run, by what its status line says of it.
enum class RunErrorKind {
    None,
    NoClsf,       // no clsf chosen
    ClsfOpen,     // the clsf could not be read
    Position,     // a statement where the order of statements does not allow it
    Number,       // a field missing or invalid, or a move that no NC word can hold
    Statement,    // a statement whose words are not those of its kind
    MissingFeed,  // a cutting move before any feed
    FullCircle,   // an arc that ends where it started
    Radius,       // a radius that no arc block or chords can give
    Plane,        // a circle's axis outside the three planes
    StartPoint,   // an arc's start point off its circle
    EndPoint,     // an arc's end point off its circle
    LineStart,    // a word that only stands inside a statement begins the line
    NoCompOff,    // compensation still on at the end of the clsf
    NcTooLarge,   // the NC text grew beyond its bound
    OutOfMemory,
};

struct RunError {
    RunErrorKind kind = RunErrorKind::None;
    // The clsf line that the status text names; 0 when it names none.
    LineNumber line = 0;
    // The statement word that the status text names ("" when none).
    std::string word;
};

// How a conversion run ended.
enum class RunOutcome { Written, Error, Declined, FileError, NotStarted };

// A message box of the run, with the user's answer.
struct RunMessage {
    std::string text;
    BoxStyle style = BoxStyle::Ok;
    BoxAnswer answer = BoxAnswer::Ok;
};

// Everything a run leaves for its caller to show or report.
struct RunResult {
    RunOutcome outcome = RunOutcome::NotStarted;
    // What stopped the run where outcome is Error (kind None otherwise); error.line is the clsf
    // line its status text names, 0 when none.
    RunError error;
    std::vector<RunMessage> messages;  // in the order shown
    std::string status;                // the status line as the run left it
    RunStatistics statistics;
    // The statement words the run did not convert, in the order of their first appearance; views
    // into clsfText. Cut: there were more distinct ones than a run keeps.
    std::vector<std::string_view> unusedWords;
    bool unusedWordsCut = false;
    // Those words as the status line of a written program lists them ("" otherwise).
    std::string unusedWordList;
    Vec3 from;  // the FROM/ point: where the NC program's increments start
    Vec3 end;   // where the NC program left the tool
    std::string ncPath;
    // The clsf text as the run read it (UTF-8), held where the views into it cannot move.
    std::unique_ptr<TextBuffer> clsfText = std::make_unique<TextBuffer>();
    StopCause stopCause;  // why the run stopped, where the cause is plain
    RunNotices notices;   // what the run met that did not stop it, in the order met
};

}  // namespace pellowrin
