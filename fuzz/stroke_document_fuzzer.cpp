// A stroke definition's document built from a definition whose saved stroke
// document is the input (a stroke file on disk), then each stroke-page
// operation run once. Every input gives the copied art or the refused
// ("_BadStrk_") state, never a half-built document: the page list always
// agrees with the first path's anchors, its parameters ascending within
// 0.01..100.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/failure_frames.h"
#include "drawing/format/definitions.h"
#include "drawing/geom/anchor_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/text/font_record.h"
#include "editing/core/ed_state.h"
#include "editing/core/editing_seams.h"
#include "editing/document/doc_info.h"
#include "editing/seams.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using fuzz::Check;

// Each input is written to a file, and a stroke definition naming that file is turned into a
// document, so the bytes reach the reader by way of the disk. RunOnce then applies a fixed series
// of page operations, with CheckPages after each, so a failure points at the step before it. The
// global stores are set up once and live across inputs, which is why they are emptied after each
// run.
void QuietAlert(const char*, std::va_list) {}

// The art's spine: an open polyline in the unit square.
PathComp* SpinePath() {
    const FloatPoint points[3] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.5f}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 3, points, nullptr, nullptr, false);
    return p;
}

// The pages agree with the first object's anchors and stay in order.
void CheckPages(DocInfo& doc) {
    Check(doc.strokePageCount == static_cast<std::int32_t>(doc.strokePageParameters.size()) ||
              (doc.strokePageCount == 0 && doc.strokePageParameters.empty()),
          "the page count and the parameters disagree");
    // Equal neighbours fail too, so two pages can't share a parameter. Starting at 1 lets an empty
    // or one-page list through.
    for (std::size_t i = 1; i < doc.strokePageParameters.size(); ++i)
        Check(doc.strokePageParameters[i - 1] < doc.strokePageParameters[i], "the parameters are out of order");
    // Written as what must hold, so a NaN, which fails both comparisons, is caught as well.
    for (double p : doc.strokePageParameters) Check(p >= 0.01 && p <= 100.0, "a parameter outside 0.01..100");
    if (doc.strokePageCount > 0)
        Check(doc.currentStrokePage >= 0 && doc.currentStrokePage < doc.strokePageCount, "no current page");
    auto* first = doc.objects && comptype::IsPathFamily(doc.objects->TypeCode())
                      ? dynamic_cast<PathComp*>(doc.objects)
                      : nullptr;
    // Anchors are compared only from two pages up and only when the first object is a path; only
    // its list 0 is looked at.
    if (first && doc.strokePageCount >= 2) {
        const AnchorList* list = first->HasAnchorLists() ? first->AnchorListOf(0) : nullptr;
        Check(list && list->AnchorCount() == doc.strokePageCount, "the first path's anchors and the pages disagree");
    }
}

void RunOnce(const std::string& file) {
    // A failure raised anywhere inside, from construction to the last operation, counts as a
    // finding: bad input must be handled without raising.
    RGuarded(
        [&] {
            auto* definition = new StrkDefComp(0, 0, 1, 1, SpinePath(), nullptr, nullptr);
            definition->aspect = 2.0f;
            definition->SetName("Fuzz");
            definition->SetFileName(file.c_str());
            DocInfo doc(definition);
            Check(doc.kind == DocInfo::kStrokeDefinition, "not a stroke definition's document");
            Check(doc.strokeDefinition == definition, "the definition was not kept");
            Check(doc.objects != nullptr, "a document without art");
            CheckPages(doc);
            doc.AddStrokePageBetween();
            CheckPages(doc);
            // 150 lies above the upper limit of 100, so the check that follows shows whether the
            // range holds when a caller asks for too much.
            doc.InsertStrokePage(150.0);
            CheckPages(doc);
            doc.AddStrokePageAt(0, 0.5);
            CheckPages(doc);
            doc.SetStrokePageParameter(7.0);
            CheckPages(doc);
            // RemoveStrokePage takes no page number, so a page is selected first.
            doc.SelectStrokePage(0);
            CheckPages(doc);
            doc.RemoveStrokePage();
            CheckPages(doc);
            doc.SyncStrokePages();
            CheckPages(doc);
        },
        [](RFailureFrame&) { Check(false, "building the document raised"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    static const bool ready = [] {
        InstallEditingSeams();
        gEdState = new EdState;
        seam::AlertMsgSlot = QuietAlert;
        seam::SetEditorCursor = [](std::int16_t) {};
        // Static, so the object outlives this lambda and the global pointer set from it stays
        // valid for later inputs.
        static GradientStore gradients(nullptr);
        gGradientStore = &gradients;
        static PatternStore patterns(nullptr);
        gPatternStore = &patterns;
        // The families are pinned before the font list is reset.
        WinTestPinFontFamilies({"DejaVu Sans"});
        ResetFontList();
        return true;
    }();
    (void)ready;
    static const std::string file = FuzzFilePath("stroke_document", ".fbc");
    if (!PutFuzzFile(file, data, size)) return 0;
    RunOnce(file);
    // The document was local to RunOnce and is already destroyed here, so the stores are emptied
    // after its use of them.
    gGradientStore->FreeItems();
    gPatternStore->FreeItems();
    gStrokeStore->Clear();
    FreeAnonymousGradients();
    std::remove(file.c_str());
    return 0;
}
