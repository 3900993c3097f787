/*
 * Supplies what a run starts from: the default words and limits, the path of the NC file and the
 * tuning of a new Converter. Words are looked up by index, so the order of the lists is part of
 * their meaning. A tuning set for tests is shared by the process under a mutex and copied when a
 * Converter is made; one made earlier keeps its own.
 */
#include "convert/Converter.h"

#include <iterator>
#include <mutex>
#include <utility>

#include "base/Words.h"

namespace pellowrin {

namespace {

#if defined(_WIN32)
constexpr const char* kOutputFolder = "_ncf\\";
#else
constexpr const char* kOutputFolder = "_ncf/";
#endif

// In the order of their indices.
constexpr const char* kStatementWords[] = {"/",     "FROM/",   "USRSEQ/",      "RAPID",
                                           "GOTO/", "CIRCLE/", "FEDRAT/MMPM,", "CUTCOM/",
                                           "OFF",   "LEFT,",   "RIGHT,",       ","};
// Catches a missing or extra word, but not two that changed places.
static_assert(std::size(kStatementWords) == kStmtWordCount);

// The last path component: after the last separator of the platform.
std::size_t FileNameStart(const std::string& path) {
#if defined(_WIN32)
    // The colon counts as a separator here, so C:part.cls splits into C: and part.cls.
    const auto separator = path.find_last_of("\\/:");
#else
    const auto separator = path.find_last_of('/');
#endif
    return separator == std::string::npos ? 0 : separator + 1;
}

std::mutex g_testTuningMutex;
std::optional<RunTuning> g_testTuning;

RunTuning StartingTuning() {
    const std::lock_guard lock(g_testTuningMutex);
    return g_testTuning.value_or(RunTuning());
}

}  // namespace

std::optional<RunTuning> SetRunTuningForTesting(std::optional<RunTuning> tuning) {
    const std::lock_guard lock(g_testTuningMutex);
    return std::exchange(g_testTuning, tuning);
}

std::optional<RunTuning> RunTuningForTesting() {
    const std::lock_guard lock(g_testTuningMutex);
    return g_testTuning;
}

ConverterSettings DefaultConverterSettings() {
    ConverterSettings settings;
    settings.maxRadius = 9999.999;
    settings.chordTol = 0.01;
    settings.digits = 3;
    settings.rapidFeed = 3000;
    // The comma in LEFT, and RIGHT, belongs to the word; HandleCutcom cuts it off to recognise a
    // side given without its D number.
    settings.stmtWords.assign(std::begin(kStatementWords), std::end(kStatementWords));
    settings.skipWords = {"TOOL PATH/", "TLDATA/", "MSYS/",      "$$ centerline data",
                          "PAINT/",     "WCS/",    "END-OF-PATH"};
    // Each word stands at its NcWord index, so a word added here needs its index at the same
    // place.
    settings.ncWords = {"D",   "F",   "I",          "J",   "K",   "X",   "Y",
                        "Z",   "G00", "G01",        "G02", "G03", "G17", "G18",
                        "G19", "G40", "G41",        "G42", "G91", "%\n", "M05\nM09\nM30\n%\n",
                        "cls", "ncf", kOutputFolder};
    return settings;
}

std::string NcPathFor(const std::string& clsfPath, const ConverterSettings& settings) {
    const std::size_t nameStart = FileNameStart(clsfPath);
    const std::string name = clsfPath.substr(nameStart);
    // The dot is sought in the name alone, so one in a folder does not matter:
    // jobs/v1.2/part.a.cls becomes jobs/v1.2/_ncf/part.a.ncf with the default words and the
    // separator /.
    const auto dot = name.find_last_of('.');
    const std::string base = dot == std::string::npos ? std::string() : name.substr(0, dot);
    const std::string folder = clsfPath.substr(0, nameStart);
    return folder + settings.ncWords[kNcOutputFolder] + base + "." +
           settings.ncWords[kNcNcExtension];
}

Converter::Converter(FileServices& files) : m_files(files), m_tuning(StartingTuning()) {}

void Converter::Configure(ConverterSettings settings) {
    m_settings = std::move(settings);
}

}  // namespace pellowrin
