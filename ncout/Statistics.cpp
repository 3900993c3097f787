/*
 * Keeps the running figures of a conversion in members of the dialog and shows them in its text
 * fields. ResetStatistics empties fields and totals together, AccountMove then adds moves to the
 * totals, and ShowStatistics writes the totals out. The fields do not follow the totals by
 * themselves, so after a reset they stay blank until ShowStatistics is called.
 */
#include "app/Messages.h"
#include "app/MyDlg.h"
#include "ncout/DecimalText.h"

namespace pellowrin {

void MyDlg::ResetStatistics() {
    // The first fifteen fields stand in the order of StatField; the status text has no entry there
    // and comes last.
    for (StaticText* field :
         {&m_minXText, &m_minYText, &m_minZText, &m_maxXText, &m_maxYText, &m_maxZText, &m_timeText,
          &m_rapidDistText, &m_cutDistText, &m_arcCountText, &m_offPlaneCountText,
          &m_lineConvCountText, &m_maxRDiffText, &m_maxOffPlaneText, &m_maxCenterMoveText,
          &m_statusText}) {
        field->SetWindowText("");
    }
    // The extents restart as a single point, the same one as the position.
    m_min = m_max = m_pos = m_target = m_center = m_axis = m_from = Vec3{};
    m_time = m_rapidDist = m_cutDist = 0.0;
    m_radius = m_maxRDiff = m_maxOffPlane = m_maxCenterMove = 0.0;
    m_arcCount = m_lineConvCount = m_offPlaneCount = 0;
    PrepareBlockWords();
    m_lastMotion = -1;
    m_lastPlane = -1;
    m_lastFeed = 0;
    m_cursor = 0;
    m_arcStatus = ArcStatus::Normal;
}

void MyDlg::AccountMove(const Vec3& delta, double feed, bool cutting) {
    const double length = delta.Length();
    (cutting ? m_cutDist : m_rapidDist) += length;
    // Time is in minutes, so feed is length per minute: a length of 50 at feed 200 adds 0.25.
    m_time += length / feed;
    for (int axis = kX; axis <= kZ; ++axis)
        m_pos[axis] += delta[axis];
}

void MyDlg::ShowMaxLine(const std::string& label, LineNumber lineNo) {
    MessageBox(msg::Format(msg::kMaxLine, label.c_str(), lineNo), BoxStyle::Ok);
}

void MyDlg::ShowStatistics() {
    const auto number = [this](double value) { return FormatFixed(value, m_digits); };
    m_minXText.SetWindowText(number(m_min[kX]));
    m_minYText.SetWindowText(number(m_min[kY]));
    m_minZText.SetWindowText(number(m_min[kZ]));
    m_maxXText.SetWindowText(number(m_max[kX]));
    m_maxYText.SetWindowText(number(m_max[kY]));
    m_maxZText.SetWindowText(number(m_max[kZ]));
    // Time has one decimal whatever m_digits says.
    m_timeText.SetWindowText(FormatFixed(m_time, 1));
    m_rapidDistText.SetWindowText(number(m_rapidDist));
    m_cutDistText.SetWindowText(number(m_cutDist));
    m_arcCountText.SetWindowText(std::to_string(m_arcCount));
    m_lineConvCountText.SetWindowText(std::to_string(m_lineConvCount));
    m_offPlaneCountText.SetWindowText(std::to_string(m_offPlaneCount));
    m_maxRDiffText.SetWindowText(number(m_maxRDiff));
    m_maxOffPlaneText.SetWindowText(number(m_maxOffPlane));
    m_maxCenterMoveText.SetWindowText(number(m_maxCenterMove));
}

}  // namespace pellowrin
