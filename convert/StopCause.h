#pragma once

#include "base/LineNumber.h"

namespace pellowrin {

// Why a run stopped, where the cause is plain enough to say what to do about it: a fact the run
// records where it stops, never read back from a message's words.
enum class StopKind {
    None,  // the run did not stop, or stopped for a cause of another kind
    // A motion statement before any FROM/, in a clsf that holds neither FROM/ nor USRSEQ/ (the
    // CAM system's plain output).
    NoStartStatements,
    // A motion statement after FROM/, in a clsf that holds no USRSEQ/.
    NoUsrseq,
    // CUTCOM/LEFT or RIGHT without its D number: CUTCOM/LEFT,XYPLAN, CUTCOM/LEFT, CUTCOM/LEFT,
    NoDNumber,
    // The NC file could not be written, and the _ncf folder it goes into does not exist.
    NcfFolderMissing,
    // The NC file exists and the overwrite question was answered no.
    OverwriteDeclined,
};

struct StopCause {
    StopKind kind = StopKind::None;
    LineNumber line = 0;  // the clsf line the run stopped at; 0 when it stopped after the lines

    bool operator==(const StopCause&) const = default;
};

}  // namespace pellowrin
