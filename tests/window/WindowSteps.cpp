// The window as a user meets it, written once and run against every window back end through its
// driver: the real window, its real message boxes answered once they are shown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "resources/DialogTemplate.h"
#include "resources/Resource.h"
#include "tests/TempFolder.h"
#include "tests/WindowPrograms.h"
#include "tests/window/WindowDriver.h"

namespace pellowrin::test {
namespace {

constexpr const char* kWritten = "ncf を作成しました。";
constexpr const char* kOverwrite = "ncf が既に有ります。上書きしましか？";
constexpr const char* kExitQuestion = "Pellowrin を終了しますか？";

// The NC path the dialog chose, and whether its tables are still there (the exit clears them).
std::string ChosenNcPath(MyDlg& dialog) {
    return dialog.NcPath();
}
bool TablesKept(MyDlg& dialog) {
    return dialog.GetConverter().Settings().ncWords.size() == std::size_t{kNcWordCount};
}

std::string BoxTexts(const std::vector<ShownBox>& boxes) {
    std::string texts;
    for (const ShownBox& box : boxes)
        texts += box.text + "|";
    return texts;
}

class WindowSteps : public testing::Test {
  protected:
    WindowDriver& W() { return *m_driver; }
    MyDlg& Dlg() { return m_driver->Dialog(); }

    std::unique_ptr<WindowDriver> m_driver = MakeWindowDriver();
};

// What the toolkit does with the template beyond this lies in each back end's own tests.
TEST_F(WindowSteps, WindowIsBuiltFromTheTemplate) {
    W().Run([this] {
        EXPECT_EQ(W().Title(), "Pellowrin");
        EXPECT_EQ(W().ClientArea(),
                  W().FromDialogUnits({0, 0, res::kMainDialog.width, res::kMainDialog.height}));
        const std::vector<ShownControl> controls = W().Controls();
        ASSERT_EQ(controls.size(), res::kMainDialogControls.size());
        std::vector<int> tabStops;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const res::ControlTemplate& t = res::kMainDialogControls[i];
            SCOPED_TRACE(testing::Message() << "control " << i + 1 << " id " << t.id);
            EXPECT_EQ(controls[i].id, t.id);
            EXPECT_EQ(controls[i].text, std::string(t.text));
            EXPECT_EQ(controls[i].rect, W().FromDialogUnits({t.x, t.y, t.width, t.height}));
            if (controls[i].tabStop)
                tabStops.push_back(t.id);
        }
        EXPECT_EQ(tabStops, (std::vector<int>{res::kButtonBrowse, res::kIdOk, res::kIdHelp,
                                              res::kIdCancel, res::kCheckShowMaxLines}));
        EXPECT_EQ(W().DefaultButton(), res::kIdOk);
        EXPECT_TRUE(W().HasBigAndSmallIcon());
    });
}

TEST_F(WindowSteps, FreshWindowShowsEmptyFieldsAndFocusesBrowse) {
    EXPECT_TRUE(W().Run([this] {
        for (const res::ControlTemplate& t : res::kMainDialogControls) {
            if (t.id >= 0 && t.text.empty()) {
                EXPECT_EQ(W().Shown(t.id), "") << t.id;
            }
        }
        EXPECT_FALSE(W().Checked(res::kCheckShowMaxLines));
        EXPECT_EQ(W().Focused(), res::kButtonBrowse);
        EXPECT_EQ(W().DefaultButton(), res::kIdOk);
    }));
}

TEST_F(WindowSteps, TextsFromTheClsfAreShownDecodedAndKeptAsGiven) {
    W().Run([this] {
        // "あ" in code page 932 between UTF-8 words: each word of the list decodes on its own.
        const std::string list = "\x82\xa0,\xe3\x81\x84,ABC,";
        W().WindowHost().SetControlText(res::kStatusLine, list);
        EXPECT_EQ(W().Shown(res::kStatusLine), "あ,い,ABC,");
        EXPECT_EQ(W().WindowHost().GetControlText(res::kStatusLine), list);
        // So does a path that is not UTF-8: 0x8C 0x9F is "検" in code page 932.
        W().WindowHost().SetControlText(res::kClsfPath, "/tmp/\x8c\x9f.cls");
        EXPECT_EQ(W().Shown(res::kClsfPath), "/tmp/検.cls");
        EXPECT_EQ(W().WindowHost().GetControlText(res::kClsfPath), "/tmp/\x8c\x9f.cls");
    });
}

TEST_F(WindowSteps, ConversionThroughTheCreateButton) {
    TempFolder folder;
    // Japanese names on the way from the chooser to the NC file.
    const std::string work = folder / "加工";
    MakeFolder(work);
    MakeFolder(folder / "加工/_ncf");
    const std::string clsf = folder / "加工/部品.cls";
    const std::string nc = folder / "加工/_ncf/部品.ncf";
    WriteBytes(clsf, kProgram + "MACHIN/MILL\n");
    W().ChooseWith(clsf);

    EXPECT_TRUE(W().Run([&] {
        W().Click(res::kButtonBrowse);
        const ShownChooser chooser = W().Chooser();
        EXPECT_EQ(chooser.title, "clsf を選択");
        EXPECT_EQ(chooser.name, "*.cls");
        EXPECT_EQ(chooser.filter,
                  (std::vector<std::string>{"clsf(*.cls)", "*.cls", "すべてのファイル(*.*)",
                                            W().AllFilesPattern()}));
        EXPECT_TRUE(chooser.mustExist);
        EXPECT_EQ(W().Shown(res::kClsfPath), clsf);

        W().Click(res::kIdOk);
        EXPECT_TRUE(W().IsOpen()) << "the create button closed the window";
        ASSERT_EQ(W().Boxes().size(), 1u);
        EXPECT_EQ(W().Boxes()[0].text, kWritten);
        EXPECT_EQ(W().Boxes()[0].title, "Pellowrin");
        EXPECT_FALSE(W().Boxes()[0].yesNo);
        EXPECT_EQ(W().Boxes()[0].icon, "information");
        const std::string written = ReadBytes(nc);
        EXPECT_EQ(written.substr(0, 3), "%\r\n");
        EXPECT_NE(written.find("M30\r\n"), std::string::npos);
        EXPECT_EQ(W().Shown(res::kStatusLine), "MACHIN,");
        for (int id : res::kResultFields)
            EXPECT_NE(W().Shown(id), "") << "result field " << id;
        EXPECT_EQ(W().Shown(res::kMaxX), "30.000");

        // A second run at once, through Enter on the check box: the file exists, the question
        // is answered Yes.
        WriteBytes(nc, "edited by hand\r\n");
        W().QueueAnswer(true);
        W().PressEnter(res::kCheckShowMaxLines);
        EXPECT_EQ(W().RunsStarted(), 2);
        ASSERT_EQ(W().Boxes().size(), 3u);
        EXPECT_EQ(W().Boxes()[1].text, kOverwrite);
        EXPECT_TRUE(W().Boxes()[1].yesNo);
        EXPECT_FALSE(W().Boxes()[1].noIsDefault);
        EXPECT_EQ(W().Boxes()[1].icon, "question");
        EXPECT_EQ(ReadBytes(nc), written);

        // A cancelled choice empties only the status line.
        W().ChooseWith(std::nullopt);
        W().Click(res::kButtonBrowse);
        EXPECT_EQ(W().Shown(res::kStatusLine), "");
        EXPECT_EQ(W().Shown(res::kClsfPath), clsf);
        EXPECT_EQ(W().Shown(res::kMaxX), "30.000");
    }));
}

TEST_F(WindowSteps, ErrorBoxShowsTheExclamationIcon) {
    W().Run([this] {
        W().Click(res::kIdOk);
        ASSERT_EQ(W().Boxes().size(), 1u);
        EXPECT_EQ(W().Boxes()[0].text, "clsf が選択されていません。\nncf は作成しません。");
        EXPECT_EQ(W().Boxes()[0].title, "Pellowrin");
        EXPECT_FALSE(W().Boxes()[0].yesNo);
        EXPECT_EQ(W().Boxes()[0].icon, "exclamation");
        EXPECT_EQ(W().Shown(res::kStatusLine), "clsf 未選択");
    });
}

TEST_F(WindowSteps, ExitAsksFirstAndNoKeepsTheWindowOpen) {
    TempFolder folder;
    const std::string clsf = folder / "kept.cls";
    WriteBytes(clsf, kProgram);
    const struct {
        const char* how;
        std::function<void()> ask;
    } requests[] = {
        {"exit button", [this] { W().Click(res::kIdCancel); }},
        {"Escape", [this] { W().PressEscape(); }},
        {"close box", [this] { W().CloseBox(); }},
    };
    const bool open = W().Run([&] {
        W().Drop({clsf});
        W().WindowHost().SetControlText(res::kMaxX, "12.500");
        for (const auto& request : requests) {
            SCOPED_TRACE(request.how);
            const std::size_t before = W().Boxes().size();
            request.ask();
            ASSERT_EQ(W().Boxes().size(), before + 1);
            EXPECT_EQ(W().Boxes().back().text, kExitQuestion);
            EXPECT_TRUE(W().Boxes().back().yesNo);
            EXPECT_EQ(W().Boxes().back().icon, "question");
            EXPECT_TRUE(W().IsOpen());
            EXPECT_EQ(W().Shown(res::kClsfPath), clsf);
            EXPECT_EQ(W().Shown(res::kMaxX), "12.500");
            ASSERT_TRUE(TablesKept(Dlg()));
            EXPECT_EQ(ChosenNcPath(Dlg()), folder / "_ncf/kept.ncf");
        }
        W().QueueAnswer(true);
        W().PressEscape();
    });
    EXPECT_FALSE(open);
    EXPECT_FALSE(TablesKept(Dlg()));
}

// Keys and clicks made while a run is busy answer no box that appears later and start no second
// run; a drop and a close request wait until the run is over and then take effect.
TEST_F(WindowSteps, DropAndCloseDuringARunWaitUntilItEnds) {
    const struct {
        const char* what;
        bool existing;
        std::string boxes;
    } cases[] = {
        {"overwrite question", true,
         std::string(kOverwrite) + "|ncf は作成しません。|" + kExitQuestion + "|"},
        {"written", false, std::string(kWritten) + "|" + kExitQuestion + "|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_driver.reset();
        m_driver = MakeWindowDriver();
        TempFolder folder;
        const std::string clsf = folder / "long.cls";
        const std::string dropped = folder / "dropped.cls";
        const std::string nc = folder / "_ncf/long.ncf";
        MakeFolder(folder / "_ncf");
        WriteBytes(clsf, LongProgram());
        WriteBytes(dropped, kProgram);
        if (c.existing)
            WriteBytes(nc, "edited by hand\r\n");
        // The threads that read ahead and write behind the run, as a large clsf has them,
        // while the window repaints.
        Dlg().GetConverter().Tuning().scanThreads = 2;
        Dlg().GetConverter().Tuning().scanPieceBytes = 997;
        Dlg().GetConverter().Tuning().blocksBehind = 1;
        Dlg().GetConverter().Tuning().blockBatch = 2;

        int repaints = 0;
        std::string progressShown;
        W().AfterProgressRepaint([&] {
            // Every repaint shows the latest progress, though not every progress text was shown.
            EXPECT_EQ(W().Shown(res::kStatusLine),
                      W().WindowHost().GetControlText(res::kStatusLine));
            if (++repaints > 1)
                return;
            progressShown = W().Shown(res::kStatusLine);
            // A click that gets through at once, input that waits in the queue, a drop and a
            // close request.
            W().Click(res::kIdOk);
            EXPECT_EQ(W().RunsStarted(), 1) << "a second run started inside the first";
            W().TypeAheadDuringRun();
            W().DropDuringRun(dropped);
            W().CloseDuringRun();
            EXPECT_EQ(W().Shown(res::kClsfPath), clsf);
            EXPECT_TRUE(W().Boxes().empty());
        });

        EXPECT_TRUE(W().Run([&] {
            W().Drop({clsf});
            W().Click(res::kIdOk);
            EXPECT_FALSE(W().IsRunning());
            EXPECT_EQ(progressShown, " 123");
            // The question was answered by the user who saw it (No), not by the Enter; then
            // the drop and the exit question (answered No).
            EXPECT_EQ(BoxTexts(W().Boxes()), c.boxes);
            EXPECT_EQ(W().Shown(res::kClsfPath), dropped);
            EXPECT_EQ(W().RunsStarted(), 1);
            W().WaitForIdle();
            EXPECT_EQ(W().RunsStarted(), 1);
            EXPECT_EQ(BoxTexts(W().Boxes()), c.boxes);
            EXPECT_FALSE(Exists(folder / "_ncf/dropped.ncf"));
            if (c.existing) {
                EXPECT_EQ(ReadBytes(nc), "edited by hand\r\n");
            } else {
                EXPECT_NE(ReadBytes(nc).find(
                              "G00G91X10.Y20.Z0.\r\nG01Z-95.F300\r\nX20.\r\nY20.\r\nG00Z95.\r\n"),
                          std::string::npos);
            }
        }));
    }
}

// A click on the path field shows the clsf as text (its own program may be this one), a click
// on the status line the NC file in its program; a double click opens once.
TEST_F(WindowSteps, DropChoosesTheFirstFileAndClicksOpenOnce) {
    TempFolder folder;
    const std::string clsf = folder / "part.rev2.cls";
    const std::string nc = folder / "_ncf/part.rev2.ncf";
    WriteBytes(clsf, kProgram);
    W().Run([&] {
        // A click on the empty fields opens nothing.
        W().ClickField(res::kClsfPath, 1);
        W().ClickField(res::kStatusLine, 1);
        EXPECT_EQ(W().TakeOpened(0), std::vector<OpenedDocument>{});

        // A folder is not a clsf: the first file of the drop is chosen.
        W().Drop({folder.Path(), clsf});
        EXPECT_EQ(W().Shown(res::kClsfPath), clsf);
        EXPECT_EQ(ChosenNcPath(Dlg()), nc);

        const struct {
            int field;
            int clicks;
            OpenedDocument opened;
        } cases[] = {
            {res::kClsfPath, 1, {clsf, true}},
            {res::kClsfPath, 2, {clsf, true}},
            {res::kStatusLine, 2, {nc, false}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.field << " clicked " << c.clicks << " times");
            W().ClickField(c.field, c.clicks);
            EXPECT_EQ(W().TakeOpened(1), std::vector<OpenedDocument>{c.opened});
        }
        // The help button opens the guide beside the program.
        W().Click(res::kIdHelp);
        EXPECT_EQ(W().TakeOpened(1), (std::vector<OpenedDocument>{{W().ExpectedGuide(), false}}));
        EXPECT_TRUE(W().Boxes().empty());
    });
}

// The program's argument is chosen as a dropped file, and takes the focus to 作成; a name that
// is no file is left alone.
TEST_F(WindowSteps, StartFileIsChosenAsADrop) {
    TempFolder folder;
    const std::string clsf = folder / "開始.cls";
    WriteBytes(clsf, kProgram);
    const struct {
        std::string start;
        std::string shown;
        int focus;
    } cases[] = {
        {clsf, clsf, res::kIdOk},
        {folder / "missing.cls", "", res::kButtonBrowse},
        {folder.Path(), "", res::kButtonBrowse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        m_driver.reset();
        m_driver = MakeWindowDriver();
        W().StartWith(c.start);
        EXPECT_TRUE(W().Run([&] {
            EXPECT_EQ(W().Shown(res::kClsfPath), c.shown);
            EXPECT_EQ(W().Focused(), c.focus);
        }));
    }
}

// A file chosen at the start or dropped on the window takes the focus to 作成, so that Enter
// converts it.
TEST_F(WindowSteps, AChosenFileTakesTheFocusToCreate) {
    TempFolder folder;
    const std::string clsf = folder / "開始.cls";
    const std::string dropped = folder / "落とした.cls";
    WriteBytes(clsf, kProgram);
    WriteBytes(dropped, kProgram);
    MakeFolder(folder / "_ncf");
    W().StartWith(clsf);
    EXPECT_TRUE(W().Run([&] {
        EXPECT_EQ(W().Focused(), res::kIdOk);
        EXPECT_EQ(W().DefaultButton(), res::kIdOk);
        W().PressEnter(res::kIdOk);
        EXPECT_EQ(W().RunsStarted(), 1);
        EXPECT_TRUE(Exists(folder / "_ncf/開始.ncf"));

        W().Focus(res::kButtonBrowse);
        W().Drop({dropped});
        EXPECT_EQ(W().Focused(), res::kIdOk);
        EXPECT_EQ(W().Shown(res::kClsfPath), dropped);
    }));
}

// ヘルプ opens the user guide, or names its path when it cannot show it: the guide is missing,
// or no program opens it.
TEST_F(WindowSteps, HelpOpensTheGuideOrNamesIt) {
    TempFolder folder;
    const std::string guide = folder / "ガイド/guide.html";
    MakeFolder(folder / "ガイド");
    WriteBytes(guide, "<html></html>");
    // A type that no program opens.
    const std::string unopenable = folder / "ガイド.pellowrin-no-program";
    WriteBytes(unopenable, "<html></html>");
    const struct {
        const char* what;
        std::string found;
        bool opens;
        std::string box;
        std::vector<OpenedDocument> opened;
    } cases[] = {
        {"guide and browser", guide, true, "", {{guide, false}}},
        {"no program",
         unopenable,
         false,
         "ユーザーガイド " + unopenable + " を開けません。\nブラウザーで開いてください。",
         {}},
        {"no guide", "", true, "ユーザーガイド " + W().ExpectedGuide() + " が見つかりません。", {}},
    };
    W().Run([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            W().GuideFound(c.found, c.opens);
            W().ClearBoxes();
            W().Click(res::kIdHelp);
            W().GuideFound(std::nullopt, true);
            EXPECT_EQ(W().TakeOpened(c.opened.size()), c.opened);
            if (c.box.empty()) {
                EXPECT_TRUE(W().Boxes().empty());
                continue;
            }
            ASSERT_EQ(W().Boxes().size(), 1u);
            EXPECT_EQ(W().Boxes()[0].text, c.box);
            EXPECT_EQ(W().Boxes()[0].title, "Pellowrin");
            EXPECT_EQ(W().Boxes()[0].icon, "exclamation");
        }
    });
}

}  // namespace
}  // namespace pellowrin::test
