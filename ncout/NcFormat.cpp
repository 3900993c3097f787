#include <string>

#include "app/MyDlg.h"
#include "app/Words.h"
#include "ncout/DecimalText.h"
#include "ncout/NcBlock.h"

namespace pellowrin {

// The NC writer. These operations alone write m_lastMotion, m_lastPlane and m_lastFeed (the run
// start resets them in ResetStatistics), so each rule of when a modal word is written stands
// here once.

double MyDlg::RoundDiff(double a, double b) const {
    // What printing a - b with m_digits decimals and reading the text back gives, positive zero
    // for a difference that rounds to zero (it must never print as "-0.").
    return RoundToDecimals(a - b, m_digits);
}

std::string MyDlg::FormatWord(const std::string& letter, bool dropZero, double value) const {
    std::string word;
    FormatWord(word, letter, dropZero, value);
    return word;
}

void MyDlg::FormatWord(std::string& out, const std::string& letter, bool dropZero,
                       double value) const {
    if (value == 0.0 && dropZero)
        return;
    out += letter;
    // Trailing zeros are decimals only behind the point; without decimals, 10 stays X10.
    AppendTrimmedFixed(out, value, m_digits);
}

int MyDlg::ModalPlane() const {
    return m_lastPlane;
}

void MyDlg::EmitMotionWord(int word) {
    m_ncText += m_ncWords[word];
    // The program must switch the control to incremental mode before its first move, whatever
    // kind of move that is: the headers leave it absolute.
    if (m_lastMotion < kNcG00)
        m_ncText += m_ncWords[kNcG91];
    m_lastMotion = word;
}

void MyDlg::EmitPlaneWord(int plane) {
    m_ncText += m_ncWords[plane];
    m_lastPlane = plane;
}

void MyDlg::EmitCompensationWord(int word) {
    // Compensation works in the XY plane: while no plane word has been written the control's
    // plane is whatever it was left in, so G17 goes in front.
    if (m_lastPlane < 0)
        EmitPlaneWord(kNcG17);
    m_ncText += m_ncWords[word];
}

void MyDlg::EmitAxisWords(const Vec3& delta, bool dropZero) {
    for (int axis = kX; axis <= kZ; ++axis) {
        FormatWord(m_ncText, m_ncWords[kNcX + axis], dropZero, delta[axis]);
    }
}

void MyDlg::EmitFeedWord(int feed) {
    m_ncText += m_ncWords[kNcF];
    m_ncText += std::to_string(feed);
    m_lastFeed = feed;
}

void MyDlg::EmitMotionBlock(const NcBlock& block) {
    // The first rapid block of a run states all three axes, zeros included, so that the
    // program's first position is written out in full.
    const bool dropZero = !(block.motion == kNcG00 && m_lastMotion < kNcG00);
    // Motion and plane words are modal: written only when they change.
    if (block.motion != m_lastMotion)
        EmitMotionWord(block.motion);
    if (block.plane >= 0 && block.plane != m_lastPlane)
        EmitPlaneWord(block.plane);
    if (block.compWord >= 0)
        EmitCompensationWord(block.compWord);
    EmitAxisWords(block.delta, dropZero);
    m_ncText += block.ijkWords;
    // The feed is modal too; a rapid move has none and leaves the last one standing.
    if (block.feed > 0 && block.feed != m_lastFeed)
        EmitFeedWord(block.feed);
    // The offset number belongs to the block that switches compensation on.
    if (block.compWord == kNcG41 || block.compWord == kNcG42) {
        m_ncText += m_ncWords[kNcD];
        m_ncText += std::to_string(block.dNumber);
    }
    m_ncText += '\n';
}

void MyDlg::EmitFeedMove(bool forceFeed, const Vec3& delta, int feed) {
    // The moves that arcs turn into carry their G01 and F always, modal or not; without
    // forceFeed they keep the feed last written.
    const int blockFeed = forceFeed || m_lastFeed < 1 ? feed : m_lastFeed;
    EmitMotionWord(kNcG01);
    EmitAxisWords(delta, true);
    EmitFeedWord(blockFeed);
    m_ncText += '\n';
    AccountMove(delta, m_lastFeed, true);
    // One statement can write millions of chords.
    FlushNcText();
}

}  // namespace pellowrin
