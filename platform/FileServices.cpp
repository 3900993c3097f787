/*
 * Holds the parts of the file services that need no system calls of their own: error texts,
 * temporary-name suffixes, an in-memory PendingFile and the switches for tests and benchmarks. By
 * default both Begin methods lead to BufferedPendingFile, which collects the pieces and passes
 * them to WriteTextFileSafely in one call when placed. The hook and the two flags are shared by
 * the whole process.
 */
#include "platform/FileServices.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileServicesShared.h"
#include "platform/TextEncoding.h"

namespace pellowrin {

namespace file_text {

namespace {

constexpr std::string_view kEllipsis = "…";

// The last valid cut at or before limit: never inside a UTF-8 sequence.
std::size_t CharBoundaryAtOrBefore(std::string_view text, std::size_t limit) {
    // Also keeps the loop below from reading text[limit] beyond the end.
    if (limit >= text.size())
        return text.size();
    // Bytes of the form 10xxxxxx continue a character: with one three-byte character and limit 2,
    // this steps back to 0.
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return limit;
}

// The first valid cut at or after from.
std::size_t CharBoundaryAtOrAfter(std::string_view text, std::size_t from) {
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        ++from;
    return from;
}

}  // namespace

std::string Describe(const std::string& path, std::string_view what, std::string_view reason) {
    // Decoded before measuring, because the byte limit applies to the text shown, not to the raw
    // path.
    const std::string shown = DecodeForDisplay(path);
    const std::string_view open = "「";
    const std::string_view close = "」";
    const std::size_t fixed = open.size() + close.size() + what.size() + reason.size();
    std::string text(open);
    if (fixed + shown.size() <= kMaxErrorBytes) {
        text += shown;
    } else if (fixed + kEllipsis.size() < kMaxErrorBytes) {
        // With 66 fixed bytes and a three-byte ellipsis, room is 254 - 66 - 3 = 185. The first
        // test failed, so shown is longer than room and the subtraction below cannot wrap.
        const std::size_t room = kMaxErrorBytes - fixed - kEllipsis.size();
        text += kEllipsis;
        // Moving forward to a boundary can only shorten the tail, so it still fits in room.
        text += shown.substr(CharBoundaryAtOrAfter(shown, shown.size() - room));
    }
    text += close;
    text += what;
    text += reason;
    // Cuts something only when the fixed parts alone exceed the limit; the path is then already
    // left out, and the brackets stand empty.
    text.resize(CharBoundaryAtOrBefore(text, kMaxErrorBytes));
    return text;
}

std::string UniqueSuffix() {
    static std::atomic<unsigned long long> counter{0};
    // Clock, counter and the counter's address are combined: the atomic counter separates calls
    // that read the same clock value, without a lock.
    unsigned long long mix = static_cast<unsigned long long>(
                                 std::chrono::steady_clock::now().time_since_epoch().count()) ^
                             (++counter * 0x9E3779B97F4A7C15ull) ^
                             (reinterpret_cast<std::uintptr_t>(&counter) << 16);
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 10; ++i) {
        // The state is mixed again before each digit, so the ten digits come from ten different
        // states.
        mix ^= mix >> 29;
        mix *= 0xBF58476D1CE4E5B9ull;
        mix ^= mix >> 32;
        suffix += kDigits[mix % 36];
    }
    return suffix;
}

}  // namespace file_text

namespace {

// The text in memory until it is placed, for file services that only write whole files.
class BufferedPendingFile : public PendingFile {
  public:
    // Keeps a reference to the file services, which must therefore outlive this object.
    BufferedPendingFile(FileServices& files, std::string path)
        : m_files(files), m_path(std::move(path)) {}

    void Append(std::string_view text) override { m_text += text; }

    // The text is kept after the call, so a refused Place can be repeated with replace set to
    // true.
    FileStatus Place(bool replace, bool& appeared) override {
        // With replace true the path is not looked at, and appeared is still reset to false.
        appeared = !replace && m_files.PathExists(m_path);
        if (appeared)
            return FileStatus::Ok();
        return m_files.WriteTextFileSafely(m_path, m_text);
    }

  private:
    FileServices& m_files;
    std::string m_path;
    std::string m_text;
};

}  // namespace

std::unique_ptr<PendingFile> FileServices::BeginTextFile(const std::string& path,
                                                         const Parallelism&) {
    return std::make_unique<BufferedPendingFile>(*this, path);
}

std::unique_ptr<PendingFile> FileServices::BeginTextFileInNewFolder(
    const std::string& path, const Parallelism& parallelism) {
    return BeginTextFile(path, parallelism);
}

namespace {
// A plain function object, unlike the atomic flags below, so setting it must not overlap with a
// call.
std::function<void(PlaceStep, const std::string&)> g_placeStepHook;
std::atomic<bool> g_unnamedFiles{true};
std::atomic<bool> g_startWritesEarly{true};
}  // namespace

void SetPlaceStepHookForTesting(std::function<void(PlaceStep, const std::string&)> hook) {
    g_placeStepHook = std::move(hook);
}

void RunPlaceStepHook(PlaceStep step, const std::string& path) {
    // Calling an empty std::function would throw.
    if (g_placeStepHook)
        g_placeStepHook(step, path);
}

bool UseUnnamedFilesForTesting(bool use) {
    return g_unnamedFiles.exchange(use);
}

bool UnnamedFilesAllowed() {
    // Relaxed order is enough, as the flag publishes no other data.
    return g_unnamedFiles.load(std::memory_order_relaxed);
}

bool StartWritesEarlyForTesting(bool startWrites) {
    return g_startWritesEarly.exchange(startWrites);
}

bool StartWritesEarlyAllowed() {
    return g_startWritesEarly.load(std::memory_order_relaxed);
}

FileStatus OutOfMemoryError(const std::string& path) {
    // The description names a failed write, whichever step ran out of memory.
    return FileStatus::Error(
        file_text::Describe(path, file_text::kCannotWrite, file_text::kNoMemory));
}

}  // namespace pellowrin
