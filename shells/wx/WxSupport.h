#pragma once

// Helpers of the wx back end that need no window: text conversion, the chooser's wildcard, the
// dialog font, the user guide and the desktop launcher.

#include <wx/font.h>
#include <wx/string.h>

#include <optional>
#include <string>
#include <vector>

namespace pellowrin::wx {

// Core texts are UTF-8; wx must never guess their encoding.
inline wxString ToWx(const std::string& utf8) {
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

inline std::string FromWx(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// "text|pattern|text|pattern||" as wx's "text|pattern|text|pattern". Outside Windows "*.*"
// becomes "*": there it would hide names without a dot, which the all-files entry must show.
wxString ToWxWildcard(const std::string& filter);

// The faces tried for the dialog font, best first: the template's face, then installed Japanese
// Gothic faces of similar metrics (the proportional IPA face first, as the template's face is
// proportional too).
const std::vector<wxString>& DialogFaceCandidates();

// Whether a face of this family is installed. Every family name of a face counts, in whatever
// language its font file gives it: fontconfig reports "IPAPGothic" as "IPA Pゴシック" in a
// Japanese locale, yet both name the same face.
bool IsFaceInstalled(const wxString& family);

// The dialog font: the first installed face of DialogFaceCandidates at the given size, else the
// default GUI font at that size.
wxFont ChooseDialogFont(int points);

// Whether the window can be shown: a display of the environment (DISPLAY, WAYLAND_DISPLAY) can
// be connected to, or the one named (GTK's --display option) when not null. Without one the
// toolkit ends the program with a trap, so this is asked before it starts.
bool DisplayAvailable(const char* name);

// Takes the language of the toolkit's own texts (message box buttons, the file chooser) from the
// environment, with the toolkit's translations. The process locale follows the environment too;
// nothing of ours formats or reads a number through it.
void UseEnvironmentLanguage();

// The file that "pellowrin FILE" names: the first argument that is an existing file, made
// absolute, as a drop on the window would give it; nullopt when there is none.
std::optional<std::string> FileFromArguments(const std::vector<std::string>& arguments);

// Throws away the keyboard and mouse input that waits in the queue, so that the next question
// is answered only by input made while it is visible. Other events (painting, the window
// manager's close request) stay queued.
void DiscardQueuedInput();

// The user guide shipped beside the program, or "" when none is found.
wxString FindUserGuide();

// Where the user guide belongs: under share/doc/pellowrin for a program installed into a bin
// folder, else beside the program. Named when it is missing.
wxString ExpectedUserGuide();

// Opens the user guide in the desktop's program for it; false when there is none or it could
// not be started.
bool LaunchUserGuide(const wxString& guide);

// Opens a file in the desktop's default application for it, without a shell, so that the path
// reaches the opener as one argument whatever characters it holds. The result is not reported.
void LaunchDocument(const std::string& path);

// Opens a file in the desktop's program for plain text, whatever the file's own type. The
// result is not reported.
void LaunchAsText(const std::string& path);

}  // namespace pellowrin::wx
