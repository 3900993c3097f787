#pragma once

#include <string>

#include "platform/FileServices.h"
#include "app/Host.h"

namespace pellowrin {

// Base of every dialog: forwards control texts, the check box and message boxes to the host
// that shows it, and file operations to the file services it was given.
class Dialog {
  public:
    Dialog(Host& host, FileServices& files) : m_host(host), m_files(files) {}
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    Host& GetHost() const { return m_host; }
    FileServices& Files() const { return m_files; }

    void SetWindowText(int controlId, const std::string& text) {
        m_host.SetControlText(controlId, text);
    }
    std::string GetWindowText(int controlId) const { return m_host.GetControlText(controlId); }
    void GotoDlgCtrl(int controlId) { m_host.FocusControl(controlId); }
    BoxAnswer MessageBox(const std::string& text, BoxStyle style = BoxStyle::Ok) {
        return m_host.ShowMessage(text, style);
    }

    // saveAndValidate true: controls into members; false: members into controls.
    // False when the exchange failed.
    bool UpdateData(bool saveAndValidate);

  protected:
    // The data exchange of a dialog: binds its check box member to its control.
    virtual bool DoDataExchange(bool saveAndValidate) = 0;

    // Exchanges one check box with an int member (0 or 1).
    bool ExchangeCheck(bool saveAndValidate, int controlId, int& value);

  private:
    Host& m_host;
    FileServices& m_files;
};

// A static control of a dialog, as a member that sets and reads its text.
class StaticText {
  public:
    StaticText(Dialog& dialog, int controlId) : m_dialog(dialog), m_id(controlId) {}
    void SetWindowText(const std::string& text) { m_dialog.SetWindowText(m_id, text); }
    std::string GetWindowText() const { return m_dialog.GetWindowText(m_id); }
    int Id() const { return m_id; }

  private:
    Dialog& m_dialog;
    int m_id;
};

}  // namespace pellowrin
