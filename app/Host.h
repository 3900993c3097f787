#pragma once

#include <optional>
#include <string>

#include "convert/RunListener.h"

namespace pellowrin {

// What the open-file chooser is asked to show. The filter is a list of (display text, pattern)
// pairs; the first pair is selected first.
struct OpenFileRequest {
    std::string title;
    std::string defaultExtension;
    std::string initialFileName;
    std::string filter;  // "text|pattern|text|pattern||"
    bool mustExist = true;
};

// Opaque handle of an icon loaded by the host; 0 when the host has no icons.
using IconHandle = const void*;

// The narrow boundary between the dialog and the toolkit that shows it. All texts are UTF-8,
// except texts that carry bytes taken from a clsf, which a host shows through DecodeForDisplay.
class Host {
  public:
    virtual ~Host() = default;

    virtual void SetControlText(int controlId, const std::string& text) = 0;
    virtual std::string GetControlText(int controlId) const = 0;

    // The check box value; nullopt when the exchange with the control fails.
    virtual std::optional<bool> ReadCheck(int controlId) = 0;
    virtual void WriteCheck(int controlId, bool checked) = 0;

    virtual BoxAnswer ShowMessage(const std::string& text, BoxStyle style) = 0;

    // The chosen file's full path, or nullopt when the user cancelled.
    virtual std::optional<std::string> ChooseOpenFile(const OpenFileRequest& request) = 0;

    // Opens a document in the program the desktop associates with it; the result is not reported.
    virtual void OpenDocument(const std::string& path) = 0;
    // Opens a document in the desktop's program for plain text, whatever its own type: the
    // program associated with a clsf may be this one. The result is not reported.
    virtual void OpenDocumentAsText(const std::string& path) = 0;

    // Moves the keyboard focus to a control; a push button that gets it takes Enter.
    virtual void FocusControl(int controlId) = 0;

    virtual IconHandle LoadIcon(int /*resourceId*/) { return nullptr; }
};

}  // namespace pellowrin
