#include "tests/reference/ReferenceConvert.h"

#include "app/MyDlg.h"
#include "platform/scripted/ScriptedHost.h"
#include "tests/Harness.h"

namespace straightforward {

namespace {

pellowrin::MyDlg& Dialog() {
    static pellowrin::ScriptedHost host;
    static pellowrin::MyDlg dialog(host);
    static const bool ready = dialog.OnInitDialog();
    (void)ready;
    return dialog;
}

}  // namespace

Run Convert(std::string_view clsf, bool showMaxLines, const std::vector<bool>& answers) {
    pellowrin::test::ConvertOptions options;
    options.showMaxLines = showMaxLines;
    // Every line read where the run reaches it.
    options.scanThreads = 0;
    for (const bool yes : answers)
        options.answers.push_back(yes ? pellowrin::BoxAnswer::Yes : pellowrin::BoxAnswer::No);
    const pellowrin::test::Conversion conversion = pellowrin::test::Convert(clsf, options);
    Run run;
    run.outcome = static_cast<int>(conversion.outcome);
    run.ncText = conversion.ncText;
    run.ncFile = conversion.ncFile;
    run.messages = conversion.messages;
    run.status = conversion.status;
    run.fields = conversion.fields;
    return run;
}

double RoundDiff(double a, double b) {
    return Dialog().RoundDiff(a, b);
}

std::string FormatWord(const std::string& letter, bool dropZero, double value) {
    return Dialog().FormatWord(letter, dropZero, value);
}

Field ReadNumber(std::string_view line, int cursor, bool requirePoint) {
    pellowrin::MyDlg& dialog = Dialog();
    dialog.m_cursor = cursor;
    dialog.m_value = 0.0;
    Field field;
    field.fails = dialog.ReadNumber(line, requirePoint);
    field.value = dialog.m_value;
    field.cursor = dialog.m_cursor;
    return field;
}

}  // namespace straightforward
