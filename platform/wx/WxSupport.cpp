/*
 * Adapts the wx front end to the desktop it runs on, from dialog filters and fonts to opening
 * documents. The functions keep no state of their own beyond the fixed face list, which
 * ChooseDialogFont walks with IsFaceInstalled until a face matches. Where platforms differ the
 * preprocessor picks the branch, so one build does not compile them all. FileFromArguments and
 * FindUserGuide report no match with an empty result, not an error.
 */
#include "platform/wx/WxSupport.h"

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
#include <gtk/gtk.h>
#endif

namespace pellowrin::wx {

// Splits the filter at its bars and rejoins the pairs of display text and pattern.
// "Text|*.txt|All|*.*||" gives "Text|*.txt|All|*.*" on Windows and "Text|*.txt|All|*" elsewhere.
wxString ToWxWildcard(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= lets a trailing bar yield one last empty part; an empty filter gives a single empty
    // part and so an empty wildcard.
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::size_t end = bar == std::string::npos ? filter.size() : bar;
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    // The list ends at the first empty display text ("||").
    std::string wildcard;
    // A display text with no pattern after it is dropped.
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        std::string pattern = parts[i + 1];
#if !defined(_WIN32)
        // Outside Windows "*.*" would hide names without a dot. Only a pattern that is exactly
        // this is changed, not one inside a list such as "*.txt;*.*".
        if (pattern == "*.*")
            pattern = "*";
#endif
        if (!wildcard.empty())
            wildcard += '|';
        wildcard += parts[i] + '|' + pattern;
    }
    return ToWx(wildcard);
}

// In order of preference: the first installed face wins.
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
    // With no candidate installed, the system's GUI font is used, still at the requested size.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(points);
    return font;
}

void UseEnvironmentLanguage() {
    wxUILocale::UseDefault();
    auto* translations = new wxTranslations;
    // Set takes ownership of the object, so it is not deleted here.
    wxTranslations::Set(translations);
    translations->SetLanguage(wxLANGUAGE_DEFAULT);
    translations->AddStdCatalog();
}

std::optional<std::string> FileFromArguments(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        std::error_code error;
        const std::filesystem::path path(argument);
        // The error_code overload reports a failed lookup as false instead of throwing, so options
        // and missing files are simply passed over.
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
    // Each event taken from the queue belongs to this loop. Those to keep are put back only after
    // it ends; put back inside, they would be fetched again and the loop would not finish.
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
        // GDK queues a copy, so the original still has to be freed.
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
            // Resolves the ".." of the third candidate: /opt/bin/../share/doc becomes
            // /opt/share/doc.
            found.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
            return found.GetFullPath();
        }
    }
    return wxString();
}

void LaunchDocument(const std::string& path) {
#if defined(_WIN32)
    ShellExecuteW(nullptr, L"open", ToWx(path).wc_str(), nullptr, nullptr, SW_SHOW);
#else
#if defined(__APPLE__)
    const char* opener = "open";
#else
    const char* opener = "xdg-open";
#endif
    // Everything execvp needs is prepared before fork: the children only call fork, execvp
    // and _exit. The middle child ends at once, so the opener is never our zombie and its
    // exit status, which we ignore anyway, goes to init.
    std::string file = path;
    char* argv[] = {const_cast<char*>(opener), file.data(), nullptr};
    // If this fork fails, the result is -1, both branches below are skipped and nothing is opened.
    const pid_t middle = fork();
    if (middle == 0) {
        if (fork() == 0) {
            execvp(opener, argv);
            // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers
            // inherited from the parent, which exit would run and flush a second time.
            _exit(127);
        }
        _exit(0);
    }
    if (middle > 0)
        waitpid(middle, nullptr, 0);
#endif
}

}  // namespace pellowrin::wx
