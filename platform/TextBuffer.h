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
        return m_block ? std::string_view(m_block.get(), m_blockSize) : std::string_view(m_string);
    }
    // Gives the memory back.
    void Clear() {
        m_block.reset();
        m_blockSize = 0;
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
    void Shrink(std::size_t size) { m_blockSize = std::min(m_blockSize, size); }

  private:
    std::string m_string;
    std::unique_ptr<char[]> m_block;
    std::size_t m_blockSize = 0;
};

}  // namespace pellowrin
