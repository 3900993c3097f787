#include "app/Messages.h"
#include "app/MyDlg.h"
#include "base/Words.h"

namespace pellowrin {

namespace {

// The last path component: after the last separator of the platform.
std::size_t FileNameStart(const std::string& path) {
#if defined(_WIN32)
    const auto separator = path.find_last_of("\\/:");
#else
    const auto separator = path.find_last_of('/');
#endif
    return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

void MyDlg::OnBrowse() {
    const std::string pattern = "*." + m_ncWords[kNcClsfExtension];
    m_statusText.SetWindowText("");

    OpenFileRequest request;
    request.title = msg::kChooserTitle;
    request.defaultExtension = m_ncWords[kNcClsfExtension];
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
    const std::size_t nameStart = FileNameStart(path);
    const std::string name = path.substr(nameStart);
    const auto dot = name.find_last_of('.');
    const std::string base = dot == std::string::npos ? std::string() : name.substr(0, dot);
    const std::string folder = path.substr(0, nameStart);
    m_ncWords[kNcOutputPath] =
        folder + m_ncWords[kNcOutputFolder] + base + "." + m_ncWords[kNcNcExtension];
}

void MyDlg::OnOpenClsf() {
    const std::string path = m_clsfPathText.GetWindowText();
    // As text: the desktop's program for a clsf is this one.
    if (!path.empty())
        GetHost().OpenDocumentAsText(path);
}

void MyDlg::OnOpenNcFile() {
    if (!m_ncWords[kNcOutputPath].empty())
        GetHost().OpenDocument(m_ncWords[kNcOutputPath]);
}

}  // namespace pellowrin
