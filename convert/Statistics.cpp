/*
 * Keeps the running totals of a conversion and turns them into the figures and texts shown for it.
 * ResetStatistics clears the totals and the last-used block values, AccountMove adds one move at a
 * time, and ShowStatistics copies the totals into m_result before passing them on. m_listener must
 * be set by then, because it is called without a test.
 */
#include "convert/Converter.h"
#include "convert/Messages.h"
#include "ncout/DecimalText.h"

namespace pellowrin {

void Converter::ResetStatistics() {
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

void Converter::AccountMove(const Vec3& delta, double feed, bool cutting) {
    const double length = delta.Length();
    (cutting ? m_cutDist : m_rapidDist) += length;
    // The feed is a divisor, so rapid moves need a nonzero one too. A delta of (3, 4, 0) is 5 long
    // and at feed 100 adds 0.05 to the time.
    m_time += length / feed;
    for (int axis = kX; axis <= kZ; ++axis)
        m_pos[axis] += delta[axis];
}

void Converter::ShowMaxLine(const std::string& label, LineNumber lineNo) {
    Ask(msg::Format(msg::kMaxLine, label.c_str(), lineNo), BoxStyle::Ok);
}

void Converter::ShowStatistics() {
    // The numbers are stored unrounded; only the texts made from them below are rounded.
    RunStatistics& statistics = m_result.statistics;
    statistics.min = m_min;
    statistics.max = m_max;
    statistics.time = m_time;
    statistics.rapidDist = m_rapidDist;
    statistics.cutDist = m_cutDist;
    statistics.arcCount = m_arcCount;
    statistics.lineConvCount = m_lineConvCount;
    statistics.offPlaneCount = m_offPlaneCount;
    statistics.maxRDiff = m_maxRDiff;
    statistics.maxOffPlane = m_maxOffPlane;
    statistics.maxCenterMove = m_maxCenterMove;
    const auto number = [this](double value) { return FormatFixed(value, m_settings.digits); };
    const auto text = [&statistics](StatField field) -> std::string& {
        return statistics.texts[static_cast<std::size_t>(field)];
    };
    text(StatField::MinX) = number(m_min[kX]);
    text(StatField::MinY) = number(m_min[kY]);
    text(StatField::MinZ) = number(m_min[kZ]);
    text(StatField::MaxX) = number(m_max[kX]);
    text(StatField::MaxY) = number(m_max[kY]);
    text(StatField::MaxZ) = number(m_max[kZ]);
    // Time has one decimal whatever m_settings.digits says, unlike the distances and coordinates.
    text(StatField::Time) = FormatFixed(m_time, 1);
    text(StatField::RapidDistance) = number(m_rapidDist);
    text(StatField::CuttingDistance) = number(m_cutDist);
    text(StatField::ArcCount) = std::to_string(m_arcCount);
    text(StatField::LineConversionCount) = std::to_string(m_lineConvCount);
    text(StatField::OffPlaneCount) = std::to_string(m_offPlaneCount);
    text(StatField::MaxRDifference) = number(m_maxRDiff);
    text(StatField::MaxOffPlane) = number(m_maxOffPlane);
    text(StatField::MaxCenterMove) = number(m_maxCenterMove);
    m_listener->ShowStatistics(statistics);
}

}  // namespace pellowrin
