/*
 * Brings up the globals that the drawing and editing layers share and takes them down again. Steps
 * that may fail run through StartStep, so a later step tests a pointer it needs instead of
 * counting on the earlier one. The order matters: the default view and the resources are made
 * before the steps that use them, and the editing seams are installed before the default stroke
 * file is written, which can raise an alert. The shutdown sets the globals it deletes to nil,
 * ready for another start-up.
 */
#include "editing/core/startup.h"

#include <string>
#include <utility>

#include "core/failure_frames.h"
#include "drawing/color/named_color.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/named_store.h"
#include "drawing/seams.h"
#include "drawing/text/text_comp.h"
#include "drawing/text/text_style.h"
#include "editing/core/ed_state.h"
#include "editing/core/editing_seams.h"
#include "editing/core/translation_table.h"
#include "editing/document/defaults_paths.h"
#include "editing/seams.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/input_tests.h"
#include "render/raster.h"
#include "render/seams.h"

RenderingPalette gRenderingPalette;

TBx* DefaultMakeToolBox() { return new TBx(); }
// Read when DrawingCoreStartup reaches the tool box, so a replacement must be set before that
// call.
MakeToolBoxFn gMakeToolBox = DefaultMakeToolBox;

namespace {

// The scan converter's edge table starts with room for this many edges.
constexpr std::int32_t kSpanBufferCapacity = 600;

// Runs one step of the start-up; a failure leaves what the step makes nil.
template <class Step>
void StartStep(Step&& step) {
    RTryCatch(std::forward<Step>(step));
}

}  // namespace

void RenderingPalette::Build() {
    Free();
    const seam::PlatformPaletteInfo platform = seam::PlatformPalette();
    // All three are needed to borrow the platform's palette; a handle without entries falls
    // through to the program's own.
    if (platform.handle && platform.entries && platform.entryCount > 0) {
        entries = platform.entries;
        entryCount = platform.entryCount;
        owned = false;
        return;
    }
    ownEntries.reset(new PALETTEENTRY[kOwnEntryCount]);
    static constexpr BYTE kLevels[6] = {0, 51, 102, 153, 204, 255};
    // The cube follows the system entries, so a colour sits at 20 + 36 * red + 6 * green + blue,
    // counted in levels: (51, 0, 255) is 20 + 36 + 0 + 5 = 61, and white is 235, the last entry.
    std::uint32_t i = kSystemEntries;
    for (BYTE red : kLevels)
        for (BYTE green : kLevels)
            for (BYTE blue : kLevels) ownEntries[i++] = PALETTEENTRY{red, green, blue, 1};
    entries = ownEntries.get();
    entryCount = kOwnEntryCount;
    owned = true;
}

void RenderingPalette::Free() {
    ownEntries.reset();
    entries = nullptr;
    entryCount = 0;
    owned = false;
}

void DrawingCoreStartup() {
    // What needs a start before the steps below.
    StartStep([] { InitRaster(kSpanBufferCapacity); });
    StartStep([] { gDefaultEditingView = new TEditingView(); });
    gEditingView = nullptr;
    StartStep([] {
        const std::string spotColors = seam::ProgramFolder() + kSpotColorFileName;
        gDrawingResources = new TDrawingResources(spotColors.c_str());
    });
    InstallEditingSeams();
    InstallInputServices();

    // Until this load Lookup finds nothing in the table and hands each format back, so an earlier
    // alert comes out untranslated.
    StartStep([] { gTranslationTable.Load(kTranslationListId); });
    if (gDefaultEditingView) StartStep([] { gDefaultEditingView->ResetState(-1); });
    gEditingView = nullptr;
    gFuzzy2e15 = 2e15;
    gFuzzy5e14 = 5e14;
    gFuzzy5e12 = 5e12;
    gFuzzy5e10 = 5e10;
    gFuzzy3e9 = 3e9;
    StartStep([] { gRenderingPalette.Build(); });
    if (gDrawingResources && !gDrawingResources->palette) {
        // A palette the platform offers although the screen was not one at
        // the resources' construction.
        const seam::PlatformPaletteInfo platform = seam::PlatformPalette();
        if (platform.handle)
            gDrawingResources->SetApplicationPalette(platform.handle, platform.entries, platform.entryCount);
    }
    StartStep([] {
        gEdState = new EdState();
        gEdState->Reset();
    });
    StartStep([] { seam::OpenStrokeLibrary(gDefaultsPaths.StrokeFolder()); });
    if (gDrawingResources) StartStep([] { gDrawingResources->LoadHandleBitmaps(); });
    StartStep([] { TextSetUp(); });
    StartStep([] { gToolBox = gMakeToolBox(); });
    // Needs no StartStep: it catches its own failures, shows the alert and returns 0, which is
    // ignored here.
    WriteDefaultStrokeFiles();
    StartStep([] { StartDefinitionStores(gDefaultsPaths.GradientFile(), gDefaultsPaths.PatternFile()); });
}

void DrawingCoreShutdown() {
    // Each store writes itself back to its file as it goes.
    StartStep([] { FinishDefinitionStores(); });
    StartStep([] { seam::CloseStrokeLibrary(); });
    delete gToolBox;
    gToolBox = nullptr;
    ReleaseTextStyle(gCurrentTextRun.style);
    delete gEdState;
    gEdState = nullptr;
    gRenderingPalette.Free();
    gTranslationTable.Free();
    seam::GetToolModifiers = seam::DefaultGetToolModifiers;
    UninstallEditingSeams();
    // The named colours are saved as the resources go.
    delete gDrawingResources;
    gDrawingResources = nullptr;
    // Cleared before the default view is deleted, so it cannot go on pointing at a dead view.
    gEditingView = nullptr;
    delete gDefaultEditingView;
    gDefaultEditingView = nullptr;
    ReleaseRaster();
}
