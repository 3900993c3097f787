/*
 * Stands in for a window by keeping everything in memory. Texts and checks set on controls are
 * read back from maps, while messages, chooser requests and opened documents are appended to lists
 * in call order. Answers and the chooser's result are supplied beforehand and used when the
 * program asks.
 */
#include "shells/scripted/ScriptedHost.h"

namespace pellowrin {

void ScriptedHost::SetControlText(int controlId, const std::string& text) {
    m_texts[controlId] = text;
    if (m_recordHistory)
        m_textLog.emplace_back(controlId, text);
    // The text is stored first, so an observer that reads the control back gets the new text.
    if (m_observer)
        m_observer(controlId, text);
}

std::string ScriptedHost::GetControlText(int controlId) const {
    const auto it = m_texts.find(controlId);
    return it == m_texts.end() ? std::string() : it->second;
}

std::optional<bool> ScriptedHost::ReadCheck(int controlId) {
    // A failed exchange is nullopt, which a caller can tell from a box that is merely clear.
    if (m_checkFails)
        return std::nullopt;
    return Checked(controlId);
}

void ScriptedHost::WriteCheck(int controlId, bool checked) {
    m_checks[controlId] = checked;
}

bool ScriptedHost::Checked(int controlId) const {
    const auto it = m_checks.find(controlId);
    return it != m_checks.end() && it->second;
}

BoxAnswer ScriptedHost::ShowMessage(const std::string& text, BoxStyle style) {
    BoxAnswer answer = BoxAnswer::Ok;
    if (style == BoxStyle::YesNoQuestion) {
        // Only questions use up queued answers. With one Yes queued, a question, an OK box and a
        // second question get Yes, Ok and No.
        answer = BoxAnswer::No;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
    }
    m_messages.push_back({text, style, answer});
    return answer;
}

std::optional<std::string> ScriptedHost::ChooseOpenFile(const OpenFileRequest& request) {
    m_chooserRequests.push_back(request);
    return m_chooserResult;
}

void ScriptedHost::OpenDocument(const std::string& path) {
    m_opened.push_back({path, false});
}

void ScriptedHost::OpenDocumentAsText(const std::string& path) {
    m_opened.push_back({path, true});
}

std::vector<std::string> ScriptedHost::TextHistory(int controlId) const {
    std::vector<std::string> history;
    for (const auto& [id, text] : m_textLog) {
        if (id == controlId)
            history.push_back(text);
    }
    return history;
}

}  // namespace pellowrin
