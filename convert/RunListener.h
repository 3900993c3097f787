#pragma once

#include <string>

namespace pellowrin {

// The kinds of message box a run asks for. An OK box without a named icon shows the exclamation
// icon; questions carry the question icon.
enum class BoxStyle { Ok, OkInformation, YesNoQuestion };

enum class BoxAnswer { Ok, Yes, No };

struct RunStatistics;

// What a run needs of whoever started it while it goes: the window shows it, a script answers
// from its options. Texts are UTF-8 except the bytes taken from a clsf.
class RunListener {
  public:
    virtual ~RunListener() = default;
    // A message box; a Yes/No question is answered, the other boxes give Ok.
    virtual BoxAnswer ShowMessage(const std::string& text, BoxStyle style) = 0;
    // The status line: the progress while the lines go, then the run's last word.
    virtual void ShowStatus(const std::string& text) = 0;
    // The statistics of the lines, once they are all converted and before the NC file is saved.
    virtual void ShowStatistics(const RunStatistics& /*statistics*/) {}
};

}  // namespace pellowrin
