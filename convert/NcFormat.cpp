#include <string>

#include "base/Words.h"
#include "convert/Converter.h"
#include "ncout/BlockText.h"
#include "ncout/BlockWriter.h"
#include "ncout/DecimalText.h"
#include "ncout/NcBlock.h"

namespace pellowrin {

// The NC writer. These operations alone write m_lastMotion, m_lastPlane and m_lastFeed (the run
// start resets them in ResetStatistics), so each rule of when a modal word is written stands
// here once.

double Converter::RoundDiff(double a, double b) const {
    // What printing a - b with m_settings.digits decimals and reading the text back gives, positive
    // zero for a difference that rounds to zero (it must never print as "-0.").
    return RoundToDecimals(a - b, m_settings.digits);
}

bool Converter::WordFits(double rounded) const {
    return FitsNcWord(rounded, m_settings.digits);
}

bool Converter::WordsFit(const Vec3& rounded) const {
    return WordFits(rounded[kX]) && WordFits(rounded[kY]) && WordFits(rounded[kZ]);
}

std::string Converter::FormatWord(const std::string& letter, bool dropZero, double value) const {
    std::string word;
    FormatWord(word, letter, dropZero, value);
    return word;
}

void Converter::FormatWord(std::string& out, const std::string& letter, bool dropZero,
                           double value) const {
    BlockText text(out);
    AddWord(text, BlockWord(letter), dropZero, value, m_settings.digits);
    text.End();
}

void Converter::PrepareBlockWords() {
    m_blockWords.clear();
    for (const std::string& word : m_settings.ncWords)
        m_blockWords.emplace_back(word);
}

int Converter::ModalPlane() const {
    return m_lastPlane;
}

void Converter::ChooseMotionWord(BlockWords& words, int word) {
    words.Lead(word);
    // The program must switch the control to incremental mode before its first move, whatever
    // kind of move that is: the headers leave it absolute.
    if (m_lastMotion < kNcG00)
        words.Lead(kNcG91);
    m_lastMotion = word;
}

void Converter::ChoosePlaneWord(BlockWords& words, int plane) {
    words.Lead(plane);
    m_lastPlane = plane;
}

void Converter::ChooseCompensationWord(BlockWords& words, int word) {
    // Compensation works in the XY plane: while no plane word has been written the control's
    // plane is whatever it was left in, so G17 goes in front.
    if (m_lastPlane < 0)
        ChoosePlaneWord(words, kNcG17);
    words.Lead(word);
}

void Converter::ChooseFeedWord(BlockWords& words, int feed) {
    words.hasFeed = true;
    words.feed = feed;
    m_lastFeed = feed;
}

void Converter::WriteBlockWords(const BlockWords& words, std::string_view ijkWords) {
    // Straight moves may be written behind the run; an arc block's centre words are text of the
    // run's, so it is written here, in order with the rest.
    if (m_blockWriter != nullptr && ijkWords.empty()) {
        m_blockWriter->Add(m_ncText, words);
        return;
    }
    BlockText out(m_ncText);
    WriteBlock(out, words, ijkWords, m_blockWords, m_settings.digits);
}

void Converter::EmitMotionBlock(const NcBlock& block) {
    BlockWords words;
    // The first rapid block of a run states all three axes, zeros included, so that the
    // program's first position is written out in full.
    words.dropZero = !(block.motion == kNcG00 && m_lastMotion < kNcG00);
    // Motion and plane words are modal: written only when they change.
    if (block.motion != m_lastMotion)
        ChooseMotionWord(words, block.motion);
    if (block.plane >= 0 && block.plane != m_lastPlane)
        ChoosePlaneWord(words, block.plane);
    if (block.compWord >= 0)
        ChooseCompensationWord(words, block.compWord);
    words.delta = block.delta;
    // The feed is modal too; a rapid move has none and leaves the last one standing.
    if (block.feed > 0 && block.feed != m_lastFeed)
        ChooseFeedWord(words, block.feed);
    // The offset number belongs to the block that switches compensation on.
    if (block.compWord == kNcG41 || block.compWord == kNcG42) {
        words.hasDNumber = true;
        words.dNumber = block.dNumber;
    }
    WriteBlockWords(words, block.ijkWords);
}

void Converter::EmitFeedMove(bool forceFeed, const Vec3& delta, int feed) {
    // The moves that arcs turn into carry their G01 and F always, modal or not; without
    // forceFeed they keep the feed last written.
    const int blockFeed = forceFeed || m_lastFeed < 1 ? feed : m_lastFeed;
    BlockWords words;
    ChooseMotionWord(words, kNcG01);
    words.delta = delta;
    ChooseFeedWord(words, blockFeed);
    WriteBlockWords(words);
    AccountMove(delta, m_lastFeed, true);
    // One statement can write millions of chords.
    FlushNcText();
}

}  // namespace pellowrin
