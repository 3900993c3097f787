#include <new>

#include "base/Words.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "ncout/BlockWriter.h"

namespace pellowrin {

void Converter::FlushNcText() {
    // Behind the blocks that the writing thread has not written yet; it cuts the pieces where
    // they would be cut here.
    if (m_blockWriter != nullptr) {
        m_blockWriter->AddText(m_ncText);
        return;
    }
    if (m_ncText.size() < m_tuning.ncChunkBytes)
        return;
    // Without a file to go to (none could be made) the text is dropped: the save step reports
    // why, and nothing is written.
    if (m_ncFile)
        m_ncFile->Append(m_ncText);
    m_ncHandedBytes += m_ncText.size();
    m_ncText.clear();
}

std::uint64_t Converter::NcTextRoom() const {
    const std::size_t footer = m_settings.ncWords[kNcFooter].size();
    return m_tuning.mostNcBytes > footer ? m_tuning.mostNcBytes - footer : 0;
}

bool Converter::NcTextTooLarge() const {
    if (m_blockWriter != nullptr)
        return m_blockWriter->Stopped();
    return m_ncHandedBytes + m_ncText.size() > NcTextRoom();
}

Step Converter::StopForNcSize(LineNumber line) {
    // Behind the run the writer tells which line made the text too large, or why else it
    // stopped.
    if (m_blockWriter != nullptr)
        return FinishBlocksBehind();
    return ReportRunError({RunErrorKind::NcTooLarge, line, {}}, msg::Format(msg::kNcTooLarge, line),
                          msg::Format(msg::kNcTooLargeStatus, line));
}

RunOutcome Converter::SaveNcFile(const std::string& ncPath, RunListener& listener) {
    m_ncPath = ncPath;
    m_listener = &listener;
    const RunOutcome outcome = SaveNcFile();
    m_listener = nullptr;
    return outcome;
}

RunOutcome Converter::SaveNcFile() {
    const std::string& path = m_ncPath;
    const auto fileError = [this](const FileStatus& status) {
        Ask(status.description + msg::kNoNcf, BoxStyle::Ok);
        SetStatus(msg::kSaveErrorStatus);
        return RunOutcome::FileError;
    };

    // The footer and the list are made before anything is written: running out of memory for
    // them leaves whatever is at the path untouched.
    std::string list;
    try {
        m_ncText += m_settings.ncWords[kNcFooter];
        list = UnusedWordList();
    } catch (const std::bad_alloc&) {
        std::string().swap(list);
        return fileError(OutOfMemoryError(path));
    }

    const auto declined = [this] {
        Ask(msg::kNotCreated, BoxStyle::Ok);
        SetStatus(msg::kExistsStatus);
        m_ncFile.reset();
        return RunOutcome::Declined;
    };
    const auto askOverwrite = [this] {
        return Ask(msg::kOverwriteQuestion, BoxStyle::YesNoQuestion) == BoxAnswer::Yes;
    };

    const bool exists = m_files.PathExists(path);
    if (exists && !askOverwrite())
        return declined();

    // The old file stays as it was until the new one is complete on disk; a file that nobody
    // was asked about is never replaced.
    FileStatus status;
    try {
        if (!m_ncFile)
            m_ncFile = m_files.BeginTextFile(path);
        m_ncFile->Append(m_ncText);
        m_ncText.clear();
        bool appeared = false;
        status = m_ncFile->Place(exists, appeared);
        if (status.ok && appeared) {
            // Another program put a file there after the test: the question it would have got.
            if (!askOverwrite())
                return declined();
            status = m_ncFile->Place(true, appeared);
        }
    } catch (const std::bad_alloc&) {
        status = OutOfMemoryError(path);
    }
    m_ncFile.reset();
    if (!status.ok)
        return fileError(status);

    SetStatus(list);
    Ask(msg::kCreated, BoxStyle::OkInformation);
    return RunOutcome::Written;
}

}  // namespace pellowrin
