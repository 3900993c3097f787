#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace pellowrin::test {

// Paths in the program are UTF-8 on every system; std::filesystem is given and asked for UTF-8
// explicitly, since its narrow strings are in the ANSI code page on Windows.
inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The path with every "/" written as the system's separator.
inline std::string Native(const std::string& utf8) {
    return Utf8Of(PathOf(utf8).make_preferred());
}

// A fresh folder on the real file system, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            return;
        std::mt19937_64 random(std::random_device{}() ^
                               static_cast<std::uint64_t>(
                                   std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                base / ("pellowrin-test-" + std::to_string(random() % 1000000000));
            if (std::filesystem::create_directory(candidate, error)) {
                m_path = Utf8Of(candidate);
                return;
            }
        }
    }
    ~TempFolder() {
        if (m_path.empty())
            return;
        std::error_code error;
        // Give back the write permission (folders, and read-only files on Windows) so that
        // removal reaches everything.
        for (auto it = std::filesystem::recursive_directory_iterator(PathOf(m_path), error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_symlink())
                continue;
            std::error_code ignored;
            std::filesystem::permissions(it->path(),
                                         it->is_directory() ? std::filesystem::perms::owner_all
                                                            : std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(PathOf(m_path), error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // A path inside the folder, "/" in name written as the system's separator.
    std::string operator/(const std::string& name) const { return Native(m_path + "/" + name); }

  private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(PathOf(path), std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool MakeFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::create_directory(PathOf(path), error);
}

inline bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(PathOf(path), error);
}

// The names in a folder, sorted; a left-over temporary file shows up here.
inline std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), error)) {
        names.push_back(Utf8Of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

#if !defined(_WIN32)
inline mode_t ModeBits(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}
#endif

}  // namespace pellowrin::test
