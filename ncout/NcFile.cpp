#include "app/Messages.h"
#include "app/MyDlg.h"
#include "app/Words.h"

namespace pellowrin {

RunOutcome MyDlg::SaveNcFile() {
    m_ncText += m_ncWords[kNcFooter];
    std::string list;
    const std::string& path = m_ncWords[kNcOutputPath];

    if (Files().PathExists(path) &&
        MessageBox(msg::kOverwriteQuestion, BoxStyle::YesNoQuestion) != BoxAnswer::Yes) {
        MessageBox(msg::kNotCreated, BoxStyle::Ok);
        m_statusText.SetWindowText(msg::kExistsStatus);
        return RunOutcome::Declined;
    }

    // The old file stays as it was until the new one is complete on disk.
    const FileStatus status = Files().WriteTextFileSafely(path, m_ncText);
    if (!status.ok) {
        MessageBox(status.description + msg::kNoNcf, BoxStyle::Ok);
        m_statusText.SetWindowText(msg::kSaveErrorStatus);
        return RunOutcome::FileError;
    }

    for (const std::string& word : m_unusedWords) {
        list += word;
        list += m_stmtWords[kStmtComma];
    }
    m_statusText.SetWindowText(list);
    MessageBox(msg::kCreated, BoxStyle::OkInformation);
    return RunOutcome::Written;
}

}  // namespace pellowrin
