#include <new>

#include "app/Messages.h"
#include "app/MyDlg.h"
#include "app/Words.h"

namespace pellowrin {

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
        for (const std::string_view word : m_unusedWords) {
            list += word;
            list += m_stmtWords[kStmtComma];
        }
    } catch (const std::bad_alloc&) {
        std::string().swap(list);
        return fileError(OutOfMemoryError(path));
    }

    if (Files().PathExists(path) &&
        MessageBox(msg::kOverwriteQuestion, BoxStyle::YesNoQuestion) != BoxAnswer::Yes) {
        MessageBox(msg::kNotCreated, BoxStyle::Ok);
        m_statusText.SetWindowText(msg::kExistsStatus);
        return RunOutcome::Declined;
    }

    // The old file stays as it was until the new one is complete on disk.
    const FileStatus status = Files().WriteTextFileSafely(path, m_ncText);
    if (!status.ok)
        return fileError(status);

    m_statusText.SetWindowText(list);
    MessageBox(msg::kCreated, BoxStyle::OkInformation);
    return RunOutcome::Written;
}

}  // namespace pellowrin
