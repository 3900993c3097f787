#include <new>

#include "base/Words.h"
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "ncout/NcWriter.h"

namespace pellowrin {

Step Converter::StopForNcSize(LineNumber line) {
    // Behind the run the writer tells which line made the text too large, or why else it
    // stopped.
    if (m_writer.Behind())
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
        m_writer.AppendText(m_settings.ncWords[kNcFooter]);
        list = UnusedWordList();
    } catch (const std::bad_alloc&) {
        std::string().swap(list);
        return fileError(OutOfMemoryError(path));
    }

    const auto declined = [this] {
        Ask(msg::kNotCreated, BoxStyle::Ok);
        SetStatus(msg::kExistsStatus);
        m_writer.DropFile();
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
        if (m_writer.File() == nullptr)
            m_writer.BeginFile(m_files.BeginTextFile(path, m_tuning.parallelism));
        m_writer.HandTextToFile();
        bool appeared = false;
        status = m_writer.File()->Place(exists, appeared);
        if (status.ok && appeared) {
            // Another program put a file there after the test: the question it would have got.
            if (!askOverwrite())
                return declined();
            status = m_writer.File()->Place(true, appeared);
        }
    } catch (const std::bad_alloc&) {
        status = OutOfMemoryError(path);
    }
    m_writer.DropFile();
    if (!status.ok)
        return fileError(status);

    m_result.unusedWordList = list;
    SetStatus(list);
    Ask(msg::kCreated, BoxStyle::OkInformation);
    return RunOutcome::Written;
}

}  // namespace pellowrin
