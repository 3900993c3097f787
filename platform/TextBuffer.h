#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace pellowrin {

// The text of a file as it was read. A small file is a string; a large one is a block of memory
// that the reading threads fill without its being cleared first, which for a few hundred
// megabytes takes about as long as the reading itself.
class TextBuffer {
  public:
    TextBuffer() = default;
    explicit TextBuffer(std::string text) : m_string(std::move(text)) {}

    std::string_view View() const {
        const std::string_view all =
            m_block ? std::string_view(m_block.get(), m_blockSize) : std::string_view(m_string);
        return all.substr(m_start);
    }
    // The bytes of View(), to be rewritten in place.
    char* Data() { return (m_block ? m_block.get() : m_string.data()) + m_start; }
    // Gives the memory back.
    void Clear() {
        m_block.reset();
        m_blockSize = 0;
        m_start = 0;
        std::string().swap(m_string);
    }

    // The text is this string from now on.
    void Assign(std::string text) {
        Clear();
        m_string = std::move(text);
    }

    // The text is a block of size bytes from now on, their values unset: the caller writes them
    // all, then may make the block shorter with Shrink.
    char* Allocate(std::size_t size) {
        Clear();
        m_block = std::make_unique_for_overwrite<char[]>(size);
        m_blockSize = size;
        return m_block.get();
    }
    // The text keeps its first size bytes.
    void Shrink(std::size_t size) {
        size = std::min(size, View().size());
        if (m_block) {
            m_blockSize = m_start + size;
        } else {
            m_string.resize(m_start + size);
        }
    }
    // The text starts count bytes later; nothing is moved or copied.
    void DropFront(std::size_t count) { m_start += std::min(count, View().size()); }

  private:
    std::string m_string;
    std::unique_ptr<char[]> m_block;
    std::size_t m_blockSize = 0;
    std::size_t m_start = 0;  // where the text begins in the string or the block
};

}  // namespace pellowrin
