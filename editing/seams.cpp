/*
 * Gives the editing layer's function slots their starting values: each slot is a plain function
 * pointer that callers go through, and it points at a default here until another function is
 * assigned to it. Most defaults do nothing or answer nil or false, so callers work without a
 * shell. The others keep state for the whole process in function-local statics: options that were
 * set, the duplicate transform, the cursor ids and the quick strokes. An option is looked up among
 * the set values first and then in the fixed table. The path defaults build on the current folder.
 */
#include "editing/seams.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "drawing/geom/transform_store.h"
#include "drawing/model/named_store.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"

namespace seam {

namespace {

struct OptionDefault {
    const char* key;
    double value;
};

// The program's option defaults. PaperW, PaperH, Mode and tilepattern are
// left as a fresh program has them (0); HSLBkGd is 0xCC9999.
constexpr OptionDefault kOptionDefaults[] = {
    {"ResizeHandles", 1},     {"RemoveSourcePaths", 1}, {"ClickOnUnselected", 1}, {"ScaleLineWeight", 0},
    {"TransformPatterns", 1}, {"ToolConstrain", 8},     {"GreekLimit", 10},       {"RulerUnit", 0},
    {"PaperType", 2},         {"PaperW", 0},            {"PaperH", 0},            {"PaperOrientation", 0},
    {"ColorPalBorder", 0},    {"TightnessofFit", 0.5},  {"gridspace", 36.0},      {"alignsep", 8.0},
    {"speedlinesep", 10.0},   {"speedlinewidth", 4.0},  {"MinLineWidth", 0.7},    {"KeyBdTranslate", 1.0},
    {"gridon", 0},            {"SnapToGrid", 0},        {"SnapToNode", 0},        {"DuplicateToTop", 1},
    {"showpaper", 1},         {"Undolevel", 10},        {"previewmode", 0},       {"showpalette", 1},
    {"Stopper", 1},           {"Mode", 0},              {"tilepattern", 0},       {"SelectionStyle", 0},
    {"HSLRectType", 0},       {"PasteInFront", 1},      {"ArcFromBezier", 1},     {"UsePressure", 1},
    {"NoAnimateIcon", 0},     {"DragColorWheel", 0},    {"DropperResetPrims", 1}, {"NoMergePath", 0},
    {"AutoSetNoFillForStrk", 1}, {"HSLBkGd", 13408665}, {"ColorPage", 0},         {"ShowColorTable", 0},
    {"StrokeViewPage", 0},    {"CustomColorPage", 0},   {"AlignmentPage", 0},
};

// Folds only ASCII A to Z, so the result does not depend on the locale and other bytes pass
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameKey(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    // The loop stops at the end of the shorter key, so this is true only when both ended together:
    // "Mode" against "Mod" compares 'e' with the terminator and fails.
    return *a == *b;
}

// Built on first call, so it can be used even while other statics are still being initialised.
std::vector<std::pair<std::string, double>>& SetOptions() {
    static std::vector<std::pair<std::string, double>> options;
    return options;
}

std::vector<std::int16_t>& CursorRecord() {
    static std::vector<std::int16_t> record;
    return record;
}

}  // namespace

double DefaultOptionValue(const char* key) {
    if (!key) return 0.0;
    // Values that were set come first and so hide the table: after gridspace is set to 12,
    // "GridSpace" answers 12 and not 36.
    for (const auto& [name, value] : SetOptions())
        if (SameKey(name.c_str(), key)) return value;
    for (const OptionDefault& option : kOptionDefaults)
        if (SameKey(option.key, key)) return option.value;
    return 0.0;
}
// constinit fixes the pointer before any dynamic initialisation runs, so a slot is never called
// while still null; it can still be reassigned at run time.
constinit OptionValueFn OptionValue = DefaultOptionValue;

void DefaultSetOptionValue(const char* key, double value) {
    if (!key) return;
    // Bound by reference so that the assignment reaches the stored pair. Replacing in place keeps
    // one entry per key whatever its letter case, under the spelling first used.
    for (auto& [name, stored] : SetOptions())
        if (SameKey(name.c_str(), key)) {
            stored = value;
            return;
        }
    // The key is copied into a std::string, so the caller's buffer need not outlive the call. Keys
    // outside the table are kept too and can be read back.
    SetOptions().emplace_back(key, value);
}
constinit SetOptionValueFn SetOptionValue = DefaultSetOptionValue;

void ResetDefaultOptions() {
    SetOptions().clear();
    // Assigns through the reference, so holders of an earlier reference see the (36, 36)
    // translation again. The cursor record is left alone.
    DefaultOptionDuplicateTransform() = TransformHandle::Translation(36.0f, 36.0f);
}

TransformHandle& DefaultOptionDuplicateTransform() {
    static TransformHandle transform = TransformHandle::Translation(36.0f, 36.0f);
    return transform;
}
constinit OptionDuplicateTransformFn OptionDuplicateTransform = DefaultOptionDuplicateTransform;

void DefaultSetEditorCursor(std::int16_t id) { CursorRecord().push_back(id); }
constinit SetEditorCursorFn SetEditorCursor = DefaultSetEditorCursor;

// Refers to the live record: later cursor calls extend it and may invalidate iterators, and
// clearing empties it for every holder.
const std::vector<std::int16_t>& RecordedCursorIds() { return CursorRecord(); }
void ClearRecordedCursorIds() { CursorRecord().clear(); }

void DefaultPaletteUpdate() {}
// Three separate slots share one empty function, so replacing one leaves the others as they are.
constinit PaletteUpdateFn UpdateLayerList = DefaultPaletteUpdate;
constinit PaletteUpdateFn UpdatePaintPages = DefaultPaletteUpdate;
constinit PaletteUpdateFn RefreshTextPalette = DefaultPaletteUpdate;

void DefaultShowTextPalette() {}
constinit ShowTextPaletteFn ShowTextPalette = DefaultShowTextPalette;

TEditingView* DefaultNewStrokeDocument() { return nullptr; }
constinit NewStrokeDocumentFn NewStrokeDocument = DefaultNewStrokeDocument;
void DefaultReloadStrokeSlider(EditingViewOwner*) {}
constinit ReloadStrokeSliderFn ReloadStrokeSlider = DefaultReloadStrokeSlider;

void DefaultPaletteSync(bool) {}
constinit PaletteSyncFn SyncPaintPalette = DefaultPaletteSync;
constinit PaletteSyncFn MarkTextPaletteForRefresh = DefaultPaletteSync;

void DefaultSetPannerTarget(EditingViewOwner*) {}
constinit SetPannerTargetFn SetPannerTarget = DefaultSetPannerTarget;

bool DefaultCurrentLayerRefusesObjects() { return false; }
constinit CurrentLayerRefusesObjectsFn CurrentLayerRefusesObjects = DefaultCurrentLayerRefusesObjects;

void DefaultSelectToolInToolbars(std::int32_t, bool) {}
constinit SelectToolInToolbarsFn SelectToolInToolbars = DefaultSelectToolInToolbars;

bool DefaultEditorLeftButtonDown() { return false; }
constinit EditorLeftButtonDownFn EditorLeftButtonDown = DefaultEditorLeftButtonDown;

void DefaultOpenStrokeLibrary(const char*) {}
constinit OpenStrokeLibraryFn OpenStrokeLibrary = DefaultOpenStrokeLibrary;
void DefaultCloseStrokeLibrary() {}
constinit CloseStrokeLibraryFn CloseStrokeLibrary = DefaultCloseStrokeLibrary;

StrkDefComp* DefaultLoadStroke(const char* name, const char*) {
    if (!name || !gStrokeStore) return nullptr;
    // The cast gives nil both when the store finds nothing and when the object found is not a
    // stroke definition.
    return dynamic_cast<StrkDefComp*>(gStrokeStore->FindName(name, seam::CurrentDocumentId()));
}
constinit LoadStrokeFn LoadStroke = DefaultLoadStroke;

// One table for the process, with every entry nil at first. It owns the name arrays through
// unique_ptr, but the definitions are raw pointers that it does not delete.
QuickStrokeTable& DefaultQuickStrokes() {
    static QuickStrokeTable table;
    return table;
}
constinit QuickStrokesFn QuickStrokes = DefaultQuickStrokes;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string CurrentFolder() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    // On failure the text is dropped and the next line makes the result "/", so callers always get
    // a non-empty folder ending in a separator.
    if (error) folder.clear();
    if (folder.empty() || !IsSeparator(folder.back())) folder += '/';
    return folder;
}

// "/dir", "\dir" and the drive forms "C:\dir" and "C:/dir" are full already.
bool IsFullPath(const char* path) {
    if (IsSeparator(path[0])) return true;
    const char c = path[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // The order of the tests keeps reads inside the string: path[2] is looked at only after
    // path[1] proved to be ':', so "C" stops at its terminator.
    return letter && path[1] == ':' && IsSeparator(path[2]);
}

}  // namespace

std::string DefaultProgramFolder() { return CurrentFolder(); }
constinit ProgramFolderFn ProgramFolder = DefaultProgramFolder;

std::string DefaultMakeFullPath(const char* path, bool isFolder) {
    // A nil path counts as empty, which is not full, so the answer is the current folder itself.
    if (!path) path = "";
    std::string full = IsFullPath(path) ? std::string(path) : CurrentFolder() + path;
    // back() needs a non-empty string, and both branches give one. With the current folder
    // "/work/", the folder "brushes" becomes "/work/brushes/", while "brushes/" gains no second
    // separator.
    if (isFolder && !IsSeparator(full.back())) full += '/';
    return full;
}
constinit MakeFullPathFn MakeFullPath = DefaultMakeFullPath;

}  // namespace seam
