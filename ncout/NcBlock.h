#pragma once

#include <array>
#include <cstdint>

#include "base/Vec3.h"

namespace pellowrin {

// What one motion block of a GOTO/ is. The handler fills in what the move is; the writer
// (EmitMotionBlock) decides from the modal state which of these words the block carries.
struct NcBlock {
    int motion = -1;    // m_ncWords index of G00, G01, G02 or G03
    int plane = -1;     // arc blocks: G17, G18 or G19; -1 for straight moves
    int compWord = -1;  // G40, G41 or G42 that this block switches to; -1 for none
    Vec3 delta;         // the X, Y, Z increments, rounded
    // An arc block's centre words, I, J or K of its plane's two axes (m_ncWords indices, -1 for
    // none), and their values: the centre's offsets from the arc's start, rounded.
    std::array<std::int8_t, 2> centreWords{-1, -1};
    std::array<double, 2> centreOffsets{};
    int feed = 0;      // feed of a cutting move; 0 for a rapid move, which has none
    int dNumber = -1;  // offset number that goes with G41 or G42
};

// The words one block carries, in their order, once the modal rules have chosen them: what
// writing the block needs and nothing of the modal state.
struct BlockWords {
    static constexpr int kMostLeadWords = 4;         // motion, G91, plane or G17, compensation
    std::array<std::int8_t, kMostLeadWords> lead{};  // m_ncWords indices before the axis words
    std::int8_t leadCount = 0;
    // Bits, so that the centre words' indices fit in the same eight bytes: a block waiting to be
    // written behind the run takes one cache line with the line it came from.
    bool dropZero : 1 = true;  // zero increments left out
    bool hasFeed : 1 = false;
    bool hasDNumber : 1 = false;
    std::array<std::int8_t, 2> centreWords{-1, -1};  // an arc block's, after the axis words
    Vec3 delta;
    std::array<double, 2> centreOffsets{};
    int feed = 0;
    int dNumber = 0;

    void Lead(int word) {
        lead[static_cast<std::size_t>(leadCount++)] = static_cast<std::int8_t>(word);
    }
};

}  // namespace pellowrin
