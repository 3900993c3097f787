#include <new>

#include "app/Messages.h"
#include "app/MyDlg.h"
#include "base/Words.h"
#include "ncout/BlockWriter.h"

namespace pellowrin {

void MyDlg::FlushNcText() {
    // Behind the blocks that the writing thread has not written yet; it cuts the pieces where
    // they would be cut here.
    if (m_blockWriter != nullptr) {
        m_blockWriter->AddText(m_ncText);
        return;
    }
    if (m_ncText.size() < m_ncChunkBytes)
        return;
    // Without a file to go to (none could be made) the text is dropped: the save step reports
    // why, and nothing is written.
    if (m_ncFile)
        m_ncFile->Append(m_ncText);
    m_ncHandedBytes += m_ncText.size();
    m_ncText.clear();
}

std::uint64_t MyDlg::NcTextRoom() const {
    const std::size_t footer = m_ncWords[kNcFooter].size();
    return m_mostNcBytes > footer ? m_mostNcBytes - footer : 0;
}

bool MyDlg::NcTextTooLarge() const {
    if (m_blockWriter != nullptr)
        return m_blockWriter->Stopped();
    return m_ncHandedBytes + m_ncText.size() > NcTextRoom();
}

Step MyDlg::StopForNcSize(LineNumber line) {
    // Behind the run the writer tells which line made the text too large, or why else it
    // stopped.
    if (m_blockWriter != nullptr)
        return FinishBlocksBehind();
    return ReportRunError(msg::Format(msg::kNcTooLarge, line),
                          msg::Format(msg::kNcTooLargeStatus, line));
}

RunOutcome MyDlg::SaveNcFile() {
    const std::string& path = m_ncWords[kNcOutputPath];
    const auto fileError = [this](const FileStatus& status) {
        MessageBox(status.description + msg::kNoNcf, BoxStyle::Ok);
        m_statusText.SetWindowText(msg::kSaveErrorStatus);
        return RunOutcome::FileError;
    };

    // The footer and the list are made before anything is written: running out of memory for
    // them leaves whatever is at the path untouched.
    std::string list;
    try {
        m_ncText += m_ncWords[kNcFooter];
        list = UnusedWordList();
    } catch (const std::bad_alloc&) {
        std::string().swap(list);
        return fileError(OutOfMemoryError(path));
    }

    const auto declined = [this] {
        MessageBox(msg::kNotCreated, BoxStyle::Ok);
        m_statusText.SetWindowText(msg::kExistsStatus);
        m_ncFile.reset();
        return RunOutcome::Declined;
    };
    const auto askOverwrite = [this] {
        return MessageBox(msg::kOverwriteQuestion, BoxStyle::YesNoQuestion) == BoxAnswer::Yes;
    };

    const bool exists = Files().PathExists(path);
    if (exists && !askOverwrite())
        return declined();

    // The old file stays as it was until the new one is complete on disk; a file that nobody
    // was asked about is never replaced.
    FileStatus status;
    try {
        if (!m_ncFile)
            m_ncFile = Files().BeginTextFile(path);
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

    m_statusText.SetWindowText(list);
    MessageBox(msg::kCreated, BoxStyle::OkInformation);
    return RunOutcome::Written;
}

}  // namespace pellowrin
