/*
 * Drives a conversion from the dialog's controls. OnInitDialog must run first, because it gives
 * the converter the settings that choosing a file reads. OnOK then clears the old output, reads
 * the check box and runs the converter, whose calls to Listener write into the same dialog's
 * controls.
 */
#include "app/MyDlg.h"

#include "convert/Messages.h"

namespace pellowrin {

MyDlg::MyDlg(Host& host, FileServices& files) : Dialog(host, files), m_converter(files) {
    m_hIcon = host.LoadIcon(res::kIconMain);
}

bool MyDlg::OnInitDialog() {
    m_converter.Configure(DefaultConverterSettings());
    m_showMaxLines = 0;
    // Writes the 0 just set to the check box, which therefore starts unchecked.
    UpdateData(false);
    return true;
}

bool MyDlg::OnCancel() {
    // An answer other than No counts as consent to close.
    if (MessageBox(msg::kExitQuestion, BoxStyle::YesNoQuestion) == BoxAnswer::No)
        return false;
    m_converter.Configure({});
    m_lastResult.unusedWords.clear();
    return true;
}

RunOutcome MyDlg::OnOK() {
    const std::string clsfPath = m_clsfPathText.GetWindowText();
    // The last run's text goes before the next one is read, not after.
    m_lastResult = RunResult();
    for (int id : res::kResultFields)
        SetWindowText(id, "");
    m_statusText.SetWindowText("");
    // If this exchange fails, the result fields are already blank and m_lastResult is a fresh
    // RunResult, so nothing of the previous run stays on show.
    if (!UpdateData(true))
        return RunOutcome::NotStarted;
    Listener listener(*this);
    m_lastResult = m_converter.Run(clsfPath, m_ncPath, RunOptions{m_showMaxLines != 0}, listener);
    return m_lastResult.outcome;
}

BoxAnswer MyDlg::Listener::ShowMessage(const std::string& text, BoxStyle style) {
    return m_dialog.MessageBox(text, style);
}

void MyDlg::Listener::ShowStatus(const std::string& text) {
    m_dialog.m_statusText.SetWindowText(text);
}

void MyDlg::Listener::ShowStatistics(const RunStatistics& statistics) {
    // In the order the fields read: extents, time and distances, then the counts and largest
    // differences.
    static constexpr StatField kShown[] = {
        StatField::MinX,
        StatField::MinY,
        StatField::MinZ,
        StatField::MaxX,
        StatField::MaxY,
        StatField::MaxZ,
        StatField::Time,
        StatField::RapidDistance,
        StatField::CuttingDistance,
        StatField::ArcCount,
        StatField::LineConversionCount,
        StatField::OffPlaneCount,
        StatField::MaxRDifference,
        StatField::MaxOffPlane,
        StatField::MaxCenterMove,
    };
    for (StatField field : kShown)
        m_dialog.FieldOf(field).SetWindowText(statistics.Text(field));
}

StaticText& MyDlg::FieldOf(StatField field) {
    // Indexed by the numeric value of StatField, so the entries must follow the enum's order, not
    // the display order in ShowStatistics. The assert catches a wrong number of entries but not
    // two swapped ones.
    StaticText* const fields[] = {
        &m_minXText,     &m_minYText,        &m_minZText,          &m_maxXText,
        &m_maxYText,     &m_maxZText,        &m_timeText,          &m_rapidDistText,
        &m_cutDistText,  &m_arcCountText,    &m_offPlaneCountText, &m_lineConvCountText,
        &m_maxRDiffText, &m_maxOffPlaneText, &m_maxCenterMoveText,
    };
    static_assert(std::size(fields) == kStatFieldCount);
    return *fields[static_cast<std::size_t>(field)];
}

bool MyDlg::DoDataExchange(bool saveAndValidate) {
    return ExchangeCheck(saveAndValidate, res::kCheckShowMaxLines, m_showMaxLines);
}

}  // namespace pellowrin
