/*
 * Keeps the user-interface resources in function-local statics: the active language module and the
 * list of frame resources. String lookups ask the module first and then the built-in table. The
 * frame list starts with the main window's frame and can have frames added, replaced or removed by
 * id. Both statics are built on first use, so they are ready before any caller touches them.
 */
#include "TarvoResources.h"

#include "LanguageModule.h"

#include <algorithm>

namespace {

// A function-local static, so the pointer exists on first use whatever the order of static
// initialization; it shares ownership with whoever passed the module to SetResourceModule.
std::shared_ptr<tarvis::gui::LanguageModule const>& ActiveModule() {
    static std::shared_ptr<tarvis::gui::LanguageModule const> module;
    return module;
}

// The main window: file, view, measure, language and help menus; the tool bar
// holds the file and zoom commands, the measuring tool bar the modes, the point
// number and the workflows.
TarvoFrameResource MainFrameResource() {
    using K = TarvoMenuItem::Kind;
    TarvoFrameResource frame;
    frame.id = IDR_MAINFRAME;
    frame.title = IDS_MAINFRAME_TITLE;
    frame.menus = {
        {IDS_MENU_FILE,
         {{K::Command, ID_FILE_NEW, IDS_FILE_NEW, "Ctrl+N"},
          {K::Command, ID_FILE_OPEN, IDS_FILE_OPEN, "Ctrl+O"},
          {K::Command, ID_FILE_SAVE, IDS_FILE_SAVE, "Ctrl+S"},
          {K::Command, ID_FILE_SAVE_AS, IDS_FILE_SAVE_AS, "Ctrl+Shift+S"},
          {K::Separator},
          {K::Command, ID_FILE_ADD_PHOTO, IDS_FILE_ADD_PHOTO, "Ctrl+Shift+A"},
          {K::Separator},
          {K::RecentFiles, ID_FILE_MRU_FILE1, IDS_FILE_RECENT},
          {K::Separator},
          {K::Command, ID_APP_EXIT, IDS_APP_EXIT, "Ctrl+Q"}}},
        {IDS_MENU_VIEW,
         {{K::Command, ID_VIEW_ZOOM_IN, IDS_VIEW_ZOOM_IN, "Ctrl++"},
          {K::Command, ID_VIEW_ZOOM_OUT, IDS_VIEW_ZOOM_OUT, "Ctrl+-"},
          {K::Command, ID_VIEW_ZOOM_FIT, IDS_VIEW_ZOOM_FIT, "Ctrl+0"},
          {K::Command, ID_VIEW_ZOOM_ACTUAL, IDS_VIEW_ZOOM_ACTUAL, "Ctrl+1"},
          {K::Separator},
          {K::Command, ID_VIEW_OVERLAY, IDS_VIEW_OVERLAY, "Ctrl+M"}}},
        {IDS_MENU_MEASURE,
         {{K::Command, ID_MEASURE_RESEAU, IDS_MEASURE_RESEAU, "Ctrl+R"},
          {K::Command, ID_MEASURE_DEFINE, IDS_MEASURE_DEFINE, "Ctrl+D"},
          {K::Command, ID_MEASURE_RECTIFY, IDS_MEASURE_RECTIFY, "Ctrl+E"},
          {K::Separator},
          {K::Command, ID_MODE_NONE, IDS_MODE_NONE, nullptr},
          {K::Command, ID_MODE_OBJECT, IDS_MODE_OBJECT, nullptr},
          {K::Command, ID_MODE_DEFINITION, IDS_MODE_DEFINITION, nullptr},
          {K::Command, ID_MODE_BOUNDS, IDS_MODE_BOUNDS, nullptr},
          {K::Command, ID_MODE_REKT, IDS_MODE_REKT, nullptr},
          {K::Separator},
          {K::Command, ID_POINT_DOWN, IDS_POINT_DOWN, "Ctrl+,"},
          {K::Command, ID_POINT_UP, IDS_POINT_UP, "Ctrl+."}}},
        {IDS_MENU_LANGUAGE, {{K::Languages, ID_LANGUAGE_FIRST}}},
        {IDS_MENU_HELP, {{K::Command, ID_APP_ABOUT, IDS_APP_ABOUT}}},
    };
    // A 0 in the file tool bar is a separator.
    frame.toolbar = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT,
                     ID_VIEW_ZOOM_FIT};
    // In the measuring tool bar the 0 between point down and point up is where the point number
    // goes, not a separator.
    frame.measureToolbar = {ID_MODE_NONE, ID_MODE_OBJECT, ID_MODE_DEFINITION, ID_MODE_BOUNDS, ID_MODE_REKT,
                            ID_POINT_DOWN, 0, ID_POINT_UP, ID_MEASURE_RESEAU, ID_MEASURE_DEFINE,
                            ID_MEASURE_RECTIFY};
    return frame;
}

std::vector<TarvoFrameResource>& Frames() {
    // Seeded with the main frame on first call, so FindFrame(IDR_MAINFRAME) succeeds without any
    // registration.
    static std::vector<TarvoFrameResource> frames{MainFrameResource()};
    return frames;
}

} // namespace

// Linear scan in table order; with duplicate ids the first entry wins, and a count of 0 yields
// null.
char const* FindTarvoString(TarvisLangStringTable const& table, unsigned int id) {
    for (std::uint32_t i = 0; i < table.count; ++i)
        if (table.strings[i].id == id)
            return table.strings[i].text;
    return nullptr;
}

QString CTarvoResources::LoadString(unsigned int id) {
    // A module that lacks the id falls through to the built-in text, so a partial translation
    // still shows every string.
    if (auto const& module = ActiveModule())
        if (char const* text = module->FindString(id))
            return QString::fromUtf8(text);
    if (char const* text = FindTarvoString(kTarvoBuiltinStrings, id))
        return QString::fromUtf8(text);
    return {};
}

void CTarvoResources::SetResourceModule(std::shared_ptr<tarvis::gui::LanguageModule const> module) {
    // A null module makes lookups use only the built-in table; the old module is released once no
    // other owner holds it.
    ActiveModule() = std::move(module);
}

tarvis::gui::LanguageModule const* CTarvoResources::GetResourceModule() { return ActiveModule().get(); }

TarvoFrameResource const* CTarvoResources::FindFrame(unsigned int id) {
    auto const& frames = Frames();
    auto it = std::find_if(frames.begin(), frames.end(), [id](auto const& f) { return f.id == id; });
    // The pointer refers into the vector, so a later RegisterFrame or RemoveFrame can invalidate
    // it.
    return it == frames.end() ? nullptr : &*it;
}

void CTarvoResources::RegisterFrame(TarvoFrameResource frame) {
    // Removing first keeps ids unique, so a replaced frame is found again, now at the end of the
    // list.
    RemoveFrame(frame.id);
    Frames().push_back(std::move(frame));
}

std::optional<TarvoFrameResource> CTarvoResources::RemoveFrame(unsigned int id) {
    auto& frames = Frames();
    auto it = std::find_if(frames.begin(), frames.end(), [id](auto const& f) { return f.id == id; });
    if (it == frames.end())
        return std::nullopt;
    // Moved out before erase, since erase invalidates the iterator.
    TarvoFrameResource removed = std::move(*it);
    frames.erase(it);
    return removed;
}
