/*
 * Paints a text field with a sunken edge entirely by itself. SetLabel stores the text and asks for
 * a repaint; OnPaint then draws background, edge and label from that stored text, using TextRect
 * to keep the label off the edge.
 */
#include "platform/wx/FieldWindow.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace pellowrin::wx {

FieldWindow::FieldWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         int alignment)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_alignment(alignment) {
    // wxAutoBufferedPaintDC requires this style; it also leaves the background to OnPaint, which
    // must therefore clear the whole area.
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
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();

    // The edge of a sunken static: shadow above and left, highlight below and right.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(all.GetLeft(), all.GetBottom(), all.GetLeft(), all.GetTop());
    // DrawLine leaves out its end point, hence the + 1. The right-hand highlight stops short of
    // the top for the same reason, so that corner stays in shadow.
    dc.DrawLine(all.GetLeft(), all.GetTop(), all.GetRight() + 1, all.GetTop());
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(all.GetLeft() + 1, all.GetBottom(), all.GetRight(), all.GetBottom());
    dc.DrawLine(all.GetRight(), all.GetBottom(), all.GetRight(), all.GetTop());

    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxRect text = TextRect();
    dc.SetClippingRegion(text);
    dc.DrawLabel(m_label, text, m_alignment | wxALIGN_CENTRE_VERTICAL);
}

}  // namespace pellowrin::wx
