#include "ncout/NcWriter.h"

#include <utility>

#include "base/Words.h"
#include "ncout/DecimalText.h"

namespace pellowrin {

// These operations alone write m_lastMotion, m_lastPlane and m_lastFeed, so each rule of when a
// modal word is written stands here once.

void NcWriter::Begin(const std::vector<std::string>& ncWords, int digits, std::size_t chunkBytes,
                     std::uint64_t mostBytes) {
    m_digits = digits;
    const std::size_t footer = ncWords[kNcFooter].size();
    m_room = mostBytes > footer ? mostBytes - footer : 0;
    PrepareBlockWords(ncWords);
    m_lastMotion = -1;
    m_lastPlane = -1;
    m_lastFeed = 0;
    m_blockWriter = nullptr;
    m_ncFile.reset();
    m_pieces = NcPieces(nullptr, chunkBytes);
    m_ncText = ncWords[kNcProgramStart];
    m_statistics = RunStatistics();
}

double NcWriter::RoundDiff(double a, double b) const {
    return RoundToDecimals(a - b, m_digits);
}

bool NcWriter::WordFits(double rounded) const {
    return FitsNcWord(rounded, m_digits);
}

bool NcWriter::WordsFit(const Vec3& rounded) const {
    return WordFits(rounded[kX]) && WordFits(rounded[kY]) && WordFits(rounded[kZ]);
}

std::string NcWriter::FormatWord(const std::string& letter, bool dropZero, double value) const {
    std::string word;
    FormatWord(word, letter, dropZero, value);
    return word;
}

void NcWriter::FormatWord(std::string& out, const std::string& letter, bool dropZero,
                          double value) const {
    BlockText text(out);
    AddWord(text, BlockWord(letter), dropZero, value, m_digits);
    text.End();
}

void NcWriter::PrepareBlockWords(const std::vector<std::string>& ncWords) {
    m_blockWords.clear();
    for (const std::string& word : ncWords)
        m_blockWords.emplace_back(word);
}

void NcWriter::ChooseMotionWord(BlockWords& words, int word) {
    words.Lead(word);
    // The program must switch the control to incremental mode before its first move, whatever
    // kind of move that is: the headers leave it absolute.
    if (m_lastMotion < kNcG00)
        words.Lead(kNcG91);
    m_lastMotion = word;
}

void NcWriter::ChoosePlaneWord(BlockWords& words, int plane) {
    words.Lead(plane);
    m_lastPlane = plane;
}

void NcWriter::ChooseCompensationWord(BlockWords& words, int word) {
    // Compensation works in the XY plane: while no plane word has been written the control's
    // plane is whatever it was left in, so G17 goes in front.
    if (m_lastPlane < 0)
        ChoosePlaneWord(words, kNcG17);
    words.Lead(word);
}

void NcWriter::ChooseFeedWord(BlockWords& words, int feed) {
    words.hasFeed = true;
    words.feed = feed;
    m_lastFeed = feed;
}

void NcWriter::WriteBlockWords(const BlockWords& words) {
    if (m_blockWriter != nullptr) {
        m_blockWriter->Add(m_ncText, words);
        return;
    }
    BlockText out(m_ncText);
    WriteBlock(out, words, m_blockWords, m_digits);
}

void NcWriter::EmitMotionBlock(const NcBlock& block) {
    BlockWords words;
    // The first rapid block of a program states all three axes, zeros included, so that its
    // first position is written out in full.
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
    words.centreWords = block.centreWords;
    words.centreOffsets = block.centreOffsets;
    WriteBlockWords(words);
}

void NcWriter::EmitFeedMove(bool forceFeed, const Vec3& delta, int feed) {
    // The moves that arcs turn into carry their G01 and F always, modal or not.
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

void NcWriter::HandTextToFile() {
    m_ncFile->Append(m_ncText);
    m_ncText.clear();
}

void NcWriter::FlushNcText() {
    // Behind the blocks that the writing thread has not written yet; it cuts the pieces where
    // they would be cut here.
    if (m_blockWriter != nullptr) {
        m_blockWriter->AddText(m_ncText);
        return;
    }
    m_pieces.AtHandOverPoint(m_ncText);
}

bool NcWriter::NcTextTooLarge() const {
    if (m_blockWriter != nullptr)
        return m_blockWriter->Stopped();
    return m_pieces.HandedBytes() + m_ncText.size() > m_room;
}

bool NcWriter::StartBehind(std::optional<BlockWriter>& slot, std::size_t batchBlocks,
                           const LineNumber& runLine, Parallelism::Helpers helper) {
    slot.emplace(m_blockWords, m_digits, NcPieces(m_ncFile.get(), m_pieces.ChunkBytes()),
                 batchBlocks, runLine, m_room, std::move(helper));
    if (!slot->Started())
        return false;
    m_blockWriter = &*slot;
    return true;
}

std::optional<BlockWriter::Outcome> NcWriter::FinishBehind(LineNumber& line) {
    BlockWriter* const writer = std::exchange(m_blockWriter, nullptr);
    if (writer == nullptr)
        return std::nullopt;
    const BlockWriter::Outcome outcome = writer->Finish(line);
    if (outcome == BlockWriter::Outcome::Written)
        writer->TakeRest(m_ncText);
    return outcome;
}

void NcWriter::AccountMove(const Vec3& delta, double feed, bool cutting) {
    const double length = delta.Length();
    (cutting ? m_statistics.cutDist : m_statistics.rapidDist) += length;
    m_statistics.time += length / feed;
}

void NcWriter::MakeStatisticsTexts() {
    RunStatistics& s = m_statistics;
    const auto number = [this](double value) { return FormatFixed(value, m_digits); };
    const auto text = [&s](StatField field) -> std::string& {
        return s.texts[static_cast<std::size_t>(field)];
    };
    text(StatField::MinX) = number(s.min[kX]);
    text(StatField::MinY) = number(s.min[kY]);
    text(StatField::MinZ) = number(s.min[kZ]);
    text(StatField::MaxX) = number(s.max[kX]);
    text(StatField::MaxY) = number(s.max[kY]);
    text(StatField::MaxZ) = number(s.max[kZ]);
    text(StatField::Time) = FormatFixed(s.time, 1);
    text(StatField::RapidDistance) = number(s.rapidDist);
    text(StatField::CuttingDistance) = number(s.cutDist);
    text(StatField::ArcCount) = std::to_string(s.arcCount);
    text(StatField::LineConversionCount) = std::to_string(s.lineConvCount);
    text(StatField::OffPlaneCount) = std::to_string(s.offPlaneCount);
    text(StatField::MaxRDifference) = number(s.maxRDiff);
    text(StatField::MaxOffPlane) = number(s.maxOffPlane);
    text(StatField::MaxCenterMove) = number(s.maxCenterMove);
}

}  // namespace pellowrin
