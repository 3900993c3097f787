/*
 * Runs whole conversions in memory, so that a test can give clsf text and look at all that came of
 * it. A Session puts the text into a MemoryFiles map and presses OK on a real dialog with a
 * scripted host, then gathers the outcome, NC text, messages and result fields into a Conversion.
 * The output passes through a pending file that records each piece and can fail at a chosen point.
 * Each run also compares the dialog's own result record with what the host was shown. Session
 * state outlives a run, so Convert clears or measures it before pressing OK.
 */
#include "tests/Harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <new>

#include "platform/LineEnds.h"
#include "resources/Resource.h"

namespace pellowrin::test {

FileStatus MemoryFiles::ReadTextFile(const std::string& path, TextBuffer& text,
                                     const Parallelism&) {
    const auto it = files.find(path);
    if (it == files.end())
        return FileStatus::Error("ファイルが見つかりません: " + path);
    // A copy, because dropping the CRs in place would otherwise change the stored file.
    std::string bytes = it->second;
    DropCrBeforeLf(bytes);
    text.Assign(std::move(bytes));
    return FileStatus::Ok();
}

FileStatus MemoryFiles::WriteTextFileSafely(const std::string& path, std::string_view text) {
    if (failWrites)
        return FileStatus::Error("ディスクがいっぱいです: " + path);
    // Stored with CR LF, so a file holding "A\n" is "A\r\n" in the map. With failWrites set, an
    // earlier entry under the path stays as it was.
    files[path] = ToCrLf(text);
    return FileStatus::Ok();
}

namespace {

// Gathers its bytes privately and touches the files map only in Place, so one destroyed before
// that leaves no file behind. It keeps a reference to the MemoryFiles, which must outlive it;
// openTemporaries goes back to its earlier value once every pending file is gone.
class MemoryPendingFile : public PendingFile {
  public:
    MemoryPendingFile(MemoryFiles& files, std::string path)
        : m_files(files), m_path(std::move(path)) {
        ++m_files.openTemporaries;
    }
    ~MemoryPendingFile() override { --m_files.openTemporaries; }

    void Append(std::string_view text) override {
        // Counted from 1, with 0 for never: at 3, two pieces are recorded and the third throws
        // before it leaves a trace.
        if (m_files.outOfMemoryAt > 0 &&
            static_cast<int>(m_files.pieceSizes.size()) + 1 == m_files.outOfMemoryAt)
            throw std::bad_alloc();
        // Recorded with bare line feeds and before the failure checks, so tests see every piece
        // handed over even when none of it will be stored.
        m_files.streamed += text;
        m_files.pieceSizes.push_back(text.size());
        if (!m_files.failCreate.empty() || m_failed)
            return;
        // The piece is already counted here, so failAppendAt 2 drops the second piece and all
        // later ones. Append returns nothing; the failure comes out in Place.
        if (m_files.failAppendAt > 0 &&
            static_cast<int>(m_files.pieceSizes.size()) >= m_files.failAppendAt) {
            m_failed = true;
            return;
        }
        AppendCrLf(m_bytes, text);
    }

    FileStatus Place(bool replace, bool& appeared) override {
        // Plays a file that another program creates just before the placing. It is used up at
        // once, so a second Place meets it only as an ordinary entry of the map.
        if (m_files.appearsAtPlace) {
            m_files.files[m_path] = *m_files.appearsAtPlace;
            m_files.appearsAtPlace.reset();
        }
        // Decided before the failures: an Ok status with appeared set means that nothing was
        // stored, and the caller may call again with replace.
        appeared = !replace && m_files.files.count(m_path) != 0;
        if (appeared)
            return FileStatus::Ok();
        if (!m_files.failCreate.empty())
            return FileStatus::Error(m_files.failCreate);
        if (m_failed || m_files.failWrites)
            return FileStatus::Error("ディスクがいっぱいです: " + m_path);
        m_files.files[m_path] = m_bytes;
        return FileStatus::Ok();
    }

  private:
    MemoryFiles& m_files;
    std::string m_path;
    std::string m_bytes;
    bool m_failed = false;
};

}  // namespace

std::unique_ptr<PendingFile> MemoryFiles::BeginTextFile(const std::string& path,
                                                        const Parallelism&) {
    return std::make_unique<MemoryPendingFile>(*this, path);
}

std::string FullTurnChords(int arcs) {
    std::string body = "RAPID\nGOTO/49999.0,0.0,0.0\nFEDRAT/MMPM,500.0\n";
    for (int arc = 0; arc < arcs; ++arc) {
        // Start and end lie on the same ray from the centre, the end 0.005 outside the radius of
        // 49999. The leading GOTO brings each arc back to the exact start, since the one before
        // ended at 49999.005.
        body +=
            "GOTO/49999.0,0.0,0.0\nCIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,49999.0\nGOTO/49999.005,0.0,0.0\n";
    }
    return Program(body, "FROM/49999.0,0.0,1.0");
}

// A final line feed adds no empty line, but empty lines between others are kept: "A\n\nB\n" gives
// "A", "" and "B".
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Reads the number after the first occurrence of the letter: 'Y' in "X-1.5Y2." gives 2. A missing
// letter gives 0, just as "Y0" does, so check for the letter where that matters.
double WordValue(const std::string& block, char letter) {
    const std::size_t at = block.find(letter);
    double value = 0;
    if (at != std::string::npos) {
        std::size_t end = at + 1;
        while (end < block.size() && (std::isdigit(static_cast<unsigned char>(block[end])) ||
                                      block[end] == '.' || block[end] == '-')) {
            ++end;
        }
        std::from_chars(block.data() + at + 1, block.data() + end, value);
    }
    return value;
}

std::vector<std::string> Conversion::Blocks() const {
    std::vector<std::string> blocks;
    bool inHeader = true;
    for (const std::string& line : Lines(ncText)) {
        if (line == "%")
            continue;
        // Only leading lines are dropped this way; the first other line ends the header, and a
        // later one starting with O or N is kept. A "%" line does not end it.
        if (inHeader && (line[0] == 'O' || line[0] == 'N' || line.rfind("M0", 0) == 0))
            continue;
        inHeader = false;
        if (line == "M05" || line == "M09" || line == "M30")
            continue;
        blocks.push_back(line);
    }
    return blocks;
}

namespace {

// The line that a status text names: every one that names a line begins " <line>行".
LineNumber LineNamedBy(const std::string& status) {
    const std::string_view marker = "行";
    LineNumber line = 0;
    if (status.size() < 2 || status[0] != ' ')
        return 0;
    const char* const end = status.data() + status.size();
    // The number must follow the one blank directly and the marker must follow the number: " 12行"
    // gives 12, anything else 0, meaning no line named.
    const auto [stop, ec] = std::from_chars(status.data() + 1, end, line);
    if (ec != std::errc() ||
        !std::string_view(stop, static_cast<std::size_t>(end - stop)).starts_with(marker))
        return 0;
    return line;
}

}  // namespace

void ExpectResultAsShown(const RunResult& run, const Conversion& shown,
                         const std::vector<ScriptedHost::Message>& boxes, std::size_t firstBox) {
    EXPECT_EQ(run.outcome, shown.outcome);
    if (shown.outcome == RunOutcome::NotStarted)
        return;
    EXPECT_EQ(run.status, shown.status);
    // Boxes pile up over the session, so this run's begin at firstBox. The ASSERT leaves the
    // function on a mismatch, which keeps the loop below within both lists.
    ASSERT_EQ(run.messages.size(), boxes.size() - firstBox);
    for (std::size_t i = 0; i < run.messages.size(); ++i) {
        EXPECT_EQ(run.messages[i].text, boxes[firstBox + i].text);
        EXPECT_EQ(run.messages[i].style, boxes[firstBox + i].style);
        EXPECT_EQ(run.messages[i].answer, boxes[firstBox + i].answer);
    }
    for (std::size_t i = 0; i < kStatFieldCount; ++i)
        EXPECT_EQ(run.statistics.texts[i], shown.Field(res::kResultFields[i])) << "field " << i;
    // Every stop of the run names what stopped it; nothing else does.
    EXPECT_EQ(run.error.kind != RunErrorKind::None, shown.outcome == RunOutcome::Error)
        << shown.status;
    EXPECT_EQ(run.error.line, shown.outcome == RunOutcome::Error ? LineNamedBy(shown.status) : 0)
        << shown.status;
}

Session::Session(MemoryFiles& files)
    : files(files), dialog(host, files), m_madeTuning(dialog.GetConverter().Tuning()) {
    // The chooser's answer has to be set before OnBrowse asks for it.
    dialog.OnInitDialog();
    host.SetChooserResult(kClsfPath);
    dialog.OnBrowse();
}

Conversion Session::Convert(std::string_view clsf, const ConvertOptions& options) {
    files.files[kClsfPath] = std::string(clsf);
    files.streamed.clear();
    files.pieceSizes.clear();
    // Zero leaves the value as it stands, so a size given to an earlier Convert of this Session
    // still holds. The thread settings and mostNcBytes below are set afresh each time.
    if (options.chunkBytes != 0)
        dialog.GetConverter().Tuning().ncChunkBytes = options.chunkBytes;
    if (options.scanPieceBytes != 0)
        dialog.GetConverter().Tuning().scanPieceBytes = options.scanPieceBytes;
    // Otherwise as the converter was made: in the thread setting of the test program.
    const bool threadSetting = RunTuningForTesting().has_value();
    dialog.GetConverter().Tuning().parallelism = options.threads > 0 ? Parallelism(options.threads)
                                                 : threadSetting     ? m_madeTuning.parallelism
                                                                     : Parallelism(16);
    // Zero is a setting of its own here, so a negative number stands for "not given".
    dialog.GetConverter().Tuning().scanThreads =
        options.scanThreads >= 0 ? options.scanThreads : m_madeTuning.scanThreads;
    dialog.GetConverter().Tuning().blocksBehind =
        options.blocksBehind >= 0 ? options.blocksBehind : m_madeTuning.blocksBehind;
    if (options.blockBatch != 0)
        dialog.GetConverter().Tuning().blockBatch = options.blockBatch;
    dialog.GetConverter().Tuning().mostNcBytes =
        options.mostNcBytes != 0 ? options.mostNcBytes : RunTuning::kMostNcBytes;
    host.SetCheck(res::kCheckShowMaxLines, options.showMaxLines);
    for (BoxAnswer answer : options.answers)
        host.QueueAnswer(answer);
    const std::size_t earlierMessages = host.Messages().size();

    Conversion result;
    result.outcome = dialog.OnOK();
    // Pieces already streamed, then what the writer still holds; this gives the text of a stopped
    // run too.
    result.ncText = files.streamed + dialog.GetConverter().Writer().Text();
    // A run that claims Written without a file at kNcPath makes at() throw.
    if (result.outcome == RunOutcome::Written)
        result.ncFile = files.files.at(kNcPath);
    for (std::size_t i = earlierMessages; i < host.Messages().size(); ++i)
        result.messages.push_back(host.Messages()[i].text);
    result.status = host.GetControlText(res::kStatusLine);
    result.stopCause = dialog.LastResult().stopCause;
    result.notices = dialog.LastResult().notices;
    for (int id : res::kResultFields) {
        result.fields[id] = host.GetControlText(id);
    }
    ExpectResultAsShown(dialog.LastResult(), result, host.Messages(), earlierMessages);
    return result;
}

Conversion Convert(std::string_view clsf, const ConvertOptions& options) {
    return Session().Convert(clsf, options);
}

// The caller keeps the files, so failures can be set up beforehand and the map looked at
// afterwards.
Conversion Convert(std::string_view clsf, MemoryFiles& files, const ConvertOptions& options) {
    return Session(files).Convert(clsf, options);
}

std::string Program(std::string_view body, std::string_view from) {
    std::string text(from);
    text += "\nUSRSEQ/2,1,1000\n";
    text += body;
    return text;
}

}  // namespace pellowrin::test
