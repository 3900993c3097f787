#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileServices.h"

namespace pellowrin {

// Where the NC text is cut into the pieces that go to its file: once it has grown to a chunk,
// and only at a point where the run itself hands its text over (a line's end, a move that an
// arc turns into). The run and the thread that writes blocks behind it both cut through this,
// so that a write that fails, or memory that runs out, in a piece is met at the same line
// either way.
class NcPieces {
  public:
    NcPieces() = default;
    NcPieces(PendingFile* file, std::size_t chunkBytes)
        : m_file(file), m_chunkBytes(std::max<std::size_t>(chunkBytes, 1)) {}

    // Without a file to go to (none could be made) the text is dropped: the save step reports
    // why, and nothing is written.
    void SetFile(PendingFile* file) { m_file = file; }
    std::size_t ChunkBytes() const { return m_chunkBytes; }

    // At a point where the run hands its text over: text goes to the file, and is emptied, once
    // it has grown to a chunk.
    void AtHandOverPoint(std::string& text) {
        if (text.size() < m_chunkBytes)
            return;
        if (m_file != nullptr)
            m_file->Append(text);
        m_handedBytes += text.size();
        text.clear();
    }

    // The bytes handed over so far.
    std::uint64_t HandedBytes() const { return m_handedBytes; }

  private:
    PendingFile* m_file = nullptr;
    std::size_t m_chunkBytes = 1;
    std::uint64_t m_handedBytes = 0;
};

}  // namespace pellowrin
