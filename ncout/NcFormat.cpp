#include <string>

#include "app/MyDlg.h"
#include "app/Words.h"
#include "ncout/BlockText.h"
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
    BlockText text(out);
    FormatWord(text, BlockWord(letter), dropZero, value);
    text.End();
}

void MyDlg::FormatWord(BlockText& out, const BlockWord& letter, bool dropZero, double value) const {
    if (value == 0.0 && dropZero)
        return;
    out.Add(letter);
    // Trailing zeros are decimals only behind the point; without decimals, 10 stays X10.
    out.AddTrimmedFixed(value, m_digits);
}

void MyDlg::PrepareBlockWords() {
    m_blockWords.clear();
    for (const std::string& word : m_ncWords)
        m_blockWords.emplace_back(word);
}

int MyDlg::ModalPlane() const {
    return m_lastPlane;
}

void MyDlg::EmitMotionWord(BlockText& out, int word) {
    out.Add(m_blockWords[word]);
    // The program must switch the control to incremental mode before its first move, whatever
    // kind of move that is: the headers leave it absolute.
    if (m_lastMotion < kNcG00)
        out.Add(m_blockWords[kNcG91]);
    m_lastMotion = word;
}

void MyDlg::EmitPlaneWord(BlockText& out, int plane) {
    out.Add(m_blockWords[plane]);
    m_lastPlane = plane;
}

void MyDlg::EmitCompensationWord(BlockText& out, int word) {
    // Compensation works in the XY plane: while no plane word has been written the control's
    // plane is whatever it was left in, so G17 goes in front.
    if (m_lastPlane < 0)
        EmitPlaneWord(out, kNcG17);
    out.Add(m_blockWords[word]);
}

void MyDlg::EmitAxisWords(BlockText& out, const Vec3& delta, bool dropZero) {
    for (int axis = kX; axis <= kZ; ++axis) {
        FormatWord(out, m_blockWords[kNcX + axis], dropZero, delta[axis]);
    }
}

void MyDlg::EmitFeedWord(BlockText& out, int feed) {
    out.Add(m_blockWords[kNcF]);
    out.AddInteger(feed);
    m_lastFeed = feed;
}

void MyDlg::EmitMotionBlock(const NcBlock& block) {
    BlockText out(m_ncText);
    // The first rapid block of a run states all three axes, zeros included, so that the
    // program's first position is written out in full.
    const bool dropZero = !(block.motion == kNcG00 && m_lastMotion < kNcG00);
    // Motion and plane words are modal: written only when they change.
    if (block.motion != m_lastMotion)
        EmitMotionWord(out, block.motion);
    if (block.plane >= 0 && block.plane != m_lastPlane)
        EmitPlaneWord(out, block.plane);
    if (block.compWord >= 0)
        EmitCompensationWord(out, block.compWord);
    EmitAxisWords(out, block.delta, dropZero);
    out.Add(block.ijkWords);
    // The feed is modal too; a rapid move has none and leaves the last one standing.
    if (block.feed > 0 && block.feed != m_lastFeed)
        EmitFeedWord(out, block.feed);
    // The offset number belongs to the block that switches compensation on.
    if (block.compWord == kNcG41 || block.compWord == kNcG42) {
        out.Add(m_blockWords[kNcD]);
        out.AddInteger(block.dNumber);
    }
    out.Add('\n');
    out.End();
}

void MyDlg::EmitFeedMove(bool forceFeed, const Vec3& delta, int feed) {
    // The moves that arcs turn into carry their G01 and F always, modal or not; without
    // forceFeed they keep the feed last written.
    const int blockFeed = forceFeed || m_lastFeed < 1 ? feed : m_lastFeed;
    BlockText out(m_ncText);
    EmitMotionWord(out, kNcG01);
    EmitAxisWords(out, delta, true);
    EmitFeedWord(out, blockFeed);
    out.Add('\n');
    out.End();
    AccountMove(delta, m_lastFeed, true);
    // One statement can write millions of chords.
    FlushNcText();
}

}  // namespace pellowrin
