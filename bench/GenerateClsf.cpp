// Writes a generated clsf: pellowrin_gen_clsf LINES FILE [SEED] for the surface-milling program
// of that many lines, pellowrin_gen_clsf --arcs ARCS FILE [SEED] for that many quarter arcs.
// Prints the number of lines written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/ArcClsfGenerator.h"
#include "bench/ClsfGenerator.h"

namespace {

// Streams a generated clsf to disk piece by piece, so the whole text is never held here. main
// picks the generator from the arguments, and Write needs only its Next and Lines. The exit status
// is 0 when the file was written, 1 on a file error and 64 on wrong usage.
template <typename Generator>
int Write(Generator& generator, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return 1;
    }
    std::string chunk;
    bool more = true;
    while (more) {
        more = generator.Next(chunk);
        // Small pieces gather until the chunk reaches 1 MiB; the second condition writes the
        // remainder after the last Next.
        if (chunk.size() >= (1u << 20) || !more) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
                std::perror(path);
                std::fclose(file);
                return 1;
            }
            chunk.clear();
        }
    }
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write and
    // no line count is printed.
    if (std::fclose(file) != 0) {
        std::perror(path);
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(generator.Lines()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool arcs = argc > 1 && std::strcmp(argv[1], "--arcs") == 0;
    const int first = arcs ? 2 : 1;
    // With --arcs the count is argv[2] and the file argv[3], so argc must be at least 4; without
    // it, 3.
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: %s LINES FILE [SEED]\n       %s --arcs ARCS FILE [SEED]\n",
                     argv[0], argv[0]);
        return 64;
    }
    const auto count = std::strtoull(argv[first], nullptr, 10);
    const auto seed = argc > first + 2 ? std::strtoull(argv[first + 2], nullptr, 10) : 1;
    if (arcs) {
        pellowrin::gen::ArcClsfGenerator generator(count, seed);
        return Write(generator, argv[first + 1]);
    }
    pellowrin::gen::ClsfGenerator generator(count, seed);
    return Write(generator, argv[first + 1]);
}
