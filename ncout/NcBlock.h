#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/Vec3.h"

namespace pellowrin {

// What one motion block of a GOTO/ is. The handler fills in what the move is; the writer
// (EmitMotionBlock) decides from the modal state which of these words the block carries.
struct NcBlock {
    int motion = -1;            // m_ncWords index of G00, G01, G02 or G03
    int plane = -1;             // arc blocks: G17, G18 or G19; -1 for straight moves
    int compWord = -1;          // G40, G41 or G42 that this block switches to; -1 for none
    Vec3 delta;                 // the X, Y, Z increments, rounded
    std::string_view ijkWords;  // the centre words of an arc block
    int feed = 0;               // feed of a cutting move; 0 for a rapid move, which has none
    int dNumber = -1;           // offset number that goes with G41 or G42
};

// The words one block carries, in their order, once the modal rules have chosen them: what
// writing the block needs and nothing of the modal state.
struct BlockWords {
    static constexpr int kMostLeadWords = 4;         // motion, G91, plane or G17, compensation
    std::array<std::int8_t, kMostLeadWords> lead{};  // m_ncWords indices before the axis words
    std::int8_t leadCount = 0;
    bool dropZero = true;  // zero increments left out
    bool hasFeed = false;
    bool hasDNumber = false;
    Vec3 delta;
    int feed = 0;
    int dNumber = 0;

    void Lead(int word) {
        lead[static_cast<std::size_t>(leadCount++)] = static_cast<std::int8_t>(word);
    }
};

}  // namespace pellowrin
