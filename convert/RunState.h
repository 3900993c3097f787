#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/LineNumber.h"
#include "base/Vec3.h"
#include "convert/ArcStatus.h"
#include "convert/LineScan.h"
#include "convert/LineWords.h"
#include "convert/NumberReader.h"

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

// Everything one conversion run keeps from line to line and shares between the statement
// handlers. Each run makes its own and drops it at its end, so nothing of one run reaches the
// next.
struct RunState {
    explicit RunState(std::string_view fieldSeparator) : reader(fieldSeparator) {}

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
    // The fields of the statement in hand.
    NumberReader reader;

    int seqState = kSeqNothing;
    int feedRate = 0;
    int pendingCompWord = -1;
    int compDNumber = -1;

    // Where the NC program has taken the tool, and where the GOTO/ in hand goes.
    Vec3 pos, target;
    // The FROM/ point: where the NC program's first increment starts (it holds no absolute point).
    Vec3 from;

    // The circle of the next arc.
    Vec3 center, axis;
    double radius = 0.0;
    ArcStatus arcStatus = ArcStatus::Normal;
    int arcPlane = -1;
    bool arcAxisNegative = false;
    double arcStartAngle = 0.0;
    // The values of its arc block's centre words: the centre's offsets from the start, rounded.
    std::array<double, 2> centreOffsets{};
    // Line of the CIRCLE/ that the next GOTO/ completes: the full-circle error names it even
    // when other lines stand between the two.
    LineNumber circleLineNo = 0;
    // How far that CIRCLE/'s start point lies from its circle.
    double circleStartRDiff = 0.0;

    // Chord blocks of the run, and the line at which they became more than a program should
    // hold (0 while they are not).
    std::int64_t chordBlocks = 0;
    LineNumber chordsNoticeLine = 0;
};

}  // namespace pellowrin
