#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/Host.h"

namespace pellowrin {

// A host without a window: control texts in memory, message boxes answered from a queue and
// recorded in order, a file chooser that returns a given path, opened documents recorded.
class ScriptedHost : public Host {
  public:
    // A document opened, in its associated program or as plain text.
    struct OpenedDocument {
        std::string path;
        bool asText = false;
        bool operator==(const OpenedDocument&) const = default;
    };
    struct Message {
        std::string text;
        BoxStyle style;
        BoxAnswer answer;
    };

    void SetControlText(int controlId, const std::string& text) override;
    std::string GetControlText(int controlId) const override;
    std::optional<bool> ReadCheck(int controlId) override;
    void WriteCheck(int controlId, bool checked) override;
    BoxAnswer ShowMessage(const std::string& text, BoxStyle style) override;
    std::optional<std::string> ChooseOpenFile(const OpenFileRequest& request) override;
    void OpenDocument(const std::string& path) override;
    void OpenDocumentAsText(const std::string& path) override;
    void FocusControl(int controlId) override { m_focus = controlId; }

    // Answers for the coming Yes/No questions, first to last; a question with no answer queued
    // gets No, so nothing is replaced by accident. OK boxes always answer OK.
    void QueueAnswer(BoxAnswer answer) { m_answers.push_back(answer); }
    // What the next file chooser returns (nullopt: the user cancels).
    void SetChooserResult(std::optional<std::string> path) { m_chooserResult = std::move(path); }
    // The user ticks or clears a check box.
    void SetCheck(int controlId, bool checked) { m_checks[controlId] = checked; }
    // The next check box exchanges fail.
    void SetCheckExchangeFails(bool fails) { m_checkFails = fails; }
    // Called with every text set on a control, for progress display.
    void SetTextObserver(std::function<void(int, const std::string&)> observer) {
        m_observer = std::move(observer);
    }

    const std::vector<Message>& Messages() const { return m_messages; }
    const std::vector<OpenFileRequest>& ChooserRequests() const { return m_chooserRequests; }
    const std::vector<OpenedDocument>& OpenedDocuments() const { return m_opened; }
    // The control that last got the focus; nullopt while none was given it.
    std::optional<int> FocusedControl() const { return m_focus; }
    // Keep every text given to a control, for TextHistory (off unless asked: a long run sets
    // tens of thousands of progress texts).
    void RecordTextHistory(bool record) { m_recordHistory = record; }
    // Every text the control was given, in order, while recording.
    std::vector<std::string> TextHistory(int controlId) const;
    bool Checked(int controlId) const;

  private:
    std::map<int, std::string> m_texts;
    bool m_recordHistory = false;
    std::vector<std::pair<int, std::string>> m_textLog;
    std::map<int, bool> m_checks;
    bool m_checkFails = false;
    std::deque<BoxAnswer> m_answers;
    std::vector<Message> m_messages;
    std::optional<std::string> m_chooserResult;
    std::vector<OpenFileRequest> m_chooserRequests;
    std::vector<OpenedDocument> m_opened;
    std::optional<int> m_focus;
    std::function<void(int, const std::string&)> m_observer;
};

}  // namespace pellowrin
