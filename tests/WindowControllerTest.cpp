// The steps every window back end shares, with a window that exists only in memory: the toolkit
// records what it is asked to do, and a run's repaint stands for the events a toolkit lets
// through while the run owns the thread.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "resources/Resource.h"
#include "shells/WindowController.h"
#include "shells/scripted/ScriptedHost.h"
#include "tests/Harness.h"
#include "tests/WindowPrograms.h"

namespace pellowrin::test {
namespace {

constexpr const char* kExitQuestion = "Pellowrin を終了しますか？";
constexpr const char* kWritten = "ncf を作成しました。";

#if defined(_WIN32)
constexpr const char* kDroppedPath = "C:\\cam\\dropped.cls";
#else
constexpr const char* kDroppedPath = "/cam/dropped.cls";
#endif

// A host whose texts and boxes go through the controller, as a window back end's do.
class MemoryWindow : public ScriptedHost, public WindowToolkit {
  public:
    explicit MemoryWindow(WindowController::DropBeforeBox drop) : controller(*this, *this, drop) {}

    void SetControlText(int controlId, const std::string& text) override {
        controller.SetControlText(controlId, text);
    }
    std::string GetControlText(int controlId) const override {
        return controller.GetControlText(controlId);
    }
    BoxAnswer ShowMessage(const std::string& text, BoxStyle style) override {
        controller.BeforeBox();
        log.push_back("box " + text);
        return ScriptedHost::ShowMessage(text, style);
    }

    void ShowText(int controlId, const std::string& shown) override {
        ScriptedHost::SetControlText(controlId, shown);
    }
    bool HasControls() const override { return true; }
    void DropQueuedInput() override { log.push_back("drop input"); }
    void DropInputQueuedDuringRun() override { log.push_back("drop run input"); }
    void PaintDuringRun() override {
        ++paints;
        shownAtPaint.push_back(ScriptedHost::GetControlText(res::kStatusLine));
        latestAtPaint.push_back(controller.GetControlText(res::kStatusLine));
        if (const auto call = std::exchange(duringRun, nullptr))
            call();
    }
    void CloseWindow() override { log.push_back("close"); }
    std::string FindUserGuide() override { return guide; }
    std::string ExpectedUserGuide() override { return "/opt/pellowrin/guide.html"; }
    bool OpenUserGuide(const std::string& path) override {
        log.push_back("guide " + path);
        return guideOpens;
    }

    // What the toolkit was asked to do, boxes included, in order.
    std::vector<std::string> log;
    int paints = 0;
    std::vector<std::string> shownAtPaint;
    std::vector<std::string> latestAtPaint;  // the run's latest status text at each paint
    // Called at the first repaint of a run.
    std::function<void()> duringRun;
    std::string guide;
    bool guideOpens = true;
    WindowController controller;
};

class WindowControllerTest : public testing::Test {
  protected:
    explicit WindowControllerTest(
        WindowController::DropBeforeBox drop = WindowController::DropBeforeBox::DuringRun)
        : window(drop), dialog(window, files) {
        window.controller.Attach(dialog);
        files.files[kClsfPath] = LongProgram();
        files.files[kDroppedPath] = kProgram;
        window.controller.Start(kClsfPath);
    }

    MemoryFiles files;
    MemoryWindow window;
    MyDlg dialog;
};

// Whatever gets through while a run owns the thread: a create click starts nothing, a drop and
// an exit request wait until the run is over and then take effect in that order.
TEST_F(WindowControllerTest, ARunKeepsWhatComesDuringItUntilItEnds) {
    const struct {
        const char* what;
        BoxAnswer exitAnswer;
        std::vector<std::string> log;
    } cases[] = {
        {"exit answered No",
         BoxAnswer::No,
         {"drop input", "box " + std::string(kWritten), "drop run input",
          "box " + std::string(kExitQuestion)}},
        {"exit answered Yes",
         BoxAnswer::Yes,
         {"drop input", "box " + std::string(kWritten), "drop run input",
          "box " + std::string(kExitQuestion), "close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.log.clear();
        window.QueueAnswer(c.exitAnswer);
        files.files.erase(kNcPath);
        window.duringRun = [&] {
            EXPECT_TRUE(window.controller.IsRunning());
            window.controller.Create();
            window.controller.DropFile(kDroppedPath);
            window.controller.RequestExit();
            // Nothing of it acts yet.
            EXPECT_EQ(window.GetControlText(res::kClsfPath), kClsfPath);
            EXPECT_TRUE(window.log.empty()) << testing::PrintToString(window.log);
        };
        const int runsBefore = window.controller.RunsStarted();
        window.controller.Create();
        EXPECT_GT(window.paints, 0);
        EXPECT_EQ(window.controller.RunsStarted(), runsBefore + 1);
        EXPECT_FALSE(window.controller.IsRunning());
        EXPECT_EQ(window.log, c.log);
        EXPECT_EQ(window.GetControlText(res::kClsfPath), kDroppedPath);
        // A window that is closed takes nothing more.
        if (c.exitAnswer == BoxAnswer::Yes)
            break;
        window.controller.DropFile(kClsfPath);
    }
}

// Only the texts that are painted reach the status line during a run, and each paint shows the
// latest; the run's last text shows once it is over.
TEST_F(WindowControllerTest, TheStatusLineShowsTheLatestProgressAtEveryPaint) {
    window.RecordTextHistory(true);
    window.controller.Create();
    ASSERT_GT(window.paints, 0);
    // A slow run (threads in the smallest pieces on a busy machine) paints more than once; each
    // paint shows the progress of its moment, never an older one.
    EXPECT_EQ(window.shownAtPaint.front(), " 123");
    EXPECT_EQ(window.shownAtPaint, window.latestAtPaint);
    const std::vector<std::string> history = window.TextHistory(res::kStatusLine);
    ASSERT_FALSE(history.empty());
    // The empty line at the start, one progress text per paint, the two texts of the run's end.
    EXPECT_LE(history.size(), static_cast<std::size_t>(window.paints) + 3)
        << testing::PrintToString(history);
    EXPECT_EQ(history.back(), "");
    EXPECT_EQ(window.GetControlText(res::kStatusLine), "");
}

// A box outside a run finds the input dropped only where the back end asks so for every box.
TEST(WindowControllerBoxTest, QueuedInputIsDroppedBeforeTheBoxesTheBackEndAsksFor) {
    const struct {
        WindowController::DropBeforeBox drop;
        std::vector<std::string> log;
    } cases[] = {
        {WindowController::DropBeforeBox::DuringRun, {"box " + std::string(kExitQuestion)}},
        {WindowController::DropBeforeBox::Always,
         {"drop input", "box " + std::string(kExitQuestion)}},
    };
    for (const auto& c : cases) {
        MemoryFiles files;
        MemoryWindow window(c.drop);
        MyDlg dialog(window, files);
        window.controller.Attach(dialog);
        window.controller.Start(std::nullopt);
        window.controller.RequestExit();
        EXPECT_EQ(window.log, c.log);
        EXPECT_EQ(window.GetControlText(res::kClsfPath), "");
    }
}

// A click opens its file, the second click of a double click nothing, and no click during a run.
TEST_F(WindowControllerTest, EveryClickOpensItsFileOnce) {
    window.controller.FieldClicked(res::kClsfPath, false);
    window.controller.FieldClicked(res::kClsfPath, true);
    EXPECT_EQ(window.OpenedDocuments(),
              (std::vector<ScriptedHost::OpenedDocument>{{kClsfPath, true}}));
    window.duringRun = [&] {
        window.controller.FieldClicked(res::kClsfPath, false);
        window.controller.FieldClicked(res::kStatusLine, false);
        window.controller.Browse();
        window.controller.Help();
    };
    window.controller.Create();
    EXPECT_EQ(window.OpenedDocuments().size(), 1u);
    EXPECT_TRUE(window.ChooserRequests().empty());
    window.controller.FieldClicked(res::kStatusLine, false);
    window.controller.FieldClicked(res::kStatusLine, true);
    EXPECT_EQ(window.OpenedDocuments(),
              (std::vector<ScriptedHost::OpenedDocument>{{kClsfPath, true}, {kNcPath, false}}));
}

TEST_F(WindowControllerTest, HelpNamesTheGuideItCannotShow) {
    const struct {
        const char* what;
        std::string guide;
        bool opens;
        std::vector<std::string> log;
    } cases[] = {
        {"shown", "/a/guide.html", true, {"guide /a/guide.html"}},
        {"no program",
         "/a/guide.html",
         false,
         {"guide /a/guide.html",
          "box ユーザーガイド /a/guide.html を開けません。\nブラウザーで開いてください。"}},
        {"missing", "", true, {"box ユーザーガイド /opt/pellowrin/guide.html が見つかりません。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.log.clear();
        window.guide = c.guide;
        window.guideOpens = c.opens;
        window.controller.Help();
        EXPECT_EQ(window.log, c.log);
    }
}

// The file the program was started with is chosen as a drop is; without one the set-up alone.
TEST(WindowControllerStartTest, TheStartFileIsChosenAsADrop) {
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile);
        MemoryFiles files;
        files.files[kClsfPath] = kProgram;
        MemoryWindow window(WindowController::DropBeforeBox::DuringRun);
        MyDlg dialog(window, files);
        window.controller.Attach(dialog);
        window.controller.Start(withFile ? std::optional<std::string>(kClsfPath) : std::nullopt);
        EXPECT_EQ(window.GetControlText(res::kClsfPath), withFile ? kClsfPath : "");
        EXPECT_EQ(window.FocusedControl(),
                  withFile ? std::optional<int>(res::kIdOk) : std::nullopt);
    }
}

}  // namespace
}  // namespace pellowrin::test
