// TKestrinApplication: the one application object of the drawing program.
// It brings up the drawing core and the palettes in a fixed order, makes the
// drawing documents with their windows, enables the tools and the
// application's commands by the kind of the front drawing window, and keeps
// the program's blocks of the preferences file.
//
// The start, in order (the framework's Run calls them):
//   Initialize      the 3D look, the program folder made current, the
//                   image module's set-up (the framework's inside it),
//                   the colour-control classes, the
//                   toolbars preloaded (1103 the pop-up toolbar), the seams
//                   the lower layers declare for the shell installed;
//   (preferences)   ReadPrefs, or DefaultPrefs without a usable file;
//   AfterInitialize the drawing core, the image module's step (its cache and
//                   plug-in scan, then the framework's), the private
//                   clipboard kind 'KtFi' as "Kestrin", the palettes, the
//                   document types of FTYP 5000 (the first the default).
// Shutdown deletes the tool box, ends the drawing core, puts every seam back
// as it was found and then runs the image module's Shutdown (its reserve and
// caches, the thread manager, then the framework's, which deletes the
// application): a process may start the program twice.
#pragma once

class StrkDefComp;

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/handlers/application.h"
#include "framework/platform/file_types.h"
#include "imaging/app/kovar_application.h"

class RWindow;
class TEditingView;
class TKestrinDocument;
class ViewTransform;

inline constexpr std::int16_t kKestrinMenuBar = 1000;
inline constexpr std::int16_t kDocumentTypesId = 5000;
inline constexpr std::int16_t kExtraTypesId = 5001;
inline constexpr std::int16_t kOpenOnlyTypesId = 2000;
inline constexpr std::int16_t kColorTableTypesId = 5100;
inline constexpr std::int16_t kSystemPalettesPrefs = 2000;
inline constexpr std::int16_t kPopupToolbar = 1103;
inline constexpr std::int16_t kFreehandPenTool = 1108;
inline constexpr std::int32_t kStrokePageKind = 900;
inline constexpr std::uint32_t kKestrinDocumentType = FourCharCode("KtFi");
inline constexpr std::uint32_t kNoDrawingWindow = FourCharCode("    ");
// A preferences file whose program part is unusable.
inline constexpr std::int16_t kErrBadPreferences = -1;
inline constexpr std::int16_t kErrNoPaletteWindow = -5;

// The commands of the application.
inline constexpr std::int32_t kCommandDocumentSetup = 1022;
inline constexpr std::int32_t kCommandPreferences = 1023;
inline constexpr std::int32_t kCommandPreferencesToo = 1050;
inline constexpr std::int32_t kCommandOpenStroke = 1069;
inline constexpr std::int32_t kCommandEditStroke = 1071;
inline constexpr std::int32_t kCommandDeleteStroke = 1073;
inline constexpr std::int32_t kCommandNewStrokeFolder = 1074;
inline constexpr std::int32_t kCommandSortColors = 1610;
inline constexpr std::int32_t kCommandLoadColors = 1611;
inline constexpr std::int32_t kCommandSaveColors = 1612;

class TKestrinApplication : public TKovarApplication {
public:
    TKestrinApplication();
    ~TKestrinApplication() override;

    // ---- The start and the end.
    void Initialize(RFourCharCode documentType, RFourCharCode creator) override;
    void AfterInitialize() override;
    void Shutdown() override;
    void CloseAll() override;

    // ---- Documents.
    RDocument* MakeDocument(std::int32_t kind, RFile* file, RFourCharCode type) override;
    void GetFileTypes(std::int32_t purpose, RFileTypeList* list) override;
    // True when an entry of the document-type list has the code as its type
    // or among its extensions.
    bool IsOwnFileType(RFourCharCode code) const;
    // The kinds 21, 22, 23, 1600, 5113, 6000 and 11 and the types 'movi' and
    // 'imag' are the image module's: GetFileTypes and MakeDocument pass them
    // to TKovarApplication's.
    static bool IsImageModuleDocument(std::int32_t kind, RFourCharCode type);
    const RFileTypeList* DocumentTypes() const { return documentTypes_.get(); }
    // The last document MakeDocument made (nil when it failed).
    TKestrinDocument* DocumentBeingMade() const { return documentBeingMade_; }

    // ---- Menus and tools.
    void ProcessSetupMenus() override;
    bool ProcessMenuCommand(std::int32_t number) override;
    // 'MWKT' or 'SDKT' of the first such window from the front (floating
    // windows skipped), four blanks when none.
    std::uint32_t FrontDrawingWindowKind();
    // The definition of the editor's current Flexbone stroke (nil: none).
    static const StrkDefComp* CurrentStrokeDefinition();
    // The tool table's enabling for a front drawing window kind, in the
    // table's order (1120 is not in it).
    static void EnableTools(std::uint32_t kind);
    static bool IsToolEnabledFor(std::int16_t tool, std::uint32_t kind);
    static std::vector<std::int16_t> ToolOrder();

    // ---- The clipboard.
    RObject* MakeClipboardObject() override { return nullptr; }

    // ---- Preferences: the framework's keys, then "Workspaces=",
    // "KestrinPrefs=" and "KestrinPaths=".
    void DefaultPrefs() override;
    void WritePrefs(RStream& stream) override;
    void ReadPrefs(RStream& stream) override;
    // The program part alone (after the framework's keys): a part that is
    // missing or cut starts with defaults for what is missing.
    static void ReadProgramPrefs(RStream& stream);
    static void WriteProgramPrefs(RStream& stream);

    // ---- The editing views: the current one, then the documents last to
    // first, each window in list order, none twice.
    void ForEachEditingView(void (*visit)(TEditingView* view, void* data), void* data);

    // The palettes, in their order; a row not built yet is skipped, a
    // template that fails raises -5.
    void OpenPalettes();

    // The program folder (ending with its separator).
    const std::string& ProgramFolder() const { return programFolder_; }

private:
    void InstallShellSeams();
    void RemoveShellSeams();

    std::unique_ptr<RFileTypeList> documentTypes_;
    TKestrinDocument* documentBeingMade_ = nullptr;
    std::string programFolder_;
    struct RSavedSeams;
    std::unique_ptr<RSavedSeams> savedSeams_;
};

// The drawing program's application (nil outside a run).
TKestrinApplication* KestrinApplication();
// What main installs as seam::CreateApplication: a new application, nil
// when it could not be made.
RApplication* CreateKestrinApplication();

// One row of the palette table: its template, and how it opens (nil: not
// built yet, skipped). A row answers the window it opened (nil raises -5).
struct PaletteRow {
    std::int16_t templateId = 0;
    RWindow* (*open)(std::int16_t templateId) = nullptr;
};
// The palette table in its order: 2000, 2050, 2500, 2040, 2400, 2300, 6500,
// 1010, 9300, 9200. The palette drafts fill their rows.
std::vector<PaletteRow>& PaletteTable();
// What OpenPalettes did, in order (for the start-up's record).
std::vector<std::int16_t>& OpenedPaletteTemplates();
