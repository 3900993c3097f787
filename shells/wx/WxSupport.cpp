#include "shells/wx/WxSupport.h"

#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/settings.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <shellapi.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(PELLOWRIN_WX_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif
#if defined(__WXGTK__)
#include <gio/gio.h>
#include <gtk/gtk.h>
#endif

namespace pellowrin::wx {

wxString ToWxWildcard(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::size_t end = bar == std::string::npos ? filter.size() : bar;
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    // The list ends at the first empty display text ("||").
    std::string wildcard;
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        std::string pattern = parts[i + 1];
#if !defined(_WIN32)
        if (pattern == "*.*")
            pattern = "*";
#endif
        if (!wildcard.empty())
            wildcard += '|';
        wildcard += parts[i] + '|' + pattern;
    }
    return ToWx(wildcard);
}

const std::vector<wxString>& DialogFaceCandidates() {
    static const std::vector<wxString> faces{ToWx("MS UI Gothic"), ToWx("IPAPGothic"),
                                             ToWx("IPAGothic"), ToWx("Noto Sans CJK JP")};
    return faces;
}

bool IsFaceInstalled(const wxString& family) {
#if defined(PELLOWRIN_WX_FONTCONFIG)
    // A listing by family matches any of a face's family names, not only the one of the locale.
    const std::string name = FromWx(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* faces = FcFontList(nullptr, pattern, objects);
    const bool found = faces && faces->nfont > 0;
    if (faces)
        FcFontSetDestroy(faces);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
#else
    return wxFontEnumerator::IsValidFacename(family);
#endif
}

wxFont ChooseDialogFont(int points) {
    for (const wxString& face : DialogFaceCandidates()) {
        if (IsFaceInstalled(face))
            return wxFont(wxFontInfo(points).FaceName(face));
    }
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(points);
    return font;
}

bool DisplayAvailable(const char* name) {
#if defined(__WXGTK__)
    // Opened and closed again before the toolkit starts: GTK is set up by wx alone, which
    // wants to do so itself. Without a name GDK's backends take it from the environment.
    GdkDisplay* display = gdk_display_open(name);
    if (!display)
        return false;
    gdk_display_close(display);
#else
    (void)name;
#endif
    return true;
}

void UseEnvironmentLanguage() {
    wxUILocale::UseDefault();
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage(wxLANGUAGE_DEFAULT);
    translations->AddStdCatalog();
}

std::optional<std::string> FileFromArguments(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        std::error_code error;
        const std::filesystem::path path(argument);
        if (argument.empty() || !std::filesystem::is_regular_file(path, error))
            continue;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (!error)
            return absolute.string();
    }
    return std::nullopt;
}

void DiscardQueuedInput() {
#if defined(__WXGTK__)
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    // The round trip brings everything the server has for us into the queue first.
    gdk_display_sync(display);
    std::vector<GdkEvent*> kept;
    while (GdkEvent* event = gdk_display_get_event(display)) {
        switch (event->type) {
            case GDK_KEY_PRESS:
            case GDK_KEY_RELEASE:
            case GDK_BUTTON_PRESS:
            case GDK_2BUTTON_PRESS:
            case GDK_3BUTTON_PRESS:
            case GDK_BUTTON_RELEASE:
            case GDK_SCROLL:
            case GDK_TOUCH_BEGIN:
            case GDK_TOUCH_UPDATE:
            case GDK_TOUCH_END:
            case GDK_TOUCH_CANCEL:
                gdk_event_free(event);
                break;
            default:
                kept.push_back(event);
                break;
        }
    }
    for (GdkEvent* event : kept) {
        gdk_display_put_event(display, event);
        gdk_event_free(event);
    }
#endif
}

wxString FindUserGuide() {
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    const wxString dir = exe.GetPath();
    const wxString sep = wxFileName::GetPathSeparator();
    const wxString name = ToWx("guide.html");
    const wxString candidates[] = {
        dir + sep + name,
        dir + sep + ToWx("docs") + sep + name,
        dir + sep + ToWx("..") + sep + ToWx("share") + sep + ToWx("doc") + sep + ToWx("pellowrin") +
            sep + name,
    };
    for (const wxString& candidate : candidates) {
        if (wxFileName::FileExists(candidate)) {
            wxFileName found(candidate);
            found.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
            return found.GetFullPath();
        }
    }
    return wxString();
}

namespace {

#if defined(__WXGTK__)
// GIO starts a desktop entry's Exec without a shell, with the file as one argument.
bool LaunchWith(GAppInfo* app, const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GList files{file, nullptr, nullptr};
    GdkDisplay* display = gdk_display_get_default();
    GdkAppLaunchContext* context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    GError* error = nullptr;
    const bool launched =
        g_app_info_launch(app, &files, context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error);
    if (error)
        g_error_free(error);
    if (context)
        g_object_unref(context);
    g_object_unref(file);
    return launched;
}

// The desktop's program for a content type, or null when it has none.
GAppInfo* ProgramFor(const char* type) {
    return g_app_info_get_default_for_type(type, FALSE);
}

// The default program of the type when it claims the type itself, else the first program that
// does; null when none does.
GAppInfo* ProgramClaiming(const char* type) {
    GList* claiming = g_app_info_get_recommended_for_type(type);
    GAppInfo* chosen = nullptr;
    if (GAppInfo* fallback = ProgramFor(type)) {
        for (GList* item = claiming; item && !chosen; item = item->next) {
            if (g_app_info_equal(fallback, G_APP_INFO(item->data)))
                chosen = G_APP_INFO(g_object_ref(item->data));
        }
        g_object_unref(fallback);
    }
    if (!chosen && claiming)
        chosen = G_APP_INFO(g_object_ref(claiming->data));
    g_list_free_full(claiming, g_object_unref);
    return chosen;
}
#endif

#if !defined(_WIN32)
void RunDetached(std::vector<std::string> arguments) {
    // Everything execvp needs is prepared before fork: the children only call fork, execvp
    // and _exit. The middle child ends at once, so the opener is never our zombie and its
    // exit status, which we ignore anyway, goes to init.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t middle = fork();
    if (middle == 0) {
        if (fork() == 0) {
            execvp(argv[0], argv.data());
            _exit(127);
        }
        _exit(0);
    }
    if (middle > 0)
        waitpid(middle, nullptr, 0);
}
#endif

}  // namespace

wxString ExpectedUserGuide() {
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    wxFileName guide(exe.GetPath(), ToWx("guide.html"));
    if (exe.GetDirCount() > 0 && exe.GetDirs().Last() == ToWx("bin")) {
        guide.RemoveLastDir();
        for (const char* dir : {"share", "doc", "pellowrin"})
            guide.AppendDir(ToWx(dir));
    }
    return guide.GetFullPath();
}

bool LaunchUserGuide(const wxString& guide) {
#if defined(_WIN32)
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", guide.wc_str(), nullptr, nullptr, SW_SHOW));
    return result > 32;
#elif defined(__WXGTK__)
    // A program that claims HTML itself, asked directly: an opener started in the background
    // could not tell that there is none, and GIO's default would fall back to a text editor
    // (HTML is plain text to it), which shows the guide's markup.
    GAppInfo* app = ProgramClaiming("text/html");
    if (!app)
        return false;
    const bool launched = LaunchWith(app, FromWx(guide));
    g_object_unref(app);
    return launched;
#else
    RunDetached({"open", FromWx(guide)});
    return true;
#endif
}

void LaunchAsText(const std::string& path) {
#if defined(_WIN32)
    // As a .txt file opens: Notepad or the editor the user chose for text.
    const std::wstring file = ToWx(path).ToStdWstring();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_CLASSNAME;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpClass = L".txt";
    info.nShow = SW_SHOW;
    ShellExecuteExW(&info);
#elif defined(__WXGTK__)
    if (GAppInfo* app = ProgramFor("text/plain")) {
        LaunchWith(app, path);
        g_object_unref(app);
    }
#else
    RunDetached({"open", "-t", path});
#endif
}

void LaunchDocument(const std::string& path) {
#if defined(_WIN32)
    ShellExecuteW(nullptr, L"open", ToWx(path).wc_str(), nullptr, nullptr, SW_SHOW);
#elif defined(__APPLE__)
    RunDetached({"open", path});
#else
    RunDetached({"xdg-open", path});
#endif
}

}  // namespace pellowrin::wx
