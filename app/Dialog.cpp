/*
 * Passes a dialog's check box state between its member and the host's control.
 */
#include "app/Dialog.h"

namespace pellowrin {

bool Dialog::UpdateData(bool saveAndValidate) {
    return DoDataExchange(saveAndValidate);
}

bool Dialog::ExchangeCheck(bool saveAndValidate, int controlId, int& value) {
    if (!saveAndValidate) {
        m_host.WriteCheck(controlId, value != 0);
        return true;
    }
    const auto checked = m_host.ReadCheck(controlId);
    if (!checked)
        return false;
    // A failed read never gets here, so value keeps its old state.
    value = *checked ? 1 : 0;
    return true;
}

}  // namespace pellowrin
