// Transfers into and out of an editing view: the selection copied into a
// list or into another view (the application's Cut, Copy and Paste go
// through the clipboard document's view), dropped on another page of the
// view, written to the clipboard file, and paints and attribute records
// dropped on the path under the pointer.
#include <memory>
#include <string>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/safe_save.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/paint.h"
#include "drawing/model/path_hit.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/text/selection_summary.h"
#include "drawing/text/text_comp.h"
#include "drawing/text/text_run.h"
#include "editing/core/ed_state.h"
#include "editing/document/folder.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/text_tool.h"
#include "editing/tools/tool_box.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"

namespace {

constexpr int kPasteAction = 3;
constexpr int kDeleteArrange = 6;

// The clipboard file: in the program's folder, written with this buffer.
constexpr const char* kClipboardFileName = "clipbd.fb";
constexpr std::int32_t kClipboardBuffer = 32512;

// Walks of the drops: groups and layers entered, from the front.
constexpr std::uint32_t kDropWalk = walk::kFromEnd | walk::kEnterGroups;
// The hit test asked of the paths: their spans (an outline hit answers the
// first-span bit too) and the inside of a fill (that bit alone).
constexpr std::uint32_t kDropHitMode = hitmode::kSpansAndFill | hitmode::kFirstSpan;
constexpr std::uint32_t kHitOutline = hitmode::kFirstSpan;
constexpr std::uint32_t kHitFill = hitmode::kSpansAndFill;
// Preview modes in which paints are not dropped.
constexpr std::uint16_t kNoPaintDropModes = 0x2000 | 0x4000;
constexpr std::uint16_t kPaintFlagsExtra = GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent;

TextTool* ActiveTextTool() {
    if (!gToolBox) return nullptr;
    auto* tool = dynamic_cast<TextTool*>(TEditingView::TheTool());
    return tool && tool == gToolBox->RowTool(kText) ? tool : nullptr;
}

// The options' duplicate transform replaced by the identity for a scope, so
// that copies keep the places of what they copy.
class IdentityDuplicateTransform {
public:
    explicit IdentityDuplicateTransform(bool active) : active_(active) {
        if (!active_) return;
        saved_.CopyFrom(seam::OptionDuplicateTransform());
        seam::OptionDuplicateTransform().Release();
    }
    ~IdentityDuplicateTransform() {
        if (active_) seam::OptionDuplicateTransform().CopyFrom(saved_);
    }
    IdentityDuplicateTransform(const IdentityDuplicateTransform&) = delete;
    IdentityDuplicateTransform& operator=(const IdentityDuplicateTransform&) = delete;

private:
    bool active_;
    TransformHandle saved_;
};

// Takes the first component off a list the caller owns.
GraphComp* TakeFirst(CompList& list) {
    GraphComp* c = list.First();
    if (!c) return nullptr;
    *list.head = c->next;
    if (c->next) c->next->prev = nullptr;
    if (list.last == c) list.last = nullptr;
    c->next = c->prev = nullptr;
    return c;
}

void InvalidateComp(TEditingView& view, GraphComp& c) {
    if (!c.BoundsValid()) c.ComputeBounds();
    view.InvalidateArea(c.GetDeviceBounds(&view), 1, true);
}

bool ResetsPrims(const GraphComp& c) {
    return seam::OptionValue("DropperResetPrims") != 0.0 && (c.attr.paintFlags & kPaintFlagsExtra) &&
           c.attr.ExtraColors();
}

}  // namespace

int TEditingView::CopySelectionInto(CompList* list, bool move) {
    if (!list || !list->head) return 0;
    if (TextTool* tool = ActiveTextTool(); tool && tool->editedText) {
        if (!tool->HasSelection()) return 0;
        std::unique_ptr<TextRun> run = tool->CopySelectedChars(this, tool->editedText, move);
        if (!run) return 0;
        run->Select(true);
        list->Append(run.release());
        return 1;
    }
    DeleteCompChain(list->head);
    list->last = nullptr;
    objects.DuplicateSelected(this, objects, 0, list);
    return list->First() != nullptr;
}

int TEditingView::CopySelectionTo(TEditingView* target, bool keepOffset, bool move, bool redraw) {
    if (!target) return 0;
    // Characters on the clipboard: the Text tool pastes them (the last run
    // first, so that they stand in list order before the caret).
    if (GraphComp* first = objects.First(); first && first->TypeCode() == comptype::kTextRun) {
        TextTool* tool = ActiveTextTool();
        bool pasted = false;
        GraphComp* c = objects.last ? objects.last : first;
        for (; c; c = c->prev) {
            auto* run = c->TypeCode() == comptype::kTextRun ? dynamic_cast<TextRun*>(c) : nullptr;
            if (run && tool && tool->PasteRun(target, run)) pasted = true;
        }
        return pasted ? 1 : 0;
    }

    GraphComp* head = nullptr;
    CompList copies(&head);
    bool copied = false;
    const bool textCut = move && ActiveTextTool() && ActiveTextTool()->editedText;
    const std::int16_t error = RTryCatch([&] {
        IdentityDuplicateTransform identity(!keepOffset);
        copied = CopySelectionInto(&copies, move) != 0;
    });
    // Nothing leaves the source before every copy exists.
    if (error != 0 || !copied) {
        DeleteCompChain(&head);
        return 0;
    }
    if (move && !textCut) objects.DeleteSelection(this, 0);

    target->SetUndoAction(kPasteAction);
    while (GraphComp* c = TakeFirst(copies)) {
        // A layer that refuses it (hidden or locked) leaves it at the end of
        // the top-level list, where it stays visible and undoable.
        if (!target->AddObject(c)) target->objects.Append(c);
        target->RecordUndo(undorec::kAdded, c, target->objects.head, target->objects.last);
        c->InvalidateBounds();
        if (redraw) InvalidateComp(*target, *c);
    }
    return 1;
}

int TEditingView::WriteClipboardFile() {
    EdState* state = edState ? edState : gEdState;
    if (state) state->ShowBusy(false);
    const std::string path = seam::ProgramFolder() + kClipboardFileName;
    GraphComp* first = objects.First();
    const std::int16_t error = RTryCatch([&] {
        SaveFileSafely(path.c_str(), [&](const char* newFile) {
            RFileStream file(newFile, RStream::kModeWrite, kClipboardBuffer);
            if (file.HasError()) RaiseError(kErrIO, 0);
            bool wrote = false;
            for (GraphComp* c = first; c; c = c->next) {
                if (c->IsSelected() == 0) continue;
                file.Write("+\n", 2);
                c->Write(file);
                wrote = true;
                if (state) state->ShowBusy(true);
                if (file.HasError()) RaiseError(kErrIO, 0);
            }
            if (wrote) file.Write(".\n", 2);
            if (file.HasError()) RaiseError(kErrIO, 0);
            file.Close();
        });
    });
    if (error != 0) AlertMsg("Failed to output to clipbd.fb");
    if (state) state->EndBusy();
    return error == 0 ? 1 : 0;
}

void TEditingView::DropSelectionOnPage(int target, int source) {
    if (target < 0 || target >= static_cast<int>(pages.size()) || !pages[static_cast<std::size_t>(target)]) return;
    if (target == currentPage) return;
    (void)source;
    SetUndoAction(kPasteAction);
    const int remembered = currentPage;
    Folder* page = pages[static_cast<std::size_t>(target)];
    if (!page->document) page->NewUntitledFolder(FirstFreeUntitledNumber());

    if (target == 1) {
        WriteClipboardFile();
        Refresh();
        return;
    }

    // The copies are made before anything moves, by the walk the deletion
    // of a move takes (into layers and groups), so nothing is removed
    // without a copy.
    GraphComp* head = nullptr;
    CompList copies(&head);
    const std::int16_t error = RTryCatch([&] {
        IdentityDuplicateTransform identity(true);
        objects.DuplicateSelected(nullptr, objects, 0, &copies);
    });
    if (error != 0 || !copies.First()) {
        DeleteCompChain(&head);
        Refresh();
        return;
    }

    SuspendTool();
    if (Folder* leaving = CurrentPage()) leaving->SaveView(this);
    page->RestoreView(this);
    currentPage = static_cast<std::int16_t>(target);
    Refresh();
    objects.SelectAll(this, false);
    SetUndoAction(kPasteAction);
    while (GraphComp* c = TakeFirst(copies)) {
        if (target == 0) c->Select(false);
        objects.Append(c);
        RecordUndo(undorec::kAdded, c, objects.head, objects.last);
    }
    ZoomToSelection(true);
    page->SaveView(this);
    if (Folder* back = remembered >= 0 && remembered < static_cast<int>(pages.size())
                           ? pages[static_cast<std::size_t>(remembered)]
                           : nullptr) {
        back->RestoreView(this);
        currentPage = static_cast<std::int16_t>(remembered);
    }
    Refresh();
    ResumeTool();

    if (target == 0) {
        // A move: the selection leaves the source page.
        SuspendTool();
        gAttrDiffMask = 0;
        DoArrangeCommand(kDeleteArrange);
    }
    InvalidateAll();
    Refresh();
}

GraphComp* TEditingView::DropPaintAt(std::int32_t x, std::int32_t y, const Paint& paint) {
    if (previewMode & kNoPaintDropModes) return nullptr;
    VisibleCompIter walk(0x1000, nullptr, false);
    for (GraphComp* c = walk.First(objects.First(), kDropWalk); c; c = walk.Prev()) {
        if (!comptype::IsPathFamily(c->TypeCode())) continue;
        auto* path = dynamic_cast<PathComp*>(c);
        MapDefn* mapping = c->attr.RawMapping();
        StrkDefComp* definition = c->attr.StrokeDefinition();
        if (path && mapping && definition) {
            // The art of the stroke: the element hit gets its own paint.
            std::int32_t count = 0;
            for (GraphComp* r = mapping->cachedResult; r; r = r->next) ++count;
            GraphComp* last = mapping->cachedResult;
            while (last && last->next) last = last->next;
            std::int32_t index = count - 1;
            for (GraphComp* r = last; r; r = r->prev, --index) {
                TransformHandle saved;
                saved.CopyFrom(r->transform);
                r->transform.CopyFrom(c->transform);
                PathHit hit;
                const std::uint32_t result = r->HitTest(this, x, y, kDropHitMode, &hit);
                r->transform.CopyFrom(saved);
                if (result == 0) continue;
                SetUndoAction(kAttributeAction);
                RecordUndo(undorec::kSnapshot, c, objects.head, objects.last);
                const bool fill = (result & kHitOutline) == 0;
                if (GraphComp* art = definition->FindArtPart(*path, index)) {
                    if (!path->ColourOverrides()) {
                        auto list = std::make_unique<PaintList>();
                        list->owner = definition;
                        path->SetColourOverrides(std::move(list));
                    }
                    path->ColourOverrides()->Add(art, fill, paint);
                }
                c->InvalidateBounds();
                c->ComputeBounds();
                InvalidateComp(*this, *c);
                return c;
            }
            PathHit hit;
            if (c->HitTest(this, x, y, kHitFill, &hit) == 0) continue;
            SetUndoAction(kAttributeAction);
            RecordUndo(undorec::kSnapshot, c, objects.head, objects.last);
            paint.ApplyTo(c->attr, 1);
            c->InvalidateBounds();
            InvalidateComp(*this, *c);
            return c;
        }
        PathHit hit;
        const std::uint32_t result = c->HitTest(this, x, y, kDropHitMode, &hit);
        if (result == 0) continue;
        SetUndoAction(kAttributeAction);
        RecordUndo(undorec::kSnapshot, c, objects.head, objects.last);
        const int side = (result & kHitOutline) ? 0 : (result & kHitFill) ? 1 : -1;
        if (side >= 0) {
            if (paint.Kind() == Paint::kColor && ResetsPrims(*c)) c->attr.ClearExtraColors();
            paint.ApplyTo(c->attr, side);
        }
        c->InvalidateBounds();
        InvalidateComp(*this, *c);
        return c;
    }
    return nullptr;
}

GraphComp* TEditingView::DropAttributeAt(std::int32_t x, std::int32_t y, const GraphAttr& attributes) {
    VisibleCompIter walk(0x1000, nullptr, false);
    GraphComp* taken = nullptr;
    for (GraphComp* c = walk.First(objects.First(), kDropWalk); c; c = walk.Prev()) {
        if (!comptype::IsPathFamily(c->TypeCode())) continue;
        InvalidateComp(*this, *c);
        PathHit hit;
        if (c->HitTest(this, x, y, kDropHitMode, &hit) != 0) {
            taken = c;
            break;
        }
    }
    walk.Release();
    if (!taken) return nullptr;
    SetUndoAction(kAttributeAction);
    RecordUndo(undorec::kSnapshot, taken, objects.head, objects.last);
    if (!taken->BoundsValid()) taken->ComputeBounds();
    const DeviceRect before = taken->GetDeviceBounds(this);
    const std::uint16_t type = taken->attr.typeCode;
    taken->attr.Assign(attributes);
    taken->attr.typeCode = taken->attr.StrokeDefinition() ? static_cast<std::uint16_t>(type | comptype::kStrokedBit)
                                                          : comptype::WithoutStrokedBit(type);
    taken->InvalidateBounds();
    taken->ComputeBounds();
    InvalidateArea(before, 1, true);
    InvalidateComp(*this, *taken);
    return taken;
}
