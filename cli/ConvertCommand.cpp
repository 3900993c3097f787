#include "cli/ConvertCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <vector>

#include "app/MyDlg.h"
#include "app/Words.h"
#include "platform/TextEncoding.h"
#include "platform/scripted/ScriptedHost.h"
#include "resources/DialogTemplate.h"
#include "resources/Resource.h"

namespace pellowrin::cli {

namespace {

// The JSON names of the result fields.
struct FieldKey {
    int controlId;
    const char* key;
};
constexpr FieldKey kFieldKeys[] = {
    {res::kMinX, "min_x"},
    {res::kMinY, "min_y"},
    {res::kMinZ, "min_z"},
    {res::kMaxX, "max_x"},
    {res::kMaxY, "max_y"},
    {res::kMaxZ, "max_z"},
    {res::kTime, "time"},
    {res::kRapidDistance, "rapid_distance"},
    {res::kCuttingDistance, "cutting_distance"},
    {res::kArcCount, "arc_count"},
    {res::kOffPlaneCount, "off_plane_count"},
    {res::kLineConversionCount, "line_conversion_count"},
    {res::kMaxRDifference, "max_r_difference"},
    {res::kMaxOffPlane, "max_off_plane"},
    {res::kMaxCenterMove, "max_center_move"},
};

struct ResultField {
    int controlId;
    std::string_view label;
};

// The result fields in the dialog's reading order, each with the label that stands before it.
std::vector<ResultField> ResultFields() {
    std::vector<ResultField> fields;
    const auto& controls = res::kMainDialogControls;
    for (std::size_t i = 1; i < controls.size(); ++i) {
        if (controls[i].kind == res::ControlKind::ValueField &&
            controls[i - 1].kind == res::ControlKind::Label) {
            fields.push_back({controls[i].id, controls[i - 1].text});
        }
    }
    return fields;
}

std::string_view LabelBefore(int controlId) {
    const auto& controls = res::kMainDialogControls;
    for (std::size_t i = 1; i < controls.size(); ++i) {
        if (controls[i].id == controlId)
            return controls[i - 1].text;
    }
    return {};
}

const char* KeyOf(int controlId) {
    for (const FieldKey& field : kFieldKeys) {
        if (field.controlId == controlId)
            return field.key;
    }
    return "";
}

// The status line's texts on a terminal, overwritten in place and at most ten a second, so a
// long run shows it is alive without flooding a slow terminal.
class ProgressLine {
  public:
    ProgressLine(std::ostream& err, bool enabled) : m_err(err), m_enabled(enabled) {}

    void Show(const std::string& text) {
        if (!m_enabled || text.empty())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_shown && now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        m_shown = true;
        m_err << '\r' << DecodeListForDisplay(text) << "\x1b[K" << std::flush;
    }

    void Clear() {
        if (!m_shown)
            return;
        m_err << "\r\x1b[K" << std::flush;
        m_shown = false;
    }

  private:
    std::ostream& m_err;
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};

// The scripted host answering as the options say, and echoing message boxes on the console.
class ConsoleHost : public ScriptedHost {
  public:
    ConsoleHost(const ConvertOptions& options, std::ostream& err, ProgressLine& progress)
        : m_options(options), m_err(err), m_progress(progress) {}

    BoxAnswer ShowMessage(const std::string& text, BoxStyle style) override {
        if (style == BoxStyle::YesNoQuestion) {
            QueueAnswer(m_options.overwrite ? BoxAnswer::Yes : BoxAnswer::No);
        }
        const BoxAnswer answer = ScriptedHost::ShowMessage(text, style);
        if (!m_options.json) {
            m_progress.Clear();
            m_err << DecodeForDisplay(text) << '\n' << std::flush;
        }
        return answer;
    }

  private:
    const ConvertOptions& m_options;
    std::ostream& m_err;
    ProgressLine& m_progress;
};

void WriteJsonString(std::ostream& out, std::string_view text) {
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out << "\\\"";
        } else if (c == '\\') {
            out << "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out << escaped;
        } else {
            out << c;
        }
    }
    out << '"';
}

const char* OutcomeName(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Written:
            return "written";
        case RunOutcome::Declined:
            return "declined";
        case RunOutcome::FileError:
            return "file_error";
        case RunOutcome::Error:
        case RunOutcome::NotStarted:
            break;
    }
    return "error";
}

int ExitStatus(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Written:
            return kExitWritten;
        case RunOutcome::Declined:
            return kExitDeclined;
        case RunOutcome::FileError:
            return kExitFileError;
        case RunOutcome::Error:
        case RunOutcome::NotStarted:
            break;
    }
    return kExitRunError;
}

bool ReachedEnd(RunOutcome outcome) {
    return outcome == RunOutcome::Written || outcome == RunOutcome::Declined ||
           outcome == RunOutcome::FileError;
}

void WriteJson(std::ostream& out, RunOutcome outcome, const ScriptedHost& host, const MyDlg& dlg) {
    out << "{\"outcome\":";
    WriteJsonString(out, OutcomeName(outcome));
    out << ",\"messages\":[";
    const char* separator = "";
    for (const auto& message : host.Messages()) {
        out << separator;
        WriteJsonString(out, DecodeForDisplay(message.text));
        separator = ",";
    }
    out << "],\"status\":";
    WriteJsonString(out, DecodeListForDisplay(host.GetControlText(res::kStatusLine)));
    out << ",\"stats\":{";
    separator = "";
    for (const ResultField& field : ResultFields()) {
        out << separator;
        WriteJsonString(out, KeyOf(field.controlId));
        out << ':';
        WriteJsonString(out, DecodeForDisplay(host.GetControlText(field.controlId)));
        separator = ",";
    }
    out << "},\"unused\":[";
    separator = "";
    for (const std::string& word : dlg.m_unusedWords) {
        out << separator;
        WriteJsonString(out, DecodeForDisplay(word));
        separator = ",";
    }
    out << "],\"ncf\":";
    WriteJsonString(out, DecodeForDisplay(dlg.m_ncWords[kNcOutputPath]));
    out << "}\n";
}

void WriteFields(std::ostream& out, const ScriptedHost& host) {
    for (const ResultField& field : ResultFields()) {
        out << field.label << ' ' << DecodeForDisplay(host.GetControlText(field.controlId)) << '\n';
    }
    out << LabelBefore(res::kStatusLine) << ' '
        << DecodeListForDisplay(host.GetControlText(res::kStatusLine)) << '\n';
}

// The chooser of the window returns a full path; so does ours. UTF-8 both ways: a narrow
// std::filesystem string would be in the ANSI code page on Windows.
std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full =
        std::filesystem::absolute(std::u8string(path.begin(), path.end()), error);
    if (error)
        return path;
    const std::u8string text = full.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

const char* UsageText() {
    return "使い方: pellowrin-convert [--overwrite] [--show-max-lines] [--json] CLSF\n"
           "       pellowrin-convert --help\n"
           "\n"
           "CLSF を NC プログラムに変換し、CLSF と同じフォルダーの _ncf フォルダーに\n"
           "拡張子 ncf で保存します（_ncf フォルダーは作成しません）。\n"
           "\n"
           "  --overwrite       既存の ncf を上書きします（無ければ上書きしません）\n"
           "  --show-max-lines  「最大行表示」をオンにします\n"
           "  --json            結果を JSON で標準出力に出します\n"
           "  --help            この説明を表示します\n"
           "\n"
           "終了ステータス: 0 作成, 1 変換エラー, 2 ncf 保存エラー, 3 上書きせず, 64 "
           "使い方の誤り\n";
}

Parsed ParseArguments(int argc, const char* const* argv, ConvertOptions& options,
                      std::string& error) {
    bool haveClsf = false;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--help")
                return Parsed::Help;
            if (arg == "--overwrite") {
                options.overwrite = true;
            } else if (arg == "--show-max-lines") {
                options.showMaxLines = true;
            } else if (arg == "--json") {
                options.json = true;
            } else if (arg == "--") {
                optionsEnded = true;
            } else {
                error = "不明なオプション: " + std::string(arg);
                return Parsed::Usage;
            }
            continue;
        }
        if (haveClsf) {
            error = "CLSF は一つだけ指定してください";
            return Parsed::Usage;
        }
        options.clsf = std::string(arg);
        haveClsf = true;
    }
    if (!haveClsf) {
        error = "CLSF が指定されていません";
        return Parsed::Usage;
    }
    return Parsed::Run;
}

int RunConversion(const ConvertOptions& options, std::ostream& out, std::ostream& err,
                  bool progressOnErr) {
    ProgressLine progress(err, progressOnErr);
    ConsoleHost host(options, err, progress);
    host.SetTextObserver([&progress](int controlId, const std::string& text) {
        if (controlId == res::kStatusLine)
            progress.Show(text);
    });

    MyDlg dlg(host, RealFileServices());
    dlg.OnInitDialog();
    host.SetChooserResult(FullPath(options.clsf));
    dlg.OnBrowse();
    host.SetCheck(res::kCheckShowMaxLines, options.showMaxLines);
    const RunOutcome outcome = dlg.OnOK();
    progress.Clear();

    if (options.json) {
        WriteJson(out, outcome, host, dlg);
    } else if (ReachedEnd(outcome)) {
        WriteFields(out, host);
    }
    out.flush();
    return ExitStatus(outcome);
}

}  // namespace pellowrin::cli
