/*
 * Translates the toolkit-neutral dialog description into the binary extended template that the
 * Windows dialog manager parses. BuildDialogTemplate writes a header with the font and then one
 * record per control, all through a writer that appends 16-bit words. The manager reads the fields
 * by position, so the order of the writes is the format itself and the style bits must agree with
 * the fields that follow.
 */
#include "shells/win32/DialogResource.h"

#include "platform/win32/Wide.h"

namespace pellowrin::win32 {

namespace {

// The predefined window classes of dialog items, by atom.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

// Collects the template as 16-bit words, so whether the count is odd or even tells if the next
// field falls on a DWORD boundary.
class TemplateWriter {
  public:
    void Word(WORD value) { m_words.push_back(value); }
    // The low word goes first, as a little-endian DWORD lies in memory.
    void Dword(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    // The cast through short keeps the sign bits of a negative coordinate: -1 is written as
    // 0xFFFF.
    void Short(int value) { Word(static_cast<WORD>(static_cast<short>(value))); }
    // Writes UTF-16 with its terminating zero. An empty text becomes a single zero word, which the
    // manager reads as an empty string.
    void Text(std::string_view utf8) {
        for (wchar_t c : Widen(utf8))
            Word(static_cast<WORD>(c));
        Word(0);
    }
    // With 27 words written, one zero word brings the next field to word 28, byte 56.
    void AlignToDword() {
        if (m_words.size() % 2 != 0)
            Word(0);
    }
    std::vector<WORD> Take() { return std::move(m_words); }

  private:
    std::vector<WORD> m_words;
};

bool IsButton(res::ControlKind kind) {
    return kind == res::ControlKind::PushButton || kind == res::ControlKind::DefaultButton ||
           kind == res::ControlKind::CheckBox;
}

}  // namespace

DWORD DialogStyle() {
    // DS_SETFONT promises the font fields in the header; without it the manager would not expect
    // them and would misread what follows.
    return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT;
}

DWORD DialogExStyle() {
    return WS_EX_APPWINDOW | WS_EX_ACCEPTFILES;
}

DWORD ControlStyle(res::ControlKind kind) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // Fields show paths and clsf words as they are: an "&" there is no mnemonic.
    const DWORD field = child | SS_SUNKEN | SS_NOPREFIX;
    switch (kind) {
        case res::ControlKind::Label:
            return child | SS_RIGHT;
        case res::ControlKind::ValueField:
            return field | SS_CENTER;
        case res::ControlKind::PathField:
            // SS_NOTIFY makes a static report its clicks; without it the dialog would get no
            // command when the field is clicked.
            return field | SS_RIGHT | SS_NOTIFY;
        case res::ControlKind::StatusField:
            return field | SS_LEFT | SS_NOTIFY;
        case res::ControlKind::PushButton:
            return child | WS_TABSTOP | BS_PUSHBUTTON;
        case res::ControlKind::DefaultButton:
            return child | WS_TABSTOP | BS_DEFPUSHBUTTON;
        case res::ControlKind::CheckBox:
            return child | WS_TABSTOP | BS_AUTOCHECKBOX;
    }
    return child;
}

std::vector<WORD> BuildDialogTemplate() {
    const res::DialogTemplate& dialog = res::kMainDialog;
    TemplateWriter out;
    out.Word(1);       // version
    out.Word(0xFFFF);  // extended template
    out.Dword(0);      // help id
    out.Dword(DialogExStyle());
    out.Dword(DialogStyle());
    // The manager reads this many items, so the count comes from the same list as the loop below.
    out.Word(static_cast<WORD>(res::kMainDialogControls.size()));
    // The position is left at zero because the window is centred when it is initialised.
    out.Short(0);
    out.Short(0);
    out.Short(dialog.width);
    out.Short(dialog.height);
    out.Word(0);  // no menu
    out.Word(0);  // the dialog class
    out.Text(dialog.caption);
    out.Word(static_cast<WORD>(dialog.fontPoints));
    out.Word(FW_NORMAL);
    out.Word(MAKEWORD(FALSE, SHIFTJIS_CHARSET));  // italic, character set
    out.Text(dialog.fontFace);

    for (const res::ControlTemplate& control : res::kMainDialogControls) {
        // Each item must start on a DWORD boundary, and the texts before it can end on an odd
        // word.
        out.AlignToDword();
        out.Dword(0);  // help id
        out.Dword(0);  // extended style
        out.Dword(ControlStyle(control.kind));
        out.Short(control.x);
        out.Short(control.y);
        out.Short(control.width);
        out.Short(control.height);
        out.Dword(static_cast<DWORD>(control.id));
        // This marks the class as an atom in the next word instead of a name spelled out.
        out.Word(0xFFFF);
        out.Word(IsButton(control.kind) ? kButtonClass : kStaticClass);
        out.Text(control.text);
        out.Word(0);  // no creation data
    }
    return out.Take();
}

}  // namespace pellowrin::win32
