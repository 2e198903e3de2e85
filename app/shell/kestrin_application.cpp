/*
 * Runs the drawing program on top of the framework's application. Lower layers call up through
 * function slots in seam::, which InstallShellSeams points at the App functions and
 * RemoveShellSeams restores. Initialize installs them before the framework initializes,
 * AfterInitialize starts the drawing core and opens the palettes, and Shutdown takes these down
 * before the framework deletes the object. MakeDocument links document, window, page and view,
 * then moves the shared gEditingView and the current tool to the new page. Preferences are read in
 * the order they are written, and a block that fails to read gets its defaults.
 */
#include "app/shell/kestrin_application.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/options/app_options.h"
#include "app/shell/format_services.h"
#include "app/shell/kestrin_document.h"
#include "app/views/main_view.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/resource_file.h"
#include "core/tagged_text.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "editing/core/ed_state.h"
#include "editing/core/startup.h"
#include "editing/core/translation_table.h"
#include "editing/document/defaults_paths.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/document/stroke_document.h"
#include "editing/seams.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "framework/controls/color_controls.h"
#include "framework/documents/clipboard.h"
#include "framework/documents/document.h"
#include "framework/documents/menus.h"
#include "framework/platform/file.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/shell.h"
#include "framework/seams.h"
#include "framework/toolbars/tool_list.h"
#include "framework/views/view_loader.h"
#include "framework/windows/window.h"
#include "framework/windows/workspaces.h"
#include "platform/winapi/winapi.h"
#include "render/seams.h"

namespace {

// The kinds of the image module's documents.
constexpr std::int16_t kPreloadedToolbars[] = {1101, 1198, 1199, 1200, 1202, 1203, 1207, 1208, 3000};
constexpr std::uint32_t kPrefsResourceType = FourCharCode("prfs");
// The keys are compared whole with the word read from the file, so the trailing "=" is part of
// each.
constexpr char kWorkspacesKey[] = "Workspaces=";
constexpr char kOptionsKey[] = "KestrinPrefs=";
constexpr char kPathsKey[] = "KestrinPaths=";
constexpr std::int32_t kWordSize = 64;
// The lines of a block the shell skips end with one holding "." alone.
constexpr std::int32_t kLineSize = 1024;

TKestrinApplication* gKestrinApplication = nullptr;

// The tool table: either drawing window, 'MWKT' only, 'SDKT' only, in the
// order the tools are set (1131 last, never enabled; 1120 is not touched).
enum class ToolWhen { kEither, kDrawingOnly, kStrokePageOnly, kNever };
struct ToolRule {
    std::int16_t tool;
    ToolWhen when;
};
// IsToolEnabledFor takes the first row that matches a tool, so a second row for the same tool
// would have no effect there. ToolOrder and EnableTools walk the rows as they stand.
constexpr ToolRule kToolRules[] = {
    {1100, ToolWhen::kEither},        {1130, ToolWhen::kEither},         {1101, ToolWhen::kEither},
    {1129, ToolWhen::kEither},        {1108, ToolWhen::kEither},         {1113, ToolWhen::kEither},
    {1110, ToolWhen::kEither},        {1109, ToolWhen::kEither},         {1133, ToolWhen::kEither},
    {1107, ToolWhen::kEither},        {1111, ToolWhen::kEither},         {1112, ToolWhen::kEither},
    {1114, ToolWhen::kDrawingOnly},   {1115, ToolWhen::kEither},         {1137, ToolWhen::kEither},
    {1128, ToolWhen::kEither},        {1127, ToolWhen::kEither},         {1126, ToolWhen::kEither},
    {1103, ToolWhen::kEither},        {1124, ToolWhen::kEither},         {1134, ToolWhen::kDrawingOnly},
    {1125, ToolWhen::kDrawingOnly},   {1135, ToolWhen::kDrawingOnly},    {1146, ToolWhen::kDrawingOnly},
    {1148, ToolWhen::kEither},        {1116, ToolWhen::kEither},         {1139, ToolWhen::kEither},
    {1149, ToolWhen::kEither},        {1136, ToolWhen::kDrawingOnly},    {1140, ToolWhen::kDrawingOnly},
    {1147, ToolWhen::kStrokePageOnly}, {1132, ToolWhen::kStrokePageOnly}, {1131, ToolWhen::kNever},
};

// ---- The seams the lower layers declare for the shell.

double AppOptionValue(const char* key) {
    double value = 0.0;
    if (gAppOptions().Get(key, value)) return value;
    // Get leaves value alone for a key outside the option table, and the seam's own default
    // answers instead, so lower layers may ask for keys the program does not record.
    return seam::DefaultOptionValue(key);
}

void AppSetOptionValue(const char* key, double value) {
    if (!gAppOptions().Set(key, value)) seam::DefaultSetOptionValue(key, value);
}

// Both transform slots lead to the same object, so a change made through the editing layer's slot
// is what the drawing layer reads.
TransformHandle& AppDuplicateTransform() { return gAppOptions().duplicateTransform; }
const TransformHandle& AppDrawingDuplicateTransform() { return gAppOptions().duplicateTransform; }

std::int32_t AppOptionLong(const char* key) {
    double value = 0.0;
    if (!gAppOptions().Get(key, value)) return 0;
    // The cast is only defined inside the 32-bit range. HSLBkGd is unsigned, so a value above
    // 2,147,483,647 gives 0 here, as does NaN. Fractions are cut toward zero: MinLineWidth 0.7
    // reads as 0.
    if (value != value || value > 2147483647.0 || value < -2147483648.0) return 0;
    return static_cast<std::int32_t>(value);
}

std::string AppProgramFolder() {
    TKestrinApplication* application = KestrinApplication();
    // The folder is empty until Initialize has filled it, so early callers get the seam's default.
    if (!application || application->ProgramFolder().empty()) return seam::DefaultProgramFolder();
    return application->ProgramFolder();
}

std::string AppMakeFullPath(const char* path, bool isFolder) {
    std::string full;
    // Resolving the path can raise, and callers here expect a plain string, so the failure is
    // caught and the seam's default builds the path instead.
    const std::int16_t error = RTryCatch([&] {
        std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
        RaiseIfNull(file.get());
        RString255 text;
        text = path ? path : "";
        file->SetPath(text, isFolder);
        RString255 result;
        file->GetFullPath(result);
        full = result.CStr();
    });
    if (error != 0) return seam::DefaultMakeFullPath(path, isFolder);
    // A folder's path ends with a separator so that a file name can be appended directly: "C:\Art"
    // becomes "C:\Art/", while "C:\Art\" stays as it is.
    if (isFolder && !full.empty() && full.back() != '/' && full.back() != '\\') full.push_back('/');
    return full;
}

Folder** AppDocumentFirstFolder(TKestrinDocument* owner) { return owner ? &owner->FirstFolder() : nullptr; }

// The editor's cursor, toolbars and button go to the framework's services,
// read at each call (the platform layer installs them after the shell).
void AppSetEditorCursor(std::int16_t id) { seam::SetCursorById(id); }
void AppSelectToolInToolbars(std::int32_t command, bool redraw) {
    SelectTool(static_cast<std::int16_t>(command), redraw);
}
bool AppEditorLeftButtonDown() { return seam::IsLeftButtonDown(); }

RView* AppEditingViewMainView(ViewTransform* view) {
    // A view that is not a TEditingView turns into null in the cast, and that null is passed on to
    // OfEditingView.
    return TMainKestrinView::OfEditingView(dynamic_cast<TEditingView*>(view));
}

// Editing a stroke definition opens a new stroke page on the definition
// EditStrokeDefinition put aside, made, named and shown as any new document.
// Nil when there is no application or the document could not be made: the
// failure is reported, and a definition not yet taken stays pending for
// EditStrokeDefinition to free.
TEditingView* AppNewStrokeDocument() {
    TKestrinApplication* application = KestrinApplication();
    if (!application || !gPendingStrokeDefinition) return nullptr;
    TEditingView* view = nullptr;
    std::int32_t message = 0;
    const std::int16_t error = RTryCatch(
        [&] {
            // A null file makes MakeDocument take the pending definition; with a file it would
            // leave that definition alone.
            RDocument* document = application->MakeDocument(kStrokePageKind, nullptr, RFourCharCode(FourCharCode("****")));
            RaiseIfNull(document);
            document->SetKind(kStrokePageKind);
            RString255 name;
            document->MakeUntitledName(name);
            document->SetName(name);
            // Shown only after naming, so the window first appears with its title; the window menu
            // is then marked for rebuilding to list it.
            document->ShowWindows(false);
            application->InvalidateWindowMenu();
            // MakeDocument has made the new page's view the current one, which is how the view is
            // found here without searching the windows.
            view = gEditingView;
        },
        &message);
    if (error != 0) application->ReportFailure(error, message);
    return error == 0 ? view : nullptr;
}

// Save and Close of a stroke page saves its document as the Save command
// does, at once (the page's window closes right after).
void AppSaveDocument(TKestrinDocument* document) {
    if (!document) return;
    RSaveCommand save(30, document);
    // Performed directly on a local command object, so the save has run by the time the caller
    // goes on to close the page.
    save.Perform();
}

void AppForEachEditingView(seam::EditingViewVisitFn visit, void* data) {
    TKestrinApplication* application = KestrinApplication();
    if (!application || !visit) {
        seam::DefaultForEachEditingView(visit, data);
        return;
    }
    // The application's walk takes a plain function pointer and one data pointer, so the caller's
    // pair is packed into this struct. It lives on the stack, which is enough because the walk
    // finishes before this function returns.
    struct Forward {
        seam::EditingViewVisitFn visit;
        void* data;
    } forward{visit, data};
    application->ForEachEditingView(
        [](TEditingView* view, void* d) {
            auto* f = static_cast<Forward*>(d);
            f->visit(view, f->data);
        },
        &forward);
}

// The word a preferences key is read as.
std::string ReadKeyWord(RStream& stream) {
    char word[kWordSize] = {};
    // An empty word means the stream is used up; it equals none of the keys, so callers treat it
    // as a missing block.
    if (stream.AtEnd()) return std::string();
    stream.ReadWord(word, kWordSize);
    return word;
}

// The workspace blocks of a stream holding a tagged key and the chunk
// 'wkmg', then a tagged key and the chunk 'ApWS'.
void ReadWorkspaceChunks(RStream& stream) {
    // Exactly two chunks are read, and either tag may come first. An unknown tag raises before its
    // chunk is touched; callers must then clear what the first chunk may have filled in.
    for (int i = 0; i < 2; ++i) {
        const RFourCharCode tag = ReadTag(stream);
        if (tag.code != kUserWorkspacesTag && tag.code != kApplicationWorkspacesTag) RaiseError(kErrGeneral, 0);
        WorkspaceManager().ReadChunk(tag, stream);
    }
}

// Workspaces from prfs 2000 (none when the resource is missing or damaged).
void DefaultWorkspaces() {
    WorkspaceManager().UserWorkspaces().clear();
    WorkspaceManager().ApplicationWorkspaces().clear();
    std::unique_ptr<RResourceHandle> prefs = FetchResource(kPrefsResourceType, kSystemPalettesPrefs);
    // The text without the terminator its resource keeps.
    std::int32_t size = static_cast<std::int32_t>(prefs ? prefs->Size() : 0);
    while (size > 0 && prefs->Data()[size - 1] == 0) --size;
    if (size == 0) return;
    const std::int16_t error = RTryCatch([&] {
        // The stream wants a writable pointer but is opened for reading, so the resource is not
        // changed. prefs must stay alive as long as the stream, which reads from its data.
        RMemoryStream stream(const_cast<std::uint8_t*>(prefs->Data()), size, RStream::kModeRead);
        ReadWorkspaceChunks(stream);
    });
    // The first chunk may have been read before the second failed; clearing both lists avoids
    // keeping half a set.
    if (error != 0) {
        WorkspaceManager().UserWorkspaces().clear();
        WorkspaceManager().ApplicationWorkspaces().clear();
    }
}

void DefaultOptions() {
    gAppOptions().SetDefaults();
    gAppOptions().Validate();
}

void DefaultPaths() {
    gDefaultsPaths.SetDefaults();
    // A failure to complete the paths is swallowed, so the start goes on with what SetDefaults
    // gave.
    RTryCatch([] { gDefaultsPaths.Complete(); });
}

// The options block is read by the options' reader, which comes with the
// preferences dialog; until then its lines are passed over up to the "."
// that ends it, and the options keep their defaults.
void SkipOptionsBlock(RStream& stream) {
    char line[kLineSize + 1] = {};
    // A block without its closing "." is skipped to the end of the stream, and a stream error also
    // ends the loop, so damaged input cannot keep it running.
    while (!stream.AtEnd() && !stream.HasError()) {
        stream.ReadUntil(line, kLineSize, '\n');
        std::size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t')) line[--n] = '\0';
        std::size_t start = 0;
        while (line[start] == ' ' || line[start] == '\t') ++start;
        // The line is compared after blanks and the carriage return are trimmed, so "  .\r" ends
        // the block, while ".5" or ".." does not.
        if (std::strcmp(line + start, ".") == 0) return;
    }
}

void WriteKeyLine(RStream& stream, const char* key) {
    stream.WriteCString(key);
    stream.WriteCString("\r\n");
}

}  // namespace

// Holds the slots' earlier contents. A new slot needs a field here, a save and an assignment in
// InstallShellSeams, and a restore in RemoveShellSeams.
struct TKestrinApplication::RSavedSeams {
    seam::OptionValueFn optionValue = nullptr;
    seam::SetOptionValueFn setOptionValue = nullptr;
    seam::OptionDuplicateTransformFn optionDuplicateTransform = nullptr;
    seam::DuplicateTransformFn duplicateTransform = nullptr;
    seam::ForEachEditingViewFn forEachEditingView = nullptr;
    seam::AppOptionLongFn appOptionLong = nullptr;
    seam::ProgramFolderFn programFolder = nullptr;
    seam::MakeFullPathFn makeFullPath = nullptr;
    seam::DocumentFirstFolderFn documentFirstFolder = nullptr;
    seam::EditingViewMainViewFn editingViewMainView = nullptr;
    seam::NewStrokeDocumentFn newStrokeDocument = nullptr;
    seam::SaveDocumentFn saveDocument = nullptr;
    seam::SetEditorCursorFn setEditorCursor = nullptr;
    seam::SelectToolInToolbarsFn selectToolInToolbars = nullptr;
    seam::EditorLeftButtonDownFn editorLeftButtonDown = nullptr;
};

TKestrinApplication* KestrinApplication() { return gKestrinApplication; }

RApplication* CreateKestrinApplication() {
    TKestrinApplication* application = nullptr;
    // A failure in the constructor gives the caller null instead of an error passing through it.
    RTryCatch([&] { application = new TKestrinApplication; });
    return application;
}

std::vector<PaletteRow>& PaletteTable() {
    // Rows start without an opener, and OpenPalettes skips them until one is set through the
    // returned reference. The table is never deleted, so it stays usable during exit.
    static auto& table = *new std::vector<PaletteRow>{
        {2000, nullptr}, {2050, nullptr}, {2500, nullptr}, {2040, nullptr}, {2400, nullptr},
        {2300, nullptr}, {6500, nullptr}, {1010, nullptr}, {9300, nullptr}, {9200, nullptr},
    };
    return table;
}

std::vector<std::int16_t>& OpenedPaletteTemplates() {
    static auto& opened = *new std::vector<std::int16_t>;
    return opened;
}

TKestrinApplication::TKestrinApplication() {
    RegisterMainViewClasses();
    SetMenuBarIds(kKestrinMenuBar, -1);
    // Set last, so a failure in the steps above does not leave the global pointing at an object
    // that was never finished.
    gKestrinApplication = this;
}

TKestrinApplication::~TKestrinApplication() {
    // Does nothing after a normal Shutdown; it matters when the object is deleted without one, as
    // the slots would otherwise keep pointing at this application's functions.
    RemoveShellSeams();
    // The check keeps a second instance's registration intact when an older one is destroyed.
    if (gKestrinApplication == this) gKestrinApplication = nullptr;
}

void TKestrinApplication::InstallShellSeams() {
    // A second call would record the App functions as the earlier contents, and the real ones
    // would be lost.
    if (savedSeams_) return;
    savedSeams_ = std::make_unique<RSavedSeams>();
    RSavedSeams& s = *savedSeams_;
    s.optionValue = seam::OptionValue;
    s.setOptionValue = seam::SetOptionValue;
    s.optionDuplicateTransform = seam::OptionDuplicateTransform;
    s.duplicateTransform = seam::DuplicateTransform;
    s.forEachEditingView = seam::ForEachEditingView;
    s.appOptionLong = seam::AppOptionLong;
    s.programFolder = seam::ProgramFolder;
    s.makeFullPath = seam::MakeFullPath;
    s.documentFirstFolder = seam::DocumentFirstFolder;
    s.editingViewMainView = seam::EditingViewMainView;
    s.newStrokeDocument = seam::NewStrokeDocument;
    s.saveDocument = seam::SaveDocument;
    s.setEditorCursor = seam::SetEditorCursor;
    s.selectToolInToolbars = seam::SelectToolInToolbars;
    s.editorLeftButtonDown = seam::EditorLeftButtonDown;
    // Overwriting starts only after the earlier contents are all saved above.
    seam::OptionValue = AppOptionValue;
    seam::SetOptionValue = AppSetOptionValue;
    seam::OptionDuplicateTransform = AppDuplicateTransform;
    seam::DuplicateTransform = AppDrawingDuplicateTransform;
    seam::ForEachEditingView = AppForEachEditingView;
    seam::AppOptionLong = AppOptionLong;
    seam::ProgramFolder = AppProgramFolder;
    seam::MakeFullPath = AppMakeFullPath;
    seam::DocumentFirstFolder = AppDocumentFirstFolder;
    seam::EditingViewMainView = AppEditingViewMainView;
    seam::NewStrokeDocument = AppNewStrokeDocument;
    seam::SaveDocument = AppSaveDocument;
    seam::SetEditorCursor = AppSetEditorCursor;
    seam::SelectToolInToolbars = AppSelectToolInToolbars;
    seam::EditorLeftButtonDown = AppEditorLeftButtonDown;
    InstallMainWindowSeams();
    // The later drafts install their slots here, one line each (and put
    // them back in RemoveShellSeams).
    InstallFormatServices();
}

void TKestrinApplication::RemoveShellSeams() {
    // savedSeams_ doubles as the installed flag, which makes a repeated call harmless.
    if (!savedSeams_) return;
    const RSavedSeams& s = *savedSeams_;
    seam::OptionValue = s.optionValue;
    seam::SetOptionValue = s.setOptionValue;
    seam::OptionDuplicateTransform = s.optionDuplicateTransform;
    seam::DuplicateTransform = s.duplicateTransform;
    seam::ForEachEditingView = s.forEachEditingView;
    seam::AppOptionLong = s.appOptionLong;
    seam::ProgramFolder = s.programFolder;
    seam::MakeFullPath = s.makeFullPath;
    seam::DocumentFirstFolder = s.documentFirstFolder;
    seam::EditingViewMainView = s.editingViewMainView;
    seam::NewStrokeDocument = s.newStrokeDocument;
    seam::SaveDocument = s.saveDocument;
    seam::SetEditorCursor = s.setEditorCursor;
    seam::SelectToolInToolbars = s.selectToolInToolbars;
    seam::EditorLeftButtonDown = s.editorLeftButtonDown;
    RemoveMainWindowSeams();
    RemoveFormatServices();
    // Must come last: s refers to this object. Once it is gone, the slots can be installed again.
    savedSeams_.reset();
}

// ---- The start and the end ---------------------------------------------------------

void TKestrinApplication::Initialize(RFourCharCode documentType, RFourCharCode creator) {
    LookAndFeel().threeD = 1;
    RString255 folder;
    GetFolderPath(folder, true);
    // Stored before the slots are installed, so AppProgramFolder answers with the real folder from
    // its first call on.
    programFolder_ = folder.CStr();
    if (!programFolder_.empty()) SetCurrentDirectoryA(programFolder_.c_str());
    // Installed before the framework's Initialize, so code that runs inside it already goes
    // through the program's options, paths and file types.
    InstallShellSeams();
    TKovarApplication::Initialize(documentType, creator);
    RegisterColorControlClasses();
    for (std::int16_t id : kPreloadedToolbars) PreloadToolbar(id);
    SetPopupToolbarId(kPopupToolbar);
}

void TKestrinApplication::AfterInitialize() {
    // The drawing core starts before the framework's step and the palettes, which may then rely on
    // it.
    DrawingCoreStartup();
    TKovarApplication::AfterInitialize();
    if (gClipboardBehavior) gClipboardBehavior->RegisterClipboardKind(RString15("Kestrin"), RFourCharCode(kKestrinDocumentType));
    OpenPalettes();
    // The colour table of the default palette file comes with the colour
    // palette.
    documentTypes_ = std::make_unique<RFileTypeList>();
    ReadFileTypes(kDocumentTypesId, documentTypes_.get());
    // The list counts from 1, so the first type in the resource becomes the default; its order
    // there matters. An empty list leaves the framework's default alone.
    if (documentTypes_->Count() > 0) SetDefaultFileType(0, documentTypes_->At(1)->GetType());
}

void TKestrinApplication::OpenPalettes() {
    OpenedPaletteTemplates().clear();
    for (const PaletteRow& row : PaletteTable()) {
        if (!row.open) continue;
        RWindow* window = row.open(row.templateId);
        // A palette with an opener must produce a window; failing that, the start is broken off
        // here with the earlier palettes already open and listed.
        if (!window) RaiseError(kErrNoPaletteWindow, 0);
        OpenedPaletteTemplates().push_back(row.templateId);
    }
    // Applied once the windows exist, since an arrangement can only be given to palettes that are
    // open.
    WorkspaceManager().ApplySystemPalettes();
    seam::SyncPaintPalette(false);
}

void TKestrinApplication::Shutdown() {
    // The framework's Shutdown deletes the application: the program's steps
    // come first.
    RTryCatch([] {
        // Guarded as a group, so a failure in the tool box or the drawing core still lets the
        // slots be restored and the framework shut down.
        delete gToolBox;
        gToolBox = nullptr;
        DrawingCoreShutdown();
    });
    // savedSeams_ is a member, so this has to happen before the framework's Shutdown deletes the
    // object. Nothing may touch a member after that call.
    RemoveShellSeams();
    TKovarApplication::Shutdown();
}

void TKestrinApplication::CloseAll() {
    // Puts the working directory back to the one Initialize set before the documents close; an
    // unknown folder leaves it unchanged.
    if (!programFolder_.empty()) SetCurrentDirectoryA(programFolder_.c_str());
    RApplication::CloseAll();
}

// ---- Documents -------------------------------------------------------------------------

bool TKestrinApplication::IsImageModuleDocument(std::int32_t kind, RFourCharCode type) {
    return IsImageModuleRequest(kind, type);
}

bool TKestrinApplication::IsOwnFileType(RFourCharCode code) const {
    // The list is loaded in AfterInitialize; before that no type counts as the program's own.
    if (!documentTypes_) return false;
    for (std::int32_t i = 1; i <= documentTypes_->Count(); ++i) {
        RFileType* type = documentTypes_->At(i);
        // The same code is tried as a file type and as an extension, so callers may pass either.
        if (type->GetType() == code || type->HasExtension(code.code)) return true;
    }
    return false;
}

void TKestrinApplication::GetFileTypes(std::int32_t purpose, RFileTypeList* list) {
    // A purpose that is one of the image module's document kinds gets that module's types alone;
    // the zero type leaves the decision to the number.
    if (IsImageModuleDocument(purpose, RFourCharCode(0))) {
        TKovarApplication::GetFileTypes(purpose, list);
        return;
    }
    ReadFileTypes(kDocumentTypesId, list);
    ReadFileTypes(kExtraTypesId, list);
    if (purpose == 2) ReadFileTypes(kOpenOnlyTypesId, list);
    // The format dispatcher's types come with the formats' wiring.
}

// Builds the document first, then its window, and links the two to the page and its view. The
// steps after construction run under RGuarded, so any failure closes the half-made document and is
// raised again; the caller gets a complete document or an error, never null from this path.
RDocument* TKestrinApplication::MakeDocument(std::int32_t kind, RFile* file, RFourCharCode type) {
    documentBeingMade_ = nullptr;
    // Images and movies are the image module's documents.
    if (IsImageModuleDocument(kind, type)) return TKovarApplication::MakeDocument(kind, file, type);
    TKestrinDocument* document = nullptr;
    std::int16_t windowId = kDrawingWindowView;
    if (kind == kStrokePageKind) {
        // A new stroke page shows the definition EditStrokeDefinition put
        // aside; the document takes it (a file brings its own).
        StrkDefComp* definition = file ? nullptr : gPendingStrokeDefinition;
        // Clearing the global marks the definition as taken by the document, so
        // EditStrokeDefinition no longer has it to free.
        if (definition) gPendingStrokeDefinition = nullptr;
        document = new TKestrinDocument(file, definition);
        windowId = kStrokePageWindowView;
    } else {
        document = new TKestrinDocument(file, type, kind);
    }
    // Set before the window is loaded, so code running during the load can find its document. It
    // stays set after success until the next MakeDocument clears it.
    documentBeingMade_ = document;
    RGuarded(
        [&] {
            std::unique_ptr<RViewLoader> loader(MakeViewLoader());
            RaiseIfNull(loader.get());
            // A template that opens something other than a window ends up null here and is raised
            // as a failure on the next line.
            auto* window = dynamic_cast<RWindow*>(loader->OpenWindow(windowId, nullptr));
            RaiseIfNull(window);
            PlaceNewDocumentWindow(window);
            TMainKestrinView* view = MainViewOfWindow(window);
            RaiseIfNull(view);
            TEditingView* editing = view->EditingView();
            RaiseIfNull(editing);
            Folder* folder = editing->CurrentPage();
            RaiseIfNull(folder);
            // The document's settings, the view and the document's first folder are all linked
            // before RestoreView, so restoring works on a fully connected page.
            if (DocInfo* info = document->GetDocInfo()) folder->AttachDocInfo(info);
            folder->view = editing;
            document->FirstFolder() = folder;
            folder->RestoreView(editing, true);
            view->UpdateScrollExtent();
            window->AttachContext(document);
            // The tool moves to the new view.
            const bool hadView = gEditingView != nullptr;
            Tool* tool = gToolBox ? gToolBox->CurrentTool() : nullptr;
            if (hadView && tool) tool->Deactivate();
            gEditingView = editing;
            if (gEdState) gEdState->currentView = editing;
            if (tool) tool->Activate(editing);
            // The new document is in the list already: the first one is alone there.
            const bool firstDocument = Documents().Count() == 1;
            if (kind == kStrokePageKind || firstDocument) {
                ::SelectTool(kFreehandPenTool, true);
                // The call above updates the framework's toolbars and this one the tool box; both
                // are needed to keep the pressed button and the active tool the same.
                if (gToolBox) gToolBox->SelectTool(kFreehandPenTool, true);
            }
            if (kind == kStrokePageKind) {
                const DocInfo* info = document->GetDocInfo();
                // A document without settings falls back to a 1 by 1 page. For paper 200 wide and
                // 300 high the zoom call gets 0, -300, 200, 300.
                const float width = info ? static_cast<float>(info->paperWidth) : 1.0f;
                const float height = info ? static_cast<float>(info->paperHeight) : 1.0f;
                editing->ZoomToRect(0.0f, -height, width, height, false);
            }
        },
        [&](RFailureFrame& frame) {
            // With no changes counted, the unfinished document closes as an unmodified one.
            document->SetChangeCount(0);
            // Caught on its own, so a failure while closing cannot replace the original error
            // raised below.
            RTryCatch([&] { document->CloseAndFree(); });
            documentBeingMade_ = nullptr;
            RaiseError(frame.error, frame.message);
        });
    return document;
}

// ---- Menus and tools ---------------------------------------------------------------

std::uint32_t TKestrinApplication::FrontDrawingWindowKind() {
    // Starts at the front window and goes back, passing over palettes and other windows, so the
    // first drawing or stroke page found is the one the user works in.
    for (RWindow* window = seam::NextWindowBehind(nullptr); window; window = seam::NextWindowBehind(window)) {
        const std::uint32_t id = window->Identifier().code;
        if (id == kDrawingWindowId || id == kStrokePageWindowId) return id;
    }
    return kNoDrawingWindow;
}

bool TKestrinApplication::IsToolEnabledFor(std::int16_t tool, std::uint32_t kind) {
    // With neither window in front both flags are false, so each rule answers false and the tools
    // are turned off together.
    const bool drawing = kind == kDrawingWindowId;
    const bool strokePage = kind == kStrokePageWindowId;
    for (const ToolRule& rule : kToolRules) {
        if (rule.tool != tool) continue;
        switch (rule.when) {
        case ToolWhen::kEither: return drawing || strokePage;
        case ToolWhen::kDrawingOnly: return drawing;
        case ToolWhen::kStrokePageOnly: return strokePage;
        case ToolWhen::kNever: return false;
        }
    }
    // Tools missing from the table, such as 1120, are reported as disabled; EnableTools never sets
    // them, so their real state is left alone.
    return false;
}

std::vector<std::int16_t> TKestrinApplication::ToolOrder() {
    std::vector<std::int16_t> order;
    for (const ToolRule& rule : kToolRules) order.push_back(rule.tool);
    return order;
}

void TKestrinApplication::EnableTools(std::uint32_t kind) {
    for (const ToolRule& rule : kToolRules) SetToolEnabled(rule.tool, IsToolEnabledFor(rule.tool, kind));
}

void TKestrinApplication::ProcessSetupMenus() {
    // The framework sets its menus first, so the states set below are the ones that remain.
    TKovarApplication::ProcessSetupMenus();
    RefreshPalettes();
    const std::uint32_t kind = FrontDrawingWindowKind();
    EnableTools(kind);
    EnableMenuCommand(kCommandPreferences, true);
    // Off only while a stroke page is the front drawing window; with no such window open it stays
    // on.
    EnableMenuCommand(kCommandDocumentSetup, kind != kStrokePageWindowId);
    EnableMenuCommand(kCommandSortColors, true);
    EnableMenuCommand(kCommandLoadColors, true);
    EnableMenuCommand(kCommandSaveColors, true);
    // The stroke library window's commands stay off while the window is
    // missing; Edit Stroke follows the current attributes' stroke.
    EnableMenuCommand(kCommandOpenStroke, false);
    EnableMenuCommand(kCommandDeleteStroke, false);
    EnableMenuCommand(kCommandNewStrokeFolder, false);
    EnableMenuCommand(kCommandEditStroke, CurrentStrokeDefinition() != nullptr);
}

bool TKestrinApplication::ProcessMenuCommand(std::int32_t number) {
    switch (number) {
    case kCommandDocumentSetup:
    case kCommandPreferences:
    case kCommandPreferencesToo:
    case kCommandOpenStroke:
    case kCommandDeleteStroke:
    case kCommandNewStrokeFolder:
    case kCommandSortColors:
    case kCommandLoadColors:
    case kCommandSaveColors:
        // Their dialogs and palettes wire their actions here as they come;
        // each counts as handled meanwhile.
        return true;
    case kCommandEditStroke:
        // A copy of the current stroke's definition on a stroke page of its
        // own; the current stroke stays as it is.
        if (const StrkDefComp* current = CurrentStrokeDefinition()) EditStrokeDefinition(new StrkDefComp(*current));
        // Handled even without a current stroke, so the command does not travel on to the
        // framework.
        return true;
    default:
        return TKovarApplication::ProcessMenuCommand(number);
    }
}

const StrkDefComp* TKestrinApplication::CurrentStrokeDefinition() {
    // Null both without an editing state and when the current stroke has no definition. The
    // pointer belongs to the attributes; callers copy it rather than keep it.
    return gEdState ? gEdState->currentAttributes.StrokeDefinition() : nullptr;
}

// Visits the current view first, then the views of the documents from the last in the list to the
// first, and each view once.
void TKestrinApplication::ForEachEditingView(void (*visit)(TEditingView* view, void* data), void* data) {
    if (!visit) return;
    TEditingView* current = gEditingView;
    if (current) visit(current, data);
    std::vector<TEditingView*> seen;
    // The current view is normally found again among its document's windows; recording it here
    // prevents a second visit.
    if (current) seen.push_back(current);
    const RPtrList& documents = Documents();
    for (std::int32_t d = documents.Count(); d >= 1; --d) {
        // The list stores untyped pointers, so the object is first taken as RObject, which lets
        // the dynamic cast check that it is a document.
        auto* document = dynamic_cast<RDocument*>(static_cast<RObject*>(documents.At(d)));
        if (!document) continue;
        const RPtrList& windows = document->Windows();
        for (std::int32_t w = 1; w <= windows.Count(); ++w) {
            TMainKestrinView* view = MainViewOfWindow(static_cast<RWindow*>(windows.At(w)));
            TEditingView* editing = view ? view->EditingView() : nullptr;
            // Windows without a main view or editing view, such as those of other documents, are
            // passed over here.
            if (!editing || std::find(seen.begin(), seen.end(), editing) != seen.end()) continue;
            seen.push_back(editing);
            visit(editing, data);
        }
    }
}

// ---- Preferences -------------------------------------------------------------------

void TKestrinApplication::DefaultPrefs() {
    TKovarApplication::DefaultPrefs();
    DefaultWorkspaces();
    DefaultOptions();
    DefaultPaths();
}

void TKestrinApplication::WritePrefs(RStream& stream) {
    TKovarApplication::WritePrefs(stream);
    WriteProgramPrefs(stream);
}

void TKestrinApplication::WriteProgramPrefs(RStream& stream) {
    // ReadProgramPrefs depends on this order: workspaces first, then the paths. With no options
    // block between them it goes straight to the paths key.
    WriteKeyLine(stream, kWorkspacesKey);
    WorkspaceManager().Write(stream);
    // "KestrinPrefs=" and the options block come with the options' writer.
    WriteKeyLine(stream, kPathsKey);
    gDefaultsPaths.Write(stream);
}

void TKestrinApplication::ReadPrefs(RStream& stream) {
    TKovarApplication::ReadPrefs(stream);
    ReadProgramPrefs(stream);
}

void TKestrinApplication::ReadProgramPrefs(RStream& stream) {
    // Without "Workspaces=" the file is not this program's: the framework
    // starts with the defaults and keeps the file aside.
    if (ReadKeyWord(stream) != kWorkspacesKey) RaiseError(kErrGeneral, 0);
    // Emptied first, so nothing from an earlier load mixes with what this file holds.
    WorkspaceManager().UserWorkspaces().clear();
    WorkspaceManager().ApplicationWorkspaces().clear();
    bool complete = RTryCatch([&] { ReadWorkspaceChunks(stream); }) == 0;
    if (!complete) DefaultWorkspaces();
    // After a failed workspace read the position in the stream is unknown, so no further key is
    // trusted: the empty word sends both options and paths to their defaults.
    std::string word = complete ? ReadKeyWord(stream) : std::string();
    if (word == kOptionsKey) {
        SkipOptionsBlock(stream);
        DefaultOptions();
        // Fetches the key after the skipped block. In the other branch the word in hand is already
        // that key and must not be read again.
        word = ReadKeyWord(stream);
    } else {
        DefaultOptions();
    }
    // The word already read names the next block.
    if (word == kPathsKey) {
        // A read that fails partway may have set some paths, so the whole set is replaced by the
        // defaults.
        if (RTryCatch([&] { gDefaultsPaths.Read(stream); }) != 0) DefaultPaths();
    } else {
        DefaultPaths();
    }
}
