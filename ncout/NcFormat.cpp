#include "app/MyDlg.h"
#include "app/Words.h"
#include "ncout/DecimalText.h"

namespace pellowrin {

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
    AppendTrimmedFixed(out, value, m_digits);
}

void MyDlg::EmitMotionWord(int word) {
    m_ncText += m_ncWords[word];
    // The program must switch the control to incremental mode before its first move, whatever
    // kind of move that is: the headers leave it absolute.
    if (m_lastMotion < kNcG00)
        m_ncText += m_ncWords[kNcG91];
    m_lastMotion = word;
}

void MyDlg::EmitAxisWords(const Vec3& delta, bool dropZero) {
    for (int axis = kX; axis <= kZ; ++axis) {
        FormatWord(m_ncText, m_ncWords[kNcX + axis], dropZero, delta[axis]);
    }
}

void MyDlg::EmitMotionBlock(const Vec3& delta, bool dropZero, const std::string& ijkWords,
                            const std::string& fWord, const std::string& dWord) {
    EmitAxisWords(delta, dropZero);
    m_ncText += ijkWords;
    m_ncText += fWord;
    m_ncText += dWord;
    m_ncText += '\n';
}

void MyDlg::EmitFeedMove(bool forceFeed, const Vec3& delta, int feed) {
    if (forceFeed || m_lastFeed < 1)
        m_lastFeed = feed;
    EmitMotionWord(kNcG01);
    EmitAxisWords(delta, true);
    m_ncText += m_ncWords[kNcF];
    m_ncText += std::to_string(m_lastFeed);
    m_ncText += '\n';
    AccountMove(delta, m_lastFeed, true);
    // One statement can write millions of chords.
    FlushNcText();
}

}  // namespace pellowrin
