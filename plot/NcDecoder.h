#pragma once

// Reads an NC program back into tool moves, as a control would run it: the motion, plane and
// distance modes, the axis words, the centre words of arcs. The program carries no absolute
// position, so the moves are added up from a start point that the caller knows.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/Vec3.h"

namespace pellowrin::plot {

enum class MoveKind { Rapid, Cut, Arc };

// The arc planes: first and second axis (the angle runs from the first towards the second) and
// the normal, for G17, G18 and G19.
struct PlaneAxes {
    int first, second, normal;
};
inline constexpr PlaneAxes kPlaneAxes[3] = {{kX, kY, kZ}, {kZ, kX, kY}, {kY, kZ, kX}};

struct Move {
    MoveKind kind = MoveKind::Cut;
    Vec3 from, to;
    // Arcs only: centre, radius (of the start point), the plane's index into kPlaneAxes, the
    // start angle and the signed sweep (negative for G02, clockwise).
    Vec3 center;
    double radius = 0.0;
    int plane = 0;
    double startAngle = 0.0;
    double sweep = 0.0;
};

// The point of an arc at angle a, its normal coordinate moving evenly from the start to the
// end (a helix; the arcs of this program keep it constant).
Vec3 ArcPoint(const Move& arc, double angle);

// The smallest box around everything added; empty until the first point.
struct Extents {
    Vec3 min, max;
    bool empty = true;

    void Add(const Vec3& point);
    // The end point, and for arcs the axis directions that the arc passes strictly inside.
    void AddMove(const Move& move);
};

class NcDecoder {
  public:
    explicit NcDecoder(const Vec3& start) : m_pos(start) {}

    // One block without its line end. True when it moves the tool; move is then filled and the
    // position advanced. Blocks it cannot place (reference returns, settings) move nothing.
    bool Decode(std::string_view block, Move& move);

    const Vec3& Position() const { return m_pos; }

  private:
    Vec3 m_pos;
    int m_motion = -1;  // 0 to 3 for G00 to G03, -1 before any
    int m_plane = 0;
    bool m_incremental = false;  // a control starts in absolute mode (G90)
};

// The lines of a file read in large pieces, so that a program of any size needs no more memory
// than one piece and one line.
class LineReader {
  public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False with the system's reason in error when the file cannot be opened.
    bool Open(const std::string& path, std::string& error);
    // The next line without "\n" or "\r\n"; false at the end. Sets Failed() on a read error.
    bool Next(std::string_view& line);
    bool Failed() const { return m_failed; }
    // The system's error code of the failed read.
    int Error() const { return m_error; }

  private:
    bool Fill();

    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0, m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
    int m_error = 0;
};

// What failed with a file, described as the file services describe the NC file's errors:
// "「path」<what><reason>", the reason that of the system's error code (errno).
std::string DescribeFileError(const std::string& path, std::string_view what, int error);
inline constexpr std::string_view kCannotOpen = "を開けません。";
inline constexpr std::string_view kCannotRead = "を読み込めません。";
inline constexpr std::string_view kCannotWrite = "を書き込めません。";

// Every move of the NC file at path, added up from start, through onMove(const Move&). False
// with the reason in error when the file cannot be read. end receives the final position.
template <class OnMove>
bool DecodeNcFile(const std::string& path, const Vec3& start, OnMove&& onMove, Vec3& end,
                  std::string& error) {
    LineReader reader;
    if (!reader.Open(path, error))
        return false;
    NcDecoder decoder(start);
    Move move;
    std::string_view line;
    while (reader.Next(line)) {
        if (decoder.Decode(line, move))
            onMove(static_cast<const Move&>(move));
    }
    end = decoder.Position();
    if (reader.Failed()) {
        error = DescribeFileError(path, kCannotRead, reader.Error());
        return false;
    }
    return true;
}

}  // namespace pellowrin::plot
