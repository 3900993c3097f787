#include "app/MyDlg.h"
#include "base/Words.h"
#include "convert/Messages.h"

namespace pellowrin {

void MyDlg::OnBrowse() {
    const std::string pattern = "*." + m_converter.Settings().ncWords[kNcClsfExtension];
    m_statusText.SetWindowText("");

    OpenFileRequest request;
    request.title = msg::kChooserTitle;
    request.defaultExtension = m_converter.Settings().ncWords[kNcClsfExtension];
    request.initialFileName = pattern;
    request.filter = "clsf(" + pattern + ")|" + pattern + "|" + msg::kAllFilesFilter;
    request.mustExist = true;

    if (const auto chosen = GetHost().ChooseOpenFile(request))
        SelectClsf(*chosen);
}

void MyDlg::OnDropFile(const std::string& path) {
    m_statusText.SetWindowText("");
    SelectClsf(path);
    // The file is chosen: Enter now converts it rather than opening the chooser.
    GotoDlgCtrl(res::kIdOk);
}

void MyDlg::SelectClsf(const std::string& path) {
    m_clsfPathText.SetWindowText(path);
    m_ncPath = NcPathFor(path, m_converter.Settings());
}

void MyDlg::OnOpenClsf() {
    const std::string path = m_clsfPathText.GetWindowText();
    // As text: the desktop's program for a clsf is this one.
    if (!path.empty())
        GetHost().OpenDocumentAsText(path);
}

void MyDlg::OnOpenNcFile() {
    if (!m_ncPath.empty())
        GetHost().OpenDocument(m_ncPath);
}

}  // namespace pellowrin
