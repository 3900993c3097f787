// GoogleTest main for the window tests: wx is set up once, without a main loop; each test runs
// its window modally, as the program does.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstring>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    // A failed wx assertion is a failed test, not a dialog box nobody can answer.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        ADD_FAILURE_AT(file.utf8_str().data(), line)
            << "wx assertion " << cond.utf8_str().data() << " in " << func.utf8_str().data() << ": "
            << msg.utf8_str().data();
    });
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
