// The current Flexbone stroke and the twenty quick strokes (the digit keys,
// and Shift with a digit for 10-19).
#include "editing/commands/stroke_commands.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/failure_frames.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/text/selection_summary.h"
#include "editing/core/ed_state.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"

// Sets the stroke in the editor's current attributes and keeps the table of quick strokes.
// Assigning stores the current definition with copies of its names; applying loads a stroke by
// name, makes it current through SetCurrentStroke, then hands the changed attributes to the
// selection and syncs the paint palette. This counter is shared by all calls of
// SetCurrentStrokeOrDefault and limits its notices about missing strokes.
int gMissingStrokeNotices = 0;

namespace {

// Points into the editor state itself, so callers' changes take effect at once; nil when there is
// no state.
GraphAttr* EditorCurrentAttributes() { return gEdState ? &gEdState->currentAttributes : nullptr; }

// A heap copy, nil for nil or when it cannot be had.
std::unique_ptr<char[]> CopyText(const char* text) {
    std::unique_ptr<char[]> copy;
    if (!text) return copy;
    RGuarded(
        [&] {
            // One more than the length, for the terminator: "s1" takes 3 bytes.
            const std::size_t n = std::strlen(text) + 1;
            copy.reset(new char[n]);
            std::memcpy(copy.get(), text, n);
        },
        [&](RFailureFrame&) { copy.reset(); });
    return copy;
}

}  // namespace

void SetCurrentStroke(const char* name, const char* fileName) {
    GraphAttr* current = EditorCurrentAttributes();
    if (!current) return;
    StrkDefComp* definition = name && *name ? seam::LoadStroke(name, fileName) : nullptr;
    // Read before SetStroke replaces it, or the comparison below would find no change.
    StrkDefComp* before = current->StrokeDefinition();
    current->SetStroke(definition);
    // No definition, or the one already current, takes the other branch: the kind becomes
    // kStrokeColor and the width stays.
    if (definition && definition != before) {
        current->SetStrokeKind(GraphAttr::kStrokeOther);
        current->strokeWidth = definition->width;
    } else {
        current->SetStrokeKind(GraphAttr::kStrokeColor);
    }
}

void SetCurrentStrokeOrDefault(const char* name, bool setDefinitionPaint, double width) {
    GraphAttr* current = EditorCurrentAttributes();
    if (!current) return;
    StrkDefComp* definition = nullptr;
    if (name && *name) {
        definition = seam::LoadStroke(name, nullptr);
        if (!definition) {
            // The first miss names the stroke, the second gives the general notice, and later ones
            // are silent as the counter stops at 2.
            if (gMissingStrokeNotices == 0)
                AlertMsg("Stroke `%s' not available", name);
            else if (gMissingStrokeNotices == 1)
                AlertMsg("Missing strokes are replaced by a default one.");
            if (gMissingStrokeNotices < 2) ++gMissingStrokeNotices;
            definition = seam::LoadStroke("s1", nullptr);
            // Without the fallback either, the current stroke is left unchanged.
            if (!definition) return;
        }
    }
    current->SetStroke(definition);
    if (!definition) return;
    current->SetStrokeKind(GraphAttr::kStrokeColor);
    // A fuzzy zero test: a double near 3e9 has steps of about 4.8e-7, so a width of 1e-8 vanishes
    // in the sum and the definition keeps its own, while 0.5 is stored in the definition.
    if (width + 3.0e9 != 3.0e9) definition->width = static_cast<float>(width);
    current->strokeWidth = definition->width;
    if (setDefinitionPaint) {
        definition->attr.SetFillKind(GraphAttr::kFillOther);
        definition->attr.SetStrokeKind(GraphAttr::kStrokeOther);
    }
}

void TEditingView::AssignQuickStroke(int n) {
    GraphAttr* current = EditorCurrentAttributes();
    StrkDefComp* definition = current ? current->StrokeDefinition() : nullptr;
    if (!definition || !definition->GetName() || n < 0 || n >= seam::QuickStrokeTable::kCount) return;
    seam::QuickStrokeTable& table = seam::QuickStrokes();
    table.definitions[n] = definition;
    // The table keeps its own copies, so its names do not depend on the definition's strings.
    table.names[n] = CopyText(definition->GetName());
    table.fileNames[n] = CopyText(definition->FileName());
    AlertMsg("Stroke '%s' is now set to be quick stroke %d.", definition->GetName(), n);
}

void TEditingView::ApplyQuickStroke(int n) {
    GraphAttr* current = EditorCurrentAttributes();
    if (!current || n < 0 || n >= seam::QuickStrokeTable::kCount) return;
    seam::QuickStrokeTable& table = seam::QuickStrokes();
    const bool assigned = table.definitions[n] && table.names[n];
    if (n == 0 && !assigned) {
        // Quick stroke 0 unassigned takes the Flexbone stroke away: the
        // selection gets the plain stroke's kind.
        current->SetStroke(nullptr);
        current->SetStrokeKind(GraphAttr::kStrokeColor);
        gAttrDiffMask &= ~attrdiff::kStrokeKind;
        // The argument has every bit set but the stroke kind, the same bit just cleared in
        // gAttrDiffMask.
        ApplyAttributesToSelection(~attrdiff::kStrokeKind);
        seam::SyncPaintPalette(true);
        return;
    }
    // Declared outside the block below because name may point to it until SetCurrentStroke
    // returns. Four characters hold "s9" and its terminator; the test for n > 9 keeps longer names
    // out.
    char defaultName[4];
    const char* name = table.names[n].get();
    const char* fileName = table.fileNames[n].get();
    if (!name) {
        // The default strokes "s1" to "s9" of the strokes folder; 10 to 19
        // would name none.
        if (n > 9) return;
        std::snprintf(defaultName, sizeof defaultName, "s%d", n);
        name = defaultName;
        fileName = nullptr;
    }
    // An assigned stroke is loaded again by its stored names; the table's definition pointer is
    // not passed on.
    SetCurrentStroke(name, fileName);
    if (seam::OptionValue("AutoSetNoFillForStrk") != 0) {
        // With this option on, the fill is removed as well, so its bit joins the stroke's in both
        // masks.
        current->SetFillKind(GraphAttr::kFillNone);
        gAttrDiffMask &= ~(attrdiff::kFlexStroke | attrdiff::kFillKind);
        ApplyAttributesToSelection(~(attrdiff::kFlexStroke | attrdiff::kFillKind));
    } else {
        gAttrDiffMask &= ~attrdiff::kFlexStroke;
        ApplyAttributesToSelection(~attrdiff::kFlexStroke);
    }
    seam::SyncPaintPalette(true);
}
