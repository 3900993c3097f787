#include "shells/wx/FieldWindow.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace pellowrin::wx {

FieldWindow::FieldWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         int alignment)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_alignment(alignment) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCanFocus(false);
    Bind(wxEVT_PAINT, &FieldWindow::OnPaint, this);
}

void FieldWindow::SetLabel(const wxString& label) {
    if (label == m_label)
        return;
    m_label = label;
    Refresh();
}

wxRect FieldWindow::TextRect() const {
    return wxRect(GetClientSize()).Deflate(3, 1);
}

void FieldWindow::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxRect all(GetClientSize());
    const wxColour ground = GetParent()->GetBackgroundColour();
    dc.SetBackground(wxBrush(ground));
    dc.Clear();

    // The edge of a sunken static: darker above and left, lighter below and right. The usual
    // highlight is white, which vanishes on a near-white window, so both tones are taken from
    // the window's own background and stay visible on it, light or dark.
    const bool darkGround = ground.GetLuminance() < 0.5;
    const wxColour shadow = ground.ChangeLightness(darkGround ? 140 : 55);
    const wxColour light = ground.ChangeLightness(darkGround ? 170 : 80);
    dc.SetPen(wxPen(shadow));
    dc.DrawLine(all.GetLeft(), all.GetBottom(), all.GetLeft(), all.GetTop());
    dc.DrawLine(all.GetLeft(), all.GetTop(), all.GetRight() + 1, all.GetTop());
    dc.SetPen(wxPen(light));
    dc.DrawLine(all.GetLeft() + 1, all.GetBottom(), all.GetRight(), all.GetBottom());
    dc.DrawLine(all.GetRight(), all.GetBottom(), all.GetRight(), all.GetTop());

    // At the top of the rectangle, as a static text draws without a centred image, level with
    // the labels beside it.
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxRect text = TextRect();
    dc.SetClippingRegion(text);
    dc.DrawLabel(m_label, text, m_alignment | wxALIGN_TOP);
}

}  // namespace pellowrin::wx
