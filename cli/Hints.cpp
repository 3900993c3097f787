/*
 * Turns the cause that stopped a run into one line of Japanese advice, chosen by cause.kind alone.
 * Each text starts with the shared prefix, and the two about start statements end by pointing to
 * the README section. A cause without advice leaves the switch by break and reaches the empty
 * return at the end.
 */
#include "cli/Hints.h"

namespace pellowrin::cli {

namespace {

const std::string kPrefix = "ヒント: ";
const std::string kSeeReadme =
    std::string("README の「") + kStartStatementsSection + "」を見てください。";

}  // namespace

std::string HintFor(const StopCause& cause, const ConvertOptions& options) {
    switch (cause.kind) {
        case StopKind::None:
            break;
        case StopKind::NoStartStatements:
            return kPrefix +
                   "この clsf には開始文の FROM/ と USRSEQ/ が有りません。最初の動作文の前に "
                   "FROM/x,y,z と USRSEQ/template,program,value の2行（例: FROM/0.0,0.0,100.0 と "
                   "USRSEQ/2,123,800）を加えてください。" +
                   kSeeReadme;
        case StopKind::NoUsrseq:
            // The clsf has its FROM/ (CAM systems write one with the tool axis): a second one
            // would be an error of its own.
            return kPrefix +
                   "この clsf には USRSEQ/ が有りません。FROM/ の次の行に "
                   "USRSEQ/template,program,value（例: USRSEQ/2,123,800）を加えてください。FROM/ "
                   "は既に有るので加えません。" +
                   kSeeReadme;
        case StopKind::NoDNumber:
            return kPrefix +
                   "CUTCOM/ に D 番号（工具径補正の番号）が有りません。CUTCOM/LEFT,<D> か "
                   "CUTCOM/RIGHT,<D>（例: CUTCOM/LEFT,1）と書いてください。";
        case StopKind::NcfFolderMissing:
            // With --mkdir already given, advising it again would not help, so no hint is
            // returned.
            if (options.mkdir)
                break;
            return kPrefix + "_ncf フォルダーが有りません。作るか、--mkdir を付けてください。";
        case StopKind::OverwriteDeclined:
            if (options.overwrite)
                break;
            return kPrefix + "既に有る ncf を置き換えるには --overwrite を付けてください。";
    }
    // The switch has no default label, so a compiler with switch warnings can report a StopKind
    // that lacks a case.
    return {};
}

}  // namespace pellowrin::cli
