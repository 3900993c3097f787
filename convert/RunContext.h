#pragma once

#include <string>
#include <string_view>

#include "base/LineNumber.h"
#include "convert/LineScan.h"
#include "convert/LineWords.h"

namespace pellowrin {

// Sequence states of a run: which statement was accepted last.
enum SeqState : int {
    kSeqNothing = -1,
    kSeqFrom = 1,
    kSeqUsrseq = 2,
    kSeqRapid = 3,
    kSeqGoto = 4,
    kSeqCircle = 5,
};

// What one conversion run keeps from line to line and shares between the statement handlers.
// Created at the start of a run, discarded at its end.
struct RunContext {
    std::string_view clsfText;  // the whole clsf text, held by the run's result
    std::size_t lineStart = 0;
    std::string_view lineText;  // the current line of clsfText, without its line feed
    LineWords lineWords;        // the ignored and statement words by their first byte
    // What the reading threads found out about the current line; null when the run reads the
    // line itself.
    const ScannedLine* scanned = nullptr;
    LineNumber lineNo = 0;
    int wordIndex = 0;
    bool noStatement = true;
    int seqState = kSeqNothing;
    int feedRate = 0;
    int pendingCompWord = -1;
    int compDNumber = -1;
    int arcPlane = -1;
    bool arcAxisNegative = false;
    double arcStartAngle = 0.0;
    std::string ijkWords;
    // Line of the CIRCLE/ that the next GOTO/ completes: the full-circle error names it even
    // when other lines stand between the two.
    LineNumber circleLineNo = 0;
    // How far that CIRCLE/'s start point lies from its circle.
    double circleStartRDiff = 0.0;
};

}  // namespace pellowrin
