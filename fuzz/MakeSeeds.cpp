// Writes the starting corpora of the fuzz targets: the small clsf files of fuzz/seeds, the
// example, and the real clsf files read from where they lie (as they are and with the
// workshop's start statements in front), each behind the bytes that the target takes first.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/RealCorpus.h"

namespace fs = std::filesystem;
namespace corpus = pellowrin::test::corpus;

namespace {

struct Seed {
    std::string name;
    std::string text;
};

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONVERT_CORPUS JSON_CORPUS\n", argv[0]);
        return 64;
    }
    const fs::path source = PELLOWRIN_SOURCE_DIR;
    std::vector<Seed> seeds;
    const auto add = [&seeds](const fs::path& file) {
        seeds.push_back({file.filename().string(), corpus::ReadFile(file)});
    };
    for (const auto& entry : fs::directory_iterator(source / "fuzz" / "seeds"))
        add(entry.path());
    add(source / "examples" / "example.cls");
    if (const auto folder = corpus::CorpusFolder()) {
        for (const auto& entry : fs::directory_iterator(*folder)) {
            if (entry.path().extension() != ".cls" && entry.path().extension() != ".clsf")
                continue;
            add(entry.path());
            seeds.push_back(
                {"prepared-" + seeds.back().name, corpus::Prepare(seeds.back().text).text});
        }
    }

    const fs::path convert = argv[1];
    const fs::path json = argv[2];
    fs::create_directories(convert);
    fs::create_directories(json);
    for (const Seed& seed : seeds) {
        // Plain run; and the check box ticked with an NC file there and the answer Yes.
        Write(convert / (seed.name + "-0"), std::string(1, '\x00') + seed.text);
        Write(convert / (seed.name + "-7"), std::string(1, '\x07') + seed.text);
        // An output folder beside a clsf of a plain name.
        const std::string name = "part.cls";
        Write(json / seed.name,
              std::string(1, '\x04') + static_cast<char>(name.size()) + name + seed.text);
    }
    std::printf("%zu seeds\n", seeds.size());
    return 0;
}
