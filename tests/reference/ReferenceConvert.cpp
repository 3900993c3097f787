/*
 * Runs whole conversions and single number operations of the converter and hands the results back
 * as plain types, enums as their numbers. Convert goes through the test harness with options of
 * its own. The other functions share one dialog, set up at first use and kept until the program
 * ends, and take their digits or separator from its settings.
 */
#include "tests/reference/ReferenceConvert.h"

#include "app/MyDlg.h"
#include "base/Words.h"
#include "convert/NumberReader.h"
#include "ncout/DecimalText.h"
#include "ncout/NcWriter.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/Harness.h"

namespace straightforward {

namespace {

pellowrin::MyDlg& Dialog() {
    static pellowrin::ScriptedHost host;
    static pellowrin::MyDlg dialog(host);
    // As a static's initializer, OnInitDialog runs once, at the first call, after host and dialog
    // are constructed; later calls get the same dialog.
    static const bool ready = dialog.OnInitDialog();
    (void)ready;
    return dialog;
}

// The writer as a run of that dialog makes it.
const pellowrin::NcWriter& Writer() {
    // Calling Dialog() here makes sure that OnInitDialog has run before the digits are taken.
    static const pellowrin::NcWriter writer(Dialog().GetConverter().Settings().digits);
    return writer;
}

}  // namespace

Run Convert(std::string_view clsf, bool showMaxLines, const std::vector<bool>& answers,
            std::uint64_t mostNcBytes) {
    pellowrin::test::ConvertOptions options;
    options.showMaxLines = showMaxLines;
    options.mostNcBytes = mostNcBytes;
    // Every line read and every block written where the run reaches it.
    options.scanThreads = 0;
    options.blocksBehind = 0;
    for (const bool yes : answers)
        options.answers.push_back(yes ? pellowrin::BoxAnswer::Yes : pellowrin::BoxAnswer::No);
    // The qualified name picks the harness's Convert; unqualified, it would mean the function
    // being defined here.
    const pellowrin::test::Conversion conversion = pellowrin::test::Convert(clsf, options);
    Run run;
    run.outcome = static_cast<int>(conversion.outcome);
    run.ncText = conversion.ncText;
    run.ncFile = conversion.ncFile;
    run.messages = conversion.messages;
    run.status = conversion.status;
    run.fields = conversion.fields;
    for (const pellowrin::RunNotice& notice : conversion.notices)
        run.notices.push_back({static_cast<int>(notice.kind), notice.line, notice.figure});
    return run;
}

bool FitsNcWord(double rounded) {
    return pellowrin::FitsNcWord(rounded, Dialog().GetConverter().Settings().digits);
}

double RoundDiff(double a, double b) {
    return Writer().RoundDiff(a, b);
}

std::string FormatWord(const std::string& letter, bool dropZero, double value) {
    return Writer().FormatWord(letter, dropZero, value);
}

Field ReadNumber(std::string_view line, int cursor, bool requirePoint) {
    pellowrin::NumberReader reader(
        Dialog().GetConverter().Settings().stmtWords[pellowrin::kStmtComma]);
    reader.StartAt(cursor);
    Field field;
    // Comes before Value and Cursor, which are taken also when the read fails.
    field.fails = reader.ReadNumber(line, requirePoint);
    field.value = reader.Value();
    field.cursor = static_cast<int>(reader.Cursor());
    return field;
}

}  // namespace straightforward
