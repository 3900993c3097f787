// Writes a generated clsf of the given number of lines: pellowrin_gen_clsf LINES FILE [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ClsfGenerator.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LINES FILE [SEED]\n", argv[0]);
        return 64;
    }
    const auto lines = std::strtoull(argv[1], nullptr, 10);
    const auto seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    pellowrin::gen::ClsfGenerator generator(lines, seed);
    std::string chunk;
    bool more = true;
    while (more) {
        more = generator.Next(chunk);
        if (chunk.size() >= (1u << 20) || !more) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
                std::perror(argv[2]);
                return 1;
            }
            chunk.clear();
        }
    }
    if (std::fclose(file) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(generator.Lines()));
    return 0;
}
