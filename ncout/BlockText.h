#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "ncout/DecimalText.h"

namespace pellowrin {

// An NC word of the settings as a block copies it: when it is short, its bytes with zeros
// behind them, so that it goes in as one fixed-size copy instead of a call of variable length.
struct BlockWord {
    static constexpr std::size_t kPadded = 16;
    std::string_view text;
    char padded[kPadded] = {};
    bool Short() const { return text.size() < kPadded; }

    BlockWord() = default;
    explicit BlockWord(std::string_view word) : text(word) {
        if (Short() && !word.empty())
            std::memcpy(padded, word.data(), word.size());
    }
};

// The text of one NC block put together on the stack and appended to the NC text in one piece.
// A block that does not fit (words of the settings can be long) goes out in several pieces, in
// the same order.
class BlockText {
  public:
    explicit BlockText(std::string& out) : m_out(out) {}
    BlockText(const BlockText&) = delete;
    BlockText& operator=(const BlockText&) = delete;

    void Add(const BlockWord& word) {
        if (word.Short() && BlockWord::kPadded <= kSize - m_used) {
            std::memcpy(m_buffer + m_used, word.padded, BlockWord::kPadded);
            m_used += word.text.size();
            return;
        }
        Add(word.text);
    }

    void Add(std::string_view text) {
        // An empty view may have no data at all, which memcpy must not be given.
        if (text.empty())
            return;
        if (text.size() > kSize - m_used) {
            Spill();
            if (text.size() > kSize) {
                m_out.append(text);
                return;
            }
        }
        std::memcpy(m_buffer + m_used, text.data(), text.size());
        m_used += text.size();
    }

    void Add(char c) {
        if (m_used == kSize)
            Spill();
        m_buffer[m_used++] = c;
    }

    // Appends the "%.Nf" text of value without the zeros at the end of its decimals.
    void AddTrimmedFixed(double value, int decimals) {
        if (kMaxFixedText > kSize - m_used)
            Spill();
        m_used += WriteTrimmedFixed(m_buffer + m_used, value, decimals);
    }

    void AddInteger(int value) {
        if (kIntegerText > kSize - m_used)
            Spill();
        char* const at = m_buffer + m_used;
        m_used += static_cast<std::size_t>(std::to_chars(at, at + kIntegerText, value).ptr - at);
    }

    // Hands what is written to the NC text; the block is complete.
    void End() { Spill(); }

  private:
    void Spill() {
        m_out.append(m_buffer, m_used);
        m_used = 0;
    }

    static constexpr std::size_t kSize = 2048;
    static constexpr std::size_t kIntegerText = 12;  // sign and ten digits
    static_assert(kSize >= kMaxFixedText);
    std::string& m_out;
    std::size_t m_used = 0;
    char m_buffer[kSize];
};

}  // namespace pellowrin
