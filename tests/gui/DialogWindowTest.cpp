#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontutil.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/renderer.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/MyDlg.h"
#include "base/Words.h"
#include "resources/DialogTemplate.h"
#include "resources/Resource.h"
#include "shells/wx/DialogWindow.h"
#include "shells/wx/FieldWindow.h"
#include "shells/wx/WxSupport.h"
#include "tests/TempFolder.h"
#include "tests/WindowPrograms.h"
#include "tests/gui/DesktopStandIns.h"

// Last: X11's headers define macros (None, True, Status...) that the others would trip over.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <pango/pangofc-font.h>

#include "tests/gui/GuiTestSupport.h"

namespace pellowrin::wx {
namespace {

using test::kProgram;
using test::LongProgram;
using test::TempFolder;

// Every family name of the face that GTK really draws this font with: a face asked for by a name
// fontconfig does not know is silently replaced by another.
std::vector<std::string> FamiliesDrawnWith(wxWindow* window, const wxFont& font) {
    std::vector<std::string> families;
    PangoContext* context = gtk_widget_get_pango_context(window->GetHandle());
    PangoFont* loaded = pango_context_load_font(context, font.GetNativeFontInfo()->description);
    if (!loaded || !PANGO_IS_FC_FONT(loaded))
        return families;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(loaded));
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        families.emplace_back(reinterpret_cast<const char*>(family));
    g_object_unref(loaded);
    return families;
}

// ---- What the user sees and does, through GTK and the X server ----

// A dialog of GTK's own on the screen: its kind, title and the texts of its labels (buttons'
// labels included, as drawn, without mnemonic marks).
struct ScreenDialog {
    std::string kind;
    std::string title;
    std::vector<std::string> labels;

    bool HasLabelStartingWith(const std::string& text) const {
        return std::any_of(labels.begin(), labels.end(),
                           [&](const std::string& label) { return label.starts_with(text); });
    }
};

void CollectLabels(GtkWidget* widget, std::vector<std::string>& labels) {
    if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget))
        labels.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next)
            CollectLabels(GTK_WIDGET(child->data), labels);
        g_list_free(children);
    }
}

// The mapped dialog of GTK's own (a message box or the chooser), answered with the response
// after it was read; nullopt when none is on the screen.
std::optional<ScreenDialog> AnswerScreenDialog(GtkResponseType response) {
    std::optional<ScreenDialog> found;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item && !found; item = item->next) {
        GtkWidget* widget = GTK_WIDGET(item->data);
        if (!GTK_IS_DIALOG(widget) || !gtk_widget_get_mapped(widget))
            continue;
        ScreenDialog dialog;
        dialog.kind = G_OBJECT_TYPE_NAME(widget);
        const char* title = gtk_window_get_title(GTK_WINDOW(widget));
        dialog.title = title ? title : "";
        CollectLabels(widget, dialog.labels);
        found = dialog;
        gtk_dialog_response(GTK_DIALOG(widget), response);
    }
    g_list_free(windows);
    return found;
}

// Whether the user's environment asks for Japanese, as a session's locale variables say.
bool JapaneseUser() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return std::string(value).starts_with("ja");
    }
    return false;
}

using Lines = std::vector<std::string>;

// What the screen shows of a control: its pixels as grey levels, row by row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<int> grey;
    int At(int x, int y) const { return grey[static_cast<std::size_t>(y * width + x)]; }
};

Pixels ScreenPixels(const wxRect& screenRect) {
    Pixels pixels;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), screenRect.x,
                                                 screenRect.y, screenRect.width, screenRect.height);
    if (!shot)
        return pixels;
    pixels.width = gdk_pixbuf_get_width(shot);
    pixels.height = gdk_pixbuf_get_height(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* data = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const guchar* p = data + y * stride + x * channels;
            pixels.grey.push_back((p[0] * 30 + p[1] * 59 + p[2] * 11) / 100);
        }
    }
    g_object_unref(shot);
    return pixels;
}

wxRect ScreenRect(wxWindow* control) {
    return wxRect(control->GetScreenPosition(), control->GetSize());
}

// The first row, from the top, in which text is drawn (dark on the light ground) between the
// given columns and rows; -1 when there is none.
int FirstInkRow(const Pixels& pixels, int left, int right, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (pixels.At(x, y) < 100)
                return y;
        }
    }
    return -1;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DialogWindowTest : public testing::Test {
  protected:
    DialogWindowTest() : m_window(std::make_unique<DialogWindow>()), m_dlg(*m_window) {
        m_window->Attach(m_dlg);
        m_window->Controller().Start(std::nullopt);
    }

    ~DialogWindowTest() override {
        m_window->Destroy();
        m_window.release();
    }

    DialogWindow& Window() { return *m_window; }

    // Runs the window modally, as the program does, with the script as the user; returns the
    // modal result (kScriptDone when the script ended and the window was still open).
    int RunModal(const std::function<void()>& script) {
        Window().CallAfter([this, script] {
            script();
            if (Window().IsModal())
                Window().EndModal(kScriptDone);
        });
        return Window().ShowModal();
    }

    void Click(int controlId) {
        wxWindow* button = Window().Control(controlId);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    void ClickField(int controlId) {
        wxWindow* field = Window().Control(controlId);
        ASSERT_NE(field, nullptr);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(up);
    }

    std::string Shown(int controlId) { return FromWx(Window().Control(controlId)->GetLabel()); }

    // The chooser answers with this path and records the dialog it was given.
    void ChooseWith(const std::string& path) {
        DialogWindow::TestHooks hooks = m_hooks;
        hooks.chooseFile = [this, path](wxFileDialog& chooser) -> std::optional<wxString> {
            m_chooserTitle = FromWx(chooser.GetMessage());
            m_chooserWildcard = FromWx(chooser.GetWildcard());
            m_chooserName = FromWx(chooser.GetFilename());
            m_chooserStyle = chooser.GetWindowStyle();
            if (path.empty())
                return std::nullopt;
            return ToWx(path);
        };
        m_hooks = hooks;
        Window().SetTestHooks(m_hooks);
    }

    void AfterRepaint(std::function<void()> call) {
        m_hooks.afterProgressRepaint = std::move(call);
        Window().SetTestHooks(m_hooks);
    }

    std::unique_ptr<DialogWindow> m_window;
    MyDlg m_dlg;
    ScriptedBoxes m_boxes;
    DialogWindow::TestHooks m_hooks;
    std::string m_chooserTitle, m_chooserWildcard, m_chooserName;
    long m_chooserStyle = 0;
};

TEST(WildcardTest, FilterBecomesWxWildcard) {
    const struct {
        const char* filter;
        const char* wildcard;
    } cases[] = {
        {"clsf(*.cls)|*.cls|すべてのファイル(*.*)|*.*||",
         "clsf(*.cls)|*.cls|すべてのファイル(*.*)|*"},
        {"a|*.a||", "a|*.a"},
        {"a|*.a", "a|*.a"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(FromWx(ToWxWildcard(c.filter)), c.wildcard);
    }
}

// "pellowrin FILE": the file is chosen as a drop would choose it; anything else changes nothing.
TEST(CommandLineTest, FirstExistingFileIsChosen) {
    TempFolder folder;
    const std::string clsf = folder / "part.cls";
    // A name in code page 932, as a Japanese workshop's files may have; it must come through
    // byte for byte whatever the locale.
    const std::string sjis = folder / "\x8c\x9f.cls";
    WriteFile(clsf, kProgram);
    WriteFile(sjis, kProgram);
    std::filesystem::create_directory(folder / "_ncf");
    const auto oldDir = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());

    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> chosen;
    } cases[] = {
        {{}, std::nullopt},
        {{""}, std::nullopt},
        {{folder / "missing.cls"}, std::nullopt},
        {{folder / "_ncf"}, std::nullopt},
        {{"--sync", folder / "missing.cls", clsf, sjis}, clsf},
        {{sjis}, sjis},
        {{"part.cls"}, clsf},
        {{"./_ncf/../part.cls"}, folder / "./_ncf/../part.cls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(FileFromArguments(c.arguments), c.chosen);
    }
    std::filesystem::current_path(oldDir);
}

// The template's place, texts, tab stops and icons are the window steps'; here what wx makes of
// it: the frame, the font that is drawn and the kinds of control.
TEST_F(DialogWindowTest, WindowIsBuiltWithWxsOwnControls) {
    DialogWindow& window = Window();
    const long style = window.GetWindowStyleFlag();
    EXPECT_TRUE(style & wxCAPTION);
    EXPECT_TRUE(style & wxSYSTEM_MENU);
    EXPECT_TRUE(style & wxMINIMIZE_BOX);
    EXPECT_FALSE(style & wxMAXIMIZE_BOX);
    EXPECT_FALSE(style & wxRESIZE_BORDER);
    EXPECT_EQ(window.GetMinSize(), window.GetMaxSize());
    EXPECT_EQ(window.DialogFont().GetPointSize(), res::kMainDialog.fontPoints);
    const auto& faces = DialogFaceCandidates();
    const wxString face = window.DialogFont().GetFaceName();
    EXPECT_NE(std::find(faces.begin(), faces.end(), face), faces.end())
        << "no Japanese Gothic face installed: " << FromWx(face);
    // The face asked for is the face drawn, in every locale, whatever its name in that locale.
    const std::vector<std::string> drawn = FamiliesDrawnWith(&window, window.DialogFont());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), FromWx(face)), drawn.end())
        << FromWx(face) << " is drawn with " << testing::PrintToString(drawn);
    // With the IPA face at 96 DPI the dialog units give the size of the workshop's window.
    if (face == ToWx("IPAPGothic") && gdk_screen_get_resolution(gdk_screen_get_default()) == 96.0) {
        EXPECT_EQ(window.GetClientSize(), wxSize(821, 266));
    }

    const auto& controls = window.TemplateControls();
    ASSERT_EQ(controls.size(), res::kMainDialogControls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const res::ControlTemplate& t = res::kMainDialogControls[i];
        wxWindow* control = controls[i];
        SCOPED_TRACE(testing::Message() << "control " << i + 1 << " id " << t.id);
        if (t.id == res::kNoId) {
            // A label gets an id of wx's own, which no id of the template can be.
            EXPECT_GE(control->GetId(), wxID_AUTO_LOWEST);
            EXPECT_LE(control->GetId(), wxID_AUTO_HIGHEST);
        } else {
            EXPECT_EQ(control->GetId(), DialogWindow::WindowIdOf(t.id));
            EXPECT_EQ(window.Control(t.id), control);
        }

        switch (t.kind) {
            case res::ControlKind::Label: {
                EXPECT_NE(dynamic_cast<wxStaticText*>(control), nullptr);
                EXPECT_TRUE(control->GetWindowStyle() & wxALIGN_RIGHT);
                break;
            }
            case res::ControlKind::ValueField:
            case res::ControlKind::PathField:
            case res::ControlKind::StatusField: {
                auto* field = dynamic_cast<FieldWindow*>(control);
                ASSERT_NE(field, nullptr);
                const int expected = t.kind == res::ControlKind::ValueField
                                         ? wxALIGN_CENTRE_HORIZONTAL
                                     : t.kind == res::ControlKind::PathField ? wxALIGN_RIGHT
                                                                             : wxALIGN_LEFT;
                EXPECT_EQ(field->Alignment(), expected);
                break;
            }
            case res::ControlKind::PushButton:
            case res::ControlKind::DefaultButton:
                EXPECT_NE(dynamic_cast<wxButton*>(control), nullptr);
                break;
            case res::ControlKind::CheckBox:
                EXPECT_NE(dynamic_cast<wxCheckBox*>(control), nullptr);
                break;
        }

        // Every label and the check box's text is read whole on one line; a shrunk one has
        // the largest size that fits.
        const bool label = t.kind == res::ControlKind::Label;
        if (label || t.kind == res::ControlKind::CheckBox) {
            const int box = label ? 0 : wxRendererNative::Get().GetCheckBoxSize(control).x;
            const auto needed = [&](const wxFont& font) {
                int width = 0, height = 0;
                window.GetTextExtent(control->GetLabel(), &width, &height, nullptr, nullptr, &font);
                EXPECT_LE(height, control->GetSize().y);
                return width + box;
            };
            const wxFont font = control->GetFont();
            EXPECT_LE(needed(font), control->GetSize().x);
            if (font.GetPointSize() < window.DialogFont().GetPointSize()) {
                wxFont larger = font;
                larger.SetPointSize(font.GetPointSize() + 1);
                EXPECT_GT(needed(larger),
                          control->GetSize().x - (label ? 0 : control->GetCharWidth()));
            }
        }
    }
}

TEST_F(DialogWindowTest, DocumentsOpenWithoutAShell) {
    TempFolder folder;
    const std::string record = folder / "opened.txt";
    const std::string opener = folder / "xdg-open";
    WriteFile(opener,
              "#!/bin/sh\n"
              "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                  record +
                  ".part\"\n"
                  "mv \"" +
                  record + ".part\" \"" + record + "\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.Path() + ":" + oldPath).c_str(), 1);

    const std::string name = "a b 'q' \"d\" ;touch pwned; $(touch pwned) `touch pwned` &|<>*.cls";
    const std::string clsf = folder / name;
    WriteFile(clsf, kProgram);

    const auto opened = [&]() -> std::string {
        for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
            wxMilliSleep(50);
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove(record);
        return text.str();
    };

    // This desktop has a program of the clsf's own type, as it would have Pellowrin.
    char* type = g_content_type_guess(clsf.c_str(), nullptr, 0, nullptr);
    EXPECT_STREQ(type, "text/x-clsf");
    g_free(type);
    if (GAppInfo* program = g_app_info_get_default_for_type("text/x-clsf", FALSE)) {
        EXPECT_STREQ(g_app_info_get_id(program), "pellowrin-standin-clsf.desktop");
        g_object_unref(program);
    } else {
        ADD_FAILURE() << "no program for text/x-clsf";
    }

    Window().Controller().DropFile(clsf);
    // The clsf shows as text, in the desktop's program for plain text: the program of its
    // own type would be this one.
    ClickField(res::kClsfPath);
    EXPECT_EQ(TakeOpened(1), Lines{"text [" + clsf + "]"});
    EXPECT_FALSE(std::filesystem::exists(record));
    ClickField(res::kStatusLine);
    EXPECT_EQ(opened(),
              "1\n" + folder.Path() + "/_ncf/" + name.substr(0, name.size() - 4) + ".ncf\n");
    // The help button opens the user guide that ships beside the program, in the browser.
    Click(res::kIdHelp);
    const Lines help = TakeOpened(1);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_TRUE(help[0].starts_with("browser [/") && help[0].ends_with("/guide.html]")) << help[0];
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    setenv("PATH", oldPath.c_str(), 1);
}

// As the dialog draws them: a label and the value beside it start at the top of their
// rectangles, and the sunken edge of every field stands out from the window's background.
TEST_F(DialogWindowTest, LabelsAndValuesAlignAndFieldsShowTheirEdges) {
    RunModal([&] {
        const auto& controls = Window().TemplateControls();
        for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
            const res::ControlTemplate& label = res::kMainDialogControls[i];
            const res::ControlTemplate& field = res::kMainDialogControls[i + 1];
            if (label.kind != res::ControlKind::Label || field.kind == res::ControlKind::Label)
                continue;
            // The label's own text in the field, drawn in the label's font: same glyphs, so
            // the same first row of ink when both are at the top.
            controls[i + 1]->SetFont(controls[i]->GetFont());
            Window().SetControlText(field.id, std::string(label.text));
        }
        PumpEvents(std::chrono::milliseconds(300));

        for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
            const res::ControlTemplate& label = res::kMainDialogControls[i];
            const res::ControlTemplate& field = res::kMainDialogControls[i + 1];
            if (label.kind != res::ControlKind::Label || field.kind == res::ControlKind::Label)
                continue;
            SCOPED_TRACE(testing::Message() << "field " << field.id);
            const wxRect labelRect = ScreenRect(controls[i]);
            const wxRect fieldRect = ScreenRect(controls[i + 1]);
            ASSERT_EQ(labelRect.y, fieldRect.y);
            // One picture of the row and the gap above it.
            const wxRect row = wxRect(labelRect).Union(fieldRect).Inflate(0, 3);
            const Pixels shot = ScreenPixels(row);
            ASSERT_EQ(shot.height, row.height);
            const int labelLeft = labelRect.x - row.x, fieldLeft = fieldRect.x - row.x;
            const int top = fieldRect.y - row.y, bottom = top + fieldRect.height;
            const int labelInk =
                FirstInkRow(shot, labelLeft, labelLeft + labelRect.width, top, bottom);
            // Inside the field's edge.
            const int fieldInk = FirstInkRow(shot, fieldLeft + 2, fieldLeft + fieldRect.width - 2,
                                             top + 2, bottom - 2);
            ASSERT_GE(labelInk, 0);
            ASSERT_GE(fieldInk, 0);
            EXPECT_LE(std::abs(fieldInk - labelInk), 2)
                << "label " << labelInk << " value " << fieldInk;

            // The edge, halfway along each side, against the ground just above the field.
            const int ground = shot.At(fieldLeft + fieldRect.width / 2, top - 2);
            const int middleX = fieldLeft + fieldRect.width / 2,
                      middleY = top + fieldRect.height / 2;
            const struct {
                const char* side;
                int grey;
            } edges[] = {
                {"top", shot.At(middleX, top)},
                {"left", shot.At(fieldLeft, middleY)},
                {"bottom", shot.At(middleX, bottom - 1)},
                {"right", shot.At(fieldLeft + fieldRect.width - 1, middleY)},
            };
            for (const auto& edge : edges) {
                EXPECT_GE(std::abs(edge.grey - ground), 40)
                    << edge.side << " edge " << edge.grey << " on ground " << ground;
            }
            // Sunken: the light falls from the top left, so the top and left are the darker.
            EXPECT_LT(edges[0].grey, edges[2].grey);
            EXPECT_LT(edges[1].grey, edges[3].grey);
        }
    });
}

TEST_F(DialogWindowTest, ToolkitTextsAreInTheUsersLanguage) {
    const bool japanese = JapaneseUser();
    std::optional<ScreenDialog> box, chooser;
    ChooseWith("");
    m_hooks.chooseFile = nullptr;
    Window().SetTestHooks(m_hooks);
    RunModal([&] {
        m_boxes.showForReal = 1;
        After(std::chrono::milliseconds(300), [&] { box = AnswerScreenDialog(GTK_RESPONSE_NO); });
        Click(res::kIdCancel);
        m_boxes.allowChooser = true;
        After(std::chrono::milliseconds(500),
              [&] { chooser = AnswerScreenDialog(GTK_RESPONSE_CANCEL); });
        Click(res::kButtonBrowse);
    });
    ASSERT_TRUE(box.has_value()) << "the exit question was not on the screen";
    EXPECT_TRUE(box->HasLabelStartingWith("Pellowrin を終了しますか？"));
    EXPECT_TRUE(box->HasLabelStartingWith(japanese ? "はい" : "Yes"))
        << testing::PrintToString(box->labels);
    EXPECT_TRUE(box->HasLabelStartingWith(japanese ? "いいえ" : "No"))
        << testing::PrintToString(box->labels);
    ASSERT_TRUE(chooser.has_value()) << "the chooser was not on the screen";
    EXPECT_EQ(chooser->kind, "GtkFileChooserDialog");
    EXPECT_EQ(chooser->title, "clsf を選択");
    EXPECT_TRUE(chooser->HasLabelStartingWith(japanese ? "開く" : "Open"))
        << testing::PrintToString(chooser->labels);
    EXPECT_TRUE(chooser->HasLabelStartingWith(japanese ? "キャンセル" : "Cancel"))
        << testing::PrintToString(chooser->labels);
    EXPECT_EQ(Shown(res::kClsfPath), "");
}

// Enter pressed and 作成 clicked while a run is busy: whatever box the run shows first stays on
// the screen until it is answered; nothing typed before it appeared answers it.
TEST_F(DialogWindowTest, InputDuringARunAnswersNoBox) {
    const std::string arcs =
        "FROM/0.0,0.0,0.0\nUSRSEQ/2,101,800\nRAPID\nGOTO/10.0,0.0,5.0\n"
        "FEDRAT/MMPM,250.0\nGOTO/10.0,0.0,0.0\n"
        "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,10.0\nGOTO/0.0,10.0025,0.2\n";
    const std::string ignored = [] {
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += "TLDATA/MILL,10.0000\n";
        return text;
    }();
    const struct {
        const char* name;
        std::string clsf;
        bool existing;
        bool showMaxLines;
        std::string firstBox;
    } cases[] = {
        {"overwrite question", LongProgram(), true, false, "ncf が既に有ります。上書きしましか？"},
        {"success message", LongProgram(), false, false, "ncf を作成しました。"},
        {"largest deviation", ignored + arcs, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string clsf = folder / "long.cls";
        const std::string nc = folder / "_ncf/long.ncf";
        WriteFile(clsf, c.clsf);
        std::filesystem::create_directory(folder / "_ncf");
        const std::string handEdited = "%\r\nG91G01X1.F100\r\n%\r\n";
        if (c.existing)
            WriteFile(nc, handEdited);

        bool typed = false;
        AfterRepaint([&] {
            if (typed)
                return;
            typed = true;
            TypeKey(XK_Return);
            ClickOn(Window().Control(res::kIdOk));
        });
        std::optional<ScreenDialog> seen;
        m_boxes.showForReal = 1;
        m_boxes.onShowForReal = [&] {
            After(std::chrono::milliseconds(400), [&] {
                seen = AnswerScreenDialog(c.existing ? GTK_RESPONSE_NO : GTK_RESPONSE_OK);
            });
        };
        const std::size_t before = m_boxes.boxes.size();
        const int runsBefore = Window().RunsStarted();
        RunModal([&] {
            FocusWindow(&Window());
            PumpEvents(std::chrono::milliseconds(50));
            Window().Controller().DropFile(clsf);
            Window().WriteCheck(res::kCheckShowMaxLines, c.showMaxLines);
            Click(res::kIdOk);
            // What was typed during the run is gone; nothing starts a second run.
            PumpEvents(std::chrono::milliseconds(300));
        });
        m_boxes.onShowForReal = nullptr;
        EXPECT_TRUE(typed) << "the run showed no progress to type during";
        ASSERT_GT(m_boxes.boxes.size(), before);
        const std::string& first = m_boxes.boxes[before].text;
        if (!c.firstBox.empty()) {
            EXPECT_EQ(first, c.firstBox);
        }
        ASSERT_TRUE(seen.has_value()) << "the box was answered before anyone saw it: " << first;
        EXPECT_TRUE(seen->HasLabelStartingWith(first.substr(0, first.find('\n'))))
            << testing::PrintToString(seen->labels);
        EXPECT_EQ(Window().RunsStarted(), runsBefore + 1);
        if (c.existing) {
            EXPECT_EQ(ReadFile(nc), handEdited);
            EXPECT_EQ(Shown(res::kStatusLine), "ncf 既存");
        } else {
            EXPECT_TRUE(std::filesystem::exists(nc));
        }
        m_boxes.showForReal = 0;
    }
}

}  // namespace
}  // namespace pellowrin::wx
