#pragma once

#include <string>

#include "app/Dialog.h"
#include "convert/Converter.h"
#include "convert/RunResult.h"
#include "resources/Resource.h"

namespace pellowrin {

// The main dialog: binds the controls to a Converter. It chooses the files, runs the conversion
// when asked and shows what the run shows.
class MyDlg : public Dialog {
  public:
    explicit MyDlg(Host& host, FileServices& files = RealFileServices());

    bool OnInitDialog();
    // The exit question; true when the user confirmed and the dialog is to close.
    bool OnCancel();

    void OnBrowse();
    // The steps of a confirmed choice: path field, output path. A dropped file goes here too.
    void SelectClsf(const std::string& path);
    // A file dropped on the window: OnBrowse's steps with the dropped path as the choice.
    void OnDropFile(const std::string& path);
    void OnOpenClsf();
    void OnOpenNcFile();

    // The create button: converts the chosen clsf; the result stays until the next run.
    RunOutcome OnOK();

    Converter& GetConverter() { return m_converter; }
    const Converter& GetConverter() const { return m_converter; }
    const RunResult& LastResult() const { return m_lastResult; }
    // The NC file of the chosen clsf ("" before one is chosen).
    const std::string& NcPath() const { return m_ncPath; }

    IconHandle m_hIcon = nullptr;

    // Display controls, in the order the data exchange binds them.
    StaticText m_clsfPathText{*this, res::kClsfPath};
    StaticText m_minXText{*this, res::kMinX};
    StaticText m_minYText{*this, res::kMinY};
    StaticText m_minZText{*this, res::kMinZ};
    StaticText m_maxXText{*this, res::kMaxX};
    StaticText m_maxYText{*this, res::kMaxY};
    StaticText m_maxZText{*this, res::kMaxZ};
    StaticText m_timeText{*this, res::kTime};
    StaticText m_rapidDistText{*this, res::kRapidDistance};
    StaticText m_cutDistText{*this, res::kCuttingDistance};
    StaticText m_arcCountText{*this, res::kArcCount};
    StaticText m_lineConvCountText{*this, res::kLineConversionCount};
    StaticText m_offPlaneCountText{*this, res::kOffPlaneCount};
    StaticText m_maxRDiffText{*this, res::kMaxRDifference};
    StaticText m_maxOffPlaneText{*this, res::kMaxOffPlane};
    StaticText m_maxCenterMoveText{*this, res::kMaxCenterMove};
    StaticText m_statusText{*this, res::kStatusLine};

    int m_showMaxLines = 0;

  protected:
    bool DoDataExchange(bool saveAndValidate) override;

  private:
    // What a run shows goes to this dialog's controls and message boxes as the run goes.
    class Listener : public RunListener {
      public:
        explicit Listener(MyDlg& dialog) : m_dialog(dialog) {}
        BoxAnswer ShowMessage(const std::string& text, BoxStyle style) override;
        void ShowStatus(const std::string& text) override;
        void ShowStatistics(const RunStatistics& statistics) override;

      private:
        MyDlg& m_dialog;
    };

    StaticText& FieldOf(StatField field);

    Converter m_converter;
    std::string m_ncPath;
    RunResult m_lastResult;
};

}  // namespace pellowrin
