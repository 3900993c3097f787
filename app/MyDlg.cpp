#include "app/MyDlg.h"

#include <iterator>

#include "app/Messages.h"
#include "base/Words.h"

namespace pellowrin {

namespace {

#if defined(_WIN32)
constexpr const char* kOutputFolder = "_ncf\\";
#else
constexpr const char* kOutputFolder = "_ncf/";
#endif

// In the order of their indices (base/Words.h).
constexpr const char* kStatementWords[] = {"/",     "FROM/",   "USRSEQ/",      "RAPID",
                                           "GOTO/", "CIRCLE/", "FEDRAT/MMPM,", "CUTCOM/",
                                           "OFF",   "LEFT,",   "RIGHT,",       ","};
static_assert(std::size(kStatementWords) == kStmtWordCount);

}  // namespace

MyDlg::MyDlg(Host& host, FileServices& files) : Dialog(host, files) {
    m_hIcon = host.LoadIcon(res::kIconMain);
}

bool MyDlg::OnInitDialog() {
    m_maxRadius = 9999.999;
    m_chordTol = 0.01;
    m_value = 0.0;
    m_stmtCount = kStmtWordCount;
    m_skipCount = 7;
    m_ncWordCount = 25;
    m_digits = 3;
    m_rapidFeed = 3000;

    m_stmtWords.assign(std::begin(kStatementWords), std::end(kStatementWords));

    m_skipWords = {"TOOL PATH/", "TLDATA/", "MSYS/",      "$$ centerline data",
                   "PAINT/",     "WCS/",    "END-OF-PATH"};

    m_ncWords = {"D",   "F",   "I",           "J",   "K",   "X",   "Y",
                 "Z",   "G00", "G01",         "G02", "G03", "G17", "G18",
                 "G19", "G40", "G41",         "G42", "G91", "%\n", "M05\nM09\nM30\n%\n",
                 "cls", "ncf", kOutputFolder, ""};

    m_showMaxLines = 0;
    UpdateData(false);
    return true;
}

bool MyDlg::OnCancel() {
    if (MessageBox(msg::kExitQuestion, BoxStyle::YesNoQuestion) == BoxAnswer::No)
        return false;
    m_stmtWords.clear();
    m_skipWords.clear();
    m_unusedWords.clear();
    m_unusedIndex.clear();
    m_ncWords.clear();
    return true;
}

bool MyDlg::DoDataExchange(bool saveAndValidate) {
    return ExchangeCheck(saveAndValidate, res::kCheckShowMaxLines, m_showMaxLines);
}

}  // namespace pellowrin
