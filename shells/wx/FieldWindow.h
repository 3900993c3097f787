#pragma once

#include <wx/window.h>

namespace pellowrin::wx {

// A sunken static text: the value fields, the path field and the status line. GTK draws no
// frame around a static text, so the field paints its own one-pixel sunken edge and its text.
// It never takes the focus.
class FieldWindow : public wxWindow {
  public:
    // alignment: wxALIGN_LEFT, wxALIGN_CENTRE_HORIZONTAL or wxALIGN_RIGHT.
    FieldWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                int alignment);

    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }
    int Alignment() const { return m_alignment; }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // The area the text is drawn in, inside the edge.
    wxRect TextRect() const;

  private:
    void OnPaint(wxPaintEvent& event);

    wxString m_label;
    int m_alignment;
};

}  // namespace pellowrin::wx
