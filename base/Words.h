#pragma once

namespace pellowrin {

// Indices of the statement words of the settings.
enum StmtWord : int {
    kStmtSlash = 0,
    kStmtFrom = 1,
    kStmtUsrseq = 2,
    kStmtRapid = 3,
    kStmtGoto = 4,
    kStmtCircle = 5,
    kStmtFedrat = 6,
    kStmtCutcom = 7,
    kStmtOff = 8,
    kStmtLeft = 9,
    kStmtRight = 10,
    kStmtComma = 11,
};

// The number of statement words: the size of their table and of the run's dispatch table.
inline constexpr int kStmtWordCount = 12;
static_assert(kStmtComma + 1 == kStmtWordCount, "every statement word has its index");

// Indices of the NC words of the settings. The motion, plane and compensation ranges are compared
// as numbers.
enum NcWord : int {
    kNcD = 0,
    kNcF = 1,
    kNcI = 2,
    kNcJ = 3,
    kNcK = 4,
    kNcX = 5,
    kNcY = 6,
    kNcZ = 7,
    kNcG00 = 8,
    kNcG01 = 9,
    kNcG02 = 10,
    kNcG03 = 11,
    kNcG17 = 12,
    kNcG18 = 13,
    kNcG19 = 14,
    kNcG40 = 15,
    kNcG41 = 16,
    kNcG42 = 17,
    kNcG91 = 18,
    kNcProgramStart = 19,
    kNcFooter = 20,
    kNcClsfExtension = 21,
    kNcNcExtension = 22,
    kNcOutputFolder = 23,
};

// The number of NC words: the size of their table.
inline constexpr int kNcWordCount = 24;
static_assert(kNcOutputFolder + 1 == kNcWordCount, "every NC word has its index");

}  // namespace pellowrin
