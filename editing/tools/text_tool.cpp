/*
 * Runs text editing with the mouse and keeps its on-screen feedback in step with the text. Press
 * hit-tests the document and either moves the caret, opens a text, grabs a text's start handle or
 * makes a new text; Drag and Release continue what Press chose, and EndEditing closes it. The
 * session lives in editedText, the two indexes, charBoxes and caretState. Caret and highlight are
 * drawn by inverting pixels, so they have to be erased before the text, its layout or the indexes
 * change. Attribute changes from elsewhere reach the tool through the seam functions and are
 * bracketed in the same way.
 */
#include "editing/tools/text_tool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "drawing/geom/path_point.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/path_comp.h"
#include "drawing/text/selection_summary.h"
#include "drawing/text/text_comp.h"
#include "editing/core/ed_state.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/port.h"

// An owning raw pointer: a tool constructor that finds it null fills it, and the tool destructor
// frees it and sets it back to null. Readers must therefore expect null while no Text tool exists.
PathComp* gTextStartMarker = nullptr;

namespace {

// These numbers go to SetUndoAction before the matching RecordUndo or Delete call, so the action
// has to be set again whenever another step may have come between.
constexpr int kTypingAction = 45;
constexpr int kDragTextAction = 72;
constexpr int kDeleteAction = 25;

// Hit flags: a path's outline, and the start handle of a text on a path.
constexpr std::uint32_t kTextHitMask = 0x102;
// The mask above is this bit and the next one together: 0x002 + 0x100 = 0x102.
constexpr std::uint32_t kTextHitOutline = 2;
constexpr std::uint32_t kHitTextHandle = 0x100;
// The search of the press: groups and layers entered, from the topmost.
constexpr std::uint32_t kSearchWalk = walk::kFromEnd | walk::kEnterGroups;

// The drawing flags of the text and path feedback.
constexpr std::uint32_t kDragStartFlags = 0x500;
// Drag uses the same flags to draw and to erase the moving text, because an XOR drawing cancels
// only when both passes paint the same pixels.
constexpr std::uint32_t kDragFlags = 0x300;
constexpr std::uint32_t kEditedPathFlags = 0x304;
constexpr std::uint32_t kDraggedPathFlags = 0x306;

// The caret and the marker: one segment of three nodes, the last the end
// marker (types 0, 1, 9).
std::unique_ptr<PathComp> MakeMarkerPath(float bottom, float top) {
    // The caret passes 0 and 1, which gives a vertical line of height 1 that its transform scales
    // and places. The start marker passes -0.1 and 1.1 and so reaches a tenth beyond that line at
    // both ends.
    const PathPoint nodes[3] = {{0.0f, bottom, 0}, {0.0f, top, 1}, {0.0f, bottom, 9}};
    const std::int32_t counts[1] = {3};
    const GraphAttr attributes;
    const TransformHandle identity;
    return std::make_unique<PathComp>(1, counts, 3, nodes, &attributes, &identity);
}

FloatPoint ToDocument(const ViewTransform& view, std::int32_t x, std::int32_t y) {
    // Clamps before narrowing, so a far-off pointer stays on its own side: 40000 becomes 32767,
    // where a plain cast would wrap it to -25536.
    const auto narrow = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    return DeviceToDocument(view, DevicePoint16{narrow(x), narrow(y)});
}

// The tool box's Text tool, whether or not it is current.
TextTool* BoxTextTool() {
    // Null without a tool box, and also when the box's tool in that row is not a TextTool; the
    // seam functions below test for it and fall back or do nothing.
    if (!gToolBox) return nullptr;
    return dynamic_cast<TextTool*>(gToolBox->RowTool(kText));
}

// Clips to the whole view instead of a damaged area. The raster mode is left to the caller, which
// decides whether the component is painted, inverted or XORed.
void DrawWhole(GraphComp& c, TEditingView& view, std::uint32_t flags) {
    const DeviceRect b = view.ViewBounds();
    c.DrawComp(&view, b.left, b.top, b.right, b.bottom, flags, nullptr, -1);
}

// ---- The text seams of the drawing layer.
PathComp* SeamStartMarker() { return gTextStartMarker; }
const TextComp* SeamTextBeingEdited() {
    TextTool* tool = BoxTextTool();
    return tool ? tool->editedText : nullptr;
}
FloatPoint SeamInsertionPoint(ViewTransform* view) {
    TextTool* tool = BoxTextTool();
    // The point of the last press means something only in the view where the press happened, so a
    // request for another view gets the default.
    if (!tool || !tool->view || tool->view != view) return seam::DefaultInsertionPoint(view);
    return tool->documentPoint;
}
void SeamHideTextCaret(ViewTransform* view) {
    // With a null text the call erases the caret and highlight of a running edit, and invalidates
    // nothing when no text is being edited.
    if (TextTool* tool = BoxTextTool()) tool->BeforeAttributeChange(view, nullptr);
}
void SeamRedrawTextRange(ViewTransform* view, TextComp& text, std::int32_t first, std::int32_t last) {
    TextTool* tool = BoxTextTool();
    if (!tool) {
        seam::DefaultRedrawTextRange(view, text, first, last);
        return;
    }
    if (auto* editing = dynamic_cast<TEditingView*>(view)) tool->view = editing;
    // While a text is being edited the range refers to that edited text; the text passed in is
    // used only when there is none.
    tool->AfterAttributeChange(text, first, last);
}
// Scrolls the view so that the caret's frame comes into view: its centre
// moves to the frame's centre.
void SeamZoomToRect(ViewTransform* view, const DeviceRect& area) {
    auto* editing = dynamic_cast<TEditingView*>(view);
    if (!editing) return;
    const DeviceRect visible = editing->ViewBounds();
    // An area that is already wholly visible, edges included, leaves the view where it is.
    if (area.left >= visible.left && area.right <= visible.right && area.top >= visible.top &&
        area.bottom <= visible.bottom)
        return;
    // The centre is kept in the view's own (turned) frame, whose axes are
    // the screen's: a device offset moves it by the scales alone.
    const double dx = (area.left + area.right) / 2.0 - (visible.left + visible.right) / 2.0;
    // Half sums are centres: a view spanning 0 to 400 across and an area from 500 to 520 give dx =
    // 510 - 200 = 310 device units.
    const double dy = (area.top + area.bottom) / 2.0 - (visible.top + visible.bottom) / 2.0;
    // Written as negated comparisons so that a NaN scale is turned away along with zero and
    // negative ones before the division below.
    if (!(editing->xScale > 0.0) || !(editing->yScale > 0.0)) return;
    // With dx = 310 and an xScale of 2 the centre moves by 155. The vertical offset is subtracted
    // because device y grows downwards while document y grows upwards.
    editing->SetCentre(FloatPoint{static_cast<float>(editing->centreX + dx / editing->xScale),
                                  static_cast<float>(editing->centreY - dy / editing->yScale)});
    editing->NotifyOwner();
    editing->InvalidateAll();
}

}  // namespace

// Replaces six hooks, and UninstallTextToolSeams puts the defaults back for the same six. A hook
// added to one of the two functions has to be added to the other.
void InstallTextToolSeams() {
    seam::TextStartMarker = SeamStartMarker;
    seam::TextBeingEdited = SeamTextBeingEdited;
    seam::InsertionPoint = SeamInsertionPoint;
    seam::HideTextCaret = SeamHideTextCaret;
    seam::RedrawTextRange = SeamRedrawTextRange;
    seam::ZoomToRect = SeamZoomToRect;
}

void UninstallTextToolSeams() {
    seam::TextStartMarker = seam::DefaultTextStartMarker;
    seam::TextBeingEdited = seam::DefaultTextBeingEdited;
    seam::InsertionPoint = seam::DefaultInsertionPoint;
    seam::HideTextCaret = seam::DefaultHideTextCaret;
    seam::RedrawTextRange = seam::DefaultRedrawTextRange;
    seam::ZoomToRect = seam::DefaultZoomToRect;
}

TextTool::TextTool(const char* toolName) : Tool(toolName) {
    hitMask = kTextHitMask;
    cursorTable[0] = kFreeTextCursor;
    cursorTable[2] = kOutlineCursor;
    cursorTable[11] = kHandleCursor;
    createsObjects = 1;
    caretPath = MakeMarkerPath(0.0f, 1.0f);
    // Release hands the marker over to the global pointer; the null test keeps a further tool from
    // replacing, and so leaking, the one in use.
    if (!gTextStartMarker) gTextStartMarker = MakeMarkerPath(-0.1f, 1.1f).release();
}

TextTool::~TextTool() {
    FreeCharBoxes(&charBoxes);
    delete gTextStartMarker;
    // Set to null so that SeamStartMarker does not return a freed path and a later tool makes a
    // new marker.
    gTextStartMarker = nullptr;
}

bool TextTool::ViewVisible() const { return view && view->Owner() && view->Owner()->IsVisible(); }

// ---- The caret.

void TextTool::ToggleCaret(TEditingView* target) {
    if (!target || !target->Owner() || !target->Owner()->IsVisible() || !caretPath) return;
    PushEditingViewPort(target);
    // R2_NOT inverts what is on the screen, so the same drawing call shows the caret and, when
    // repeated at the same place, restores the pixels.
    const int old = xSetRasterMode(R2_NOT);
    if (caretState != kCaretHidden) {
        // A range takes the place of the caret: a caret still on the screen is erased once, and
        // the state then stays kCaretRange however often this is called.
        if (HasSelection()) {
            if (caretState == kCaretDrawn) DrawWhole(*caretPath, *target, 0);
            caretState = kCaretRange;
        } else {
            DrawWhole(*caretPath, *target, 0);
            // The state has to flip with each drawing, since it is the only record of whether the
            // caret's pixels are inverted now.
            caretState = caretState == kCaretDrawn ? kCaretUndrawn : kCaretDrawn;
        }
    }
    xSetRasterMode(old);
    ReleaseViewPort(nullptr);
}

void TextTool::PlaceCaret() {
    if (!caretPath || !editedText) return;
    // The caret must be off the screen by now. Erasing works by drawing again in the same place,
    // and with the new frame it would invert other pixels and leave the old caret behind.
    caretPath->transform.Release();
    caretPath->transform = editedText->TransformAtPosition(view, static_cast<std::int32_t>(firstIndex), true, false);
    // The path's cached bounds belong to the old frame, so they are dropped and worked out again.
    caretPath->InvalidateBounds();
    caretPath->ComputeBounds();
}

void TextTool::HideCaret() {
    if (caretState == kCaretHidden) return;
    // Only a drawn caret needs a toggle. A highlighted range is not removed here; callers that
    // need it gone call ToggleHighlight themselves.
    if (caretState == kCaretDrawn) ToggleCaret(view);
    caretState = kCaretHidden;
    // The frame is given up only after the erasing above, which still draws with it. PlaceCaret
    // supplies the next one.
    if (caretPath) caretPath->transform.Release();
}

void TextTool::ShowCaret() {
    // Starting from undrawn makes the toggle draw. Callers hide the caret first, because with one
    // still on the screen the toggle would erase it and yet note it as drawn.
    caretState = kCaretUndrawn;
    ToggleCaret(view);
    // Without a visible owner nothing is drawn, but the state still says
    // what the next drawing shows.
    if (HasSelection()) caretState = kCaretRange;
}

void TextTool::SyncEditorWithCaret() {
    if (!editedText) return;
    if (!HasSelection()) {
        gAttrDiffMask = 0;
        // The caret takes on the look of the character before it, so at index 5 character 4 is
        // read; at index 0 there is none before it and character 0 is read.
        const std::int32_t at = firstIndex > 0 ? static_cast<std::int32_t>(firstIndex) - 1 : 0;
        if (gEdState) {
            gEdState->currentAttributes.Assign(editedText->CharAttributes(at));
            gEdState->currentAttributes.typeCode = 0;
        }
        ReleaseTextStyle(gCurrentTextRun.style);
        if (const TextStyleRun* run = editedText->Runs().RunAt(at)) gCurrentTextRun.Assign(*run);
    } else {
        CollectSelectionAttributes(nullptr);
        TextComp::CollectRangeAttributes(*editedText, static_cast<std::int32_t>(SelectionStart()),
                                         static_cast<std::int32_t>(SelectionEnd()));
    }
    seam::MarkTextPaletteForRefresh(false);
    seam::SyncPaintPalette(false);
}

void TextTool::OrderIndexes() {
    // Drag moves only secondIndex, so selecting towards the left leaves it below firstIndex until
    // this swap.
    if (firstIndex > secondIndex) std::swap(firstIndex, secondIndex);
}

void TextTool::ToggleHighlight(std::uint32_t a, std::uint32_t b) {
    if (!editedText || a == b || !view) return;
    PushEditingViewPort(view);
    // Indexes are gaps between characters, while the drawing call wants the first and last
    // character: gaps 2 and 5 mean characters 2 to 4. A second call with the same pair removes the
    // highlight.
    editedText->DrawRangeHighlight(static_cast<std::int32_t>(std::min(a, b)),
                                   static_cast<std::int32_t>(std::max(a, b)) - 1, view, 1);
    ReleaseViewPort(nullptr);
}

void TextTool::SelectGlyphsOfRange() {
    if (!editedText) return;
    if (HasSelection())
        editedText->SelectCharRange(static_cast<std::int32_t>(SelectionStart()),
                                    static_cast<std::int32_t>(SelectionEnd()) - 1);
    else
        editedText->SelectCharRange(1, 0);
}

void TextTool::InvalidateMasterOf(TextComp* text) {
    // A text without a path has no master, so the calls made for free texts end just below without
    // effect.
    if (!text || !view) return;
    GraphComp* master = text->GetMaster();
    if (!master) return;
    if (!master->BoundsValid()) master->ComputeBounds();
    view->InvalidateArea(master->GetDeviceBounds(view), 1, true);
}

void TextTool::InvalidateCharBoxes(std::int32_t first, std::int32_t last) {
    if (!view || !editedText) return;
    if (first > last) std::swap(first, last);
    CharBox* box = charBoxes;
    // The boxes form a linked list in character order, so the box of character first is reached by
    // stepping over that many: for 2, boxes 0 and 1 are passed.
    for (std::int32_t i = 0; i < first && box; ++i) box = box->next;
    // A negative first starts at box 0, and a list that ends before last simply ends the loop.
    for (std::int32_t i = std::max(first, 0); i <= last && box; ++i, box = box->next) {
        // Starts inside out, so a corner at (120, 40) sets all four sides and the others only
        // widen them. All corners are needed because a turned text has slanted boxes.
        DeviceRect r{9999, 9999, -9999, -9999};
        for (const FloatPoint& corner : box->corners) {
            const DevicePoint d = ObjectToDevice(*view, editedText->transform, corner);
            r.left = std::min(r.left, d.x);
            r.top = std::min(r.top, d.y);
            r.right = std::max(r.right, d.x);
            r.bottom = std::max(r.bottom, d.y);
        }
        view->InvalidateArea(DeviceRect{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, 1, true);
    }
}

// ---- The mouse.

TextComp* TextTool::NewText(const TransformHandle* transform) {
    // The black fill and missing stroke are written into the editor's current attributes, not just
    // the new text, and the paint palette is then synchronised.
    GraphAttr* attributes = gEdState ? &gEdState->currentAttributes : nullptr;
    if (attributes) {
        attributes->SetFillRGBBytes(0, 0, 0);
        attributes->SetStrokeKind(GraphAttr::kStrokeNone);
    }
    seam::SyncPaintPalette(false);
    const GraphAttr fallback;
    auto* text = new TextComp(nullptr, gCurrentTextRun, gCurrentLayoutFlags, attributes ? attributes : &fallback,
                              transform);
    text->id = gNextCompId;
    // The counter has 16 bits, so 65535 is followed by 0.
    gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
    editedText = text;
    // A layer that refuses it (the tool is blocked then, so only a palette
    // that changed its mind) leaves it at the end of the top-level list.
    if (!view->AddObject(text)) view->objects.Append(text);
    // Tells EndEditing that the object may be freed once its creation has been withdrawn, if it is
    // left empty.
    createdHere = 1;
    return text;
}

void TextTool::Press(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t) {
    if (!view) return;
    const FloatPoint point = ToDocument(*view, x, y);
    // Kept after the press because SeamInsertionPoint hands it out later.
    documentPoint = point;
    view->SetUndoAction(kTypingAction);
    // The caret goes before any index or text changes, while its frame still matches what is on
    // the screen.
    HideCaret();

    // A click inside the edited text moves the caret.
    if (editedText) {
        bool leftHalf = false;
        const std::int32_t i = editedText->CharIndexAtPoint(point.x, point.y, &leftHalf);
        if (i != -1) {
            if (HasSelection()) {
                OrderIndexes();
                // The old highlight is inverted back while the indexes still describe it; the
                // assignment below loses the range.
                ToggleHighlight(firstIndex, secondIndex);
                editedText->SelectCharRange(1, 0);
            }
            // A click on the left half of character 4 puts the caret at 4, on the right half at 5.
            // Equal indexes mean that nothing is selected.
            firstIndex = secondIndex = static_cast<std::uint32_t>(leftHalf ? i : i + 1);
            PlaceCaret();
            SyncEditorWithCaret();
            ShowCaret();
            return;
        }
        InvalidateMasterOf(editedText);
    }

    objectList.SelectAll(view, false);
    // Has to come before EndEditing, which clears editedText and may free the text.
    if (editedText) editedText->SelectCharRange(1, 0);
    EndEditing();
    // Ending may have recorded (or withdrawn) a step of its own: what the
    // press records next is a "Typing" step again.
    view->SetUndoAction(kTypingAction);

    // The topmost component under the pointer decides.
    GraphComp* taken = nullptr;
    PathHit hit;
    std::int32_t charIndex = -1;
    bool leftHalf = false;
    enum { kNothing, kMoveAlongPath, kEditText, kTextOnPath } action = kNothing;
    {
        EditableCompIter walk;
        // The walk goes from the topmost component downwards and stops at the first one that can
        // be used.
        for (GraphComp* c = walk.First(objectList.First(), kSearchWalk); c; c = walk.Prev()) {
            const std::uint16_t type = c->TypeCode();
            if (comptype::IsText(type)) {
                PathHit handle;
                // The handle is tried before the characters, so where the two overlap the press
                // moves the text instead of editing it.
                if (c->HitTest(view, x, y, kHitTextHandle, &handle) != 0) {
                    taken = c;
                    action = kMoveAlongPath;
                    break;
                }
            }
            if (type == comptype::kText) {
                const std::int32_t i = static_cast<TextComp*>(c)->CharIndexAtPoint(point.x, point.y, &leftHalf);
                if (i >= 0) {
                    taken = c;
                    charIndex = i;
                    action = kEditText;
                    break;
                }
                // A press that misses a text's characters looks through it to the components
                // beneath.
                continue;
            }
            PathHit here;
            const std::uint32_t result = c->HitTest(view, x, y, 3, &here);
            // Only the outline bit counts: a component hit in some other way is passed over and
            // the walk goes on below it. The cast test is what allows the static_cast to PathComp
            // after the search.
            if (comptype::IsPathFamily(type) && (result & kTextHitOutline) && dynamic_cast<PathComp*>(c)) {
                taken = c;
                hit = here;
                action = kTextOnPath;
                break;
            }
        }
    }

    if (action == kMoveAlongPath) {
        auto* text = static_cast<TextComp*>(taken);
        draggedText = text;
        PushEditingViewPort(view);
        if (!text->BoundsValid()) text->ComputeBounds();
        // The place before the move is kept so that Release can have it repainted.
        draggedBounds = text->GetDeviceBounds(view);
        const int old = xSetRasterMode(R2_XORPEN);
        DrawWhole(*text, *view, kDragStartFlags);
        xSetRasterMode(old);
        ReleaseViewPort(nullptr);
        InvalidateMasterOf(text);
        view->SetUndoAction(kDragTextAction);
        // Taken before Drag changes the position, offset or layout flags, so the snapshot holds
        // the text as it was when grabbed.
        view->RecordUndo(undorec::kSnapshot, text, objectList.head, objectList.last);
        return;
    }
    if (action == kEditText) {
        editedText = static_cast<TextComp*>(taken);
        editedText->Select(true);
        const std::uint32_t i = static_cast<std::uint32_t>(std::max(charIndex, 0)) + (leftHalf ? 0u : 1u);
        firstIndex = secondIndex = i;
        PlaceCaret();
        charBoxes = MakeCharBoxes(*editedText);
        ShowCaret();
        // Nothing has been recorded for an existing text yet; a click that changes no character
        // leaves no typing step behind.
        typingRecorded = 0;
        createdHere = 0;
        // The step the editing records is the newest one until something
        // else is recorded.
        RememberOwnStep();
        InvalidateMasterOf(editedText);
        return;
    }

    TextComp* text = nullptr;
    if (action == kTextOnPath) {
        auto* path = static_cast<PathComp*>(taken);
        FreeCharBoxes(&charBoxes);
        text = NewText(nullptr);
        // Recorded while the path still has its old first dependent; the new text is then linked
        // in front of that chain.
        view->RecordUndo(undorec::kFirstDependent, path, objectList.head, objectList.last);
        text->SetMaster(path);
        text->SetNextDependent(path->firstDependent);
        path->firstDependent = text;
        text->position[0] = hit.segment;
        text->position[1] = hit.startNode;
        text->position[2] = hit.endNode;
        text->position[3] = hit.node;
        text->pathOffset = hit.t;
        // Copies the bits of the float unchanged; an assignment could convert the value to the
        // type of the reserved word.
        std::memcpy(&text->reserved[0], &hit.x, sizeof(float));
        std::memcpy(&text->reserved[1], &hit.y, sizeof(float));
    } else {
        TransformHandle upright;
        // Turning by minus the view's angle cancels the view's own turn. The move to the pressed
        // point comes second, so that the point itself is not turned.
        upright.Rotate(static_cast<std::uint16_t>(-view->angle));
        upright.Translate(point.x, point.y);
        text = NewText(&upright);
    }
    text->PushAttributesToChildren();
    firstIndex = secondIndex = 0;
    PlaceCaret();
    // The creation and the snapshot are recorded right below, so later typing must not add a
    // snapshot of its own.
    typingRecorded = 1;
    view->RecordUndo(undorec::kAdded, text, objectList.head, objectList.last);
    view->RecordUndo(undorec::kSnapshot, text, objectList.head, objectList.last);
    // Has to follow the last record of this press; otherwise EndEditing would take the tool's own
    // record for a foreign one and not withdraw it.
    RememberOwnStep();
    charBoxes = MakeCharBoxes(*text);
    ShowCaret();
    InvalidateMasterOf(text);
}

void TextTool::Drag(std::int32_t x, std::int32_t y, std::int32_t, int phase) {
    if (!view) return;
    // Phase bit 1 erases the text and moves it, bit 2 lays it out and draws it again; a call may
    // carry both, and they then run in that order.
    if (draggedText) {
        const FloatPoint point = ToDocument(*view, x, y);
        TextComp* text = draggedText;
        auto* path = dynamic_cast<PathComp*>(text->GetMaster());
        PushEditingViewPort(view);
        const int old = xSetRasterMode(R2_XORPEN);
        if (phase & 1) {
            // Erases with the old position and layout, so it must come before the changes below,
            // or the XOR would not cancel.
            DrawWhole(*text, *view, kDragFlags);
            if (path) {
                bool left = false;
                PathHit at;
                path->NearestPathPosition(point, left, at, &text->transform, false);
                // A negative segment means no place was found, and the text keeps its last
                // position.
                if (at.segment >= 0) {
                    text->position[0] = at.segment;
                    text->position[1] = at.startNode;
                    text->position[2] = at.endNode;
                    text->position[3] = at.node;
                    text->pathOffset = at.t;
                }
                // Left of the path's direction the text reads along it;
                // right of it, turned over.
                if (!left)
                    text->layoutFlags |= TextComp::kReversed;
                else
                    text->layoutFlags = static_cast<std::uint16_t>(text->layoutFlags & ~TextComp::kReversed);
            }
        }
        if (phase & 2) {
            // An empty text has no last character, as Count() - 1 would be -1, so the layout is
            // skipped.
            if (text->Count() > 0) {
                std::int32_t first = 0, last = text->Count() - 1;
                text->Layout(first, last);
            }
            text->InvalidateBounds();
            text->ComputeBounds();
            DrawWhole(*text, *view, kDragFlags);
        }
        xSetRasterMode(old);
        ReleaseViewPort(nullptr);
        return;
    }
    if (!(phase & 2) || !editedText) return;
    const FloatPoint point = ToDocument(*view, x, y);
    bool leftHalf = false;
    const std::int32_t i = editedText->CharIndexAtPoint(point.x, point.y, &leftHalf);
    // A pointer that is off the characters leaves the range as it was.
    if (i < 0) return;
    const std::uint32_t j = static_cast<std::uint32_t>(leftHalf ? i : i + 1);
    if (j != secondIndex) {
        HideCaret();
        // Only the part between the old and the new end is inverted. With firstIndex 2, going from
        // 5 to 8 adds characters 5 to 7, and going back from 8 to 6 clears 6 and 7; the rest stays
        // untouched.
        ToggleHighlight(secondIndex, j);
        secondIndex = j;
        ShowCaret();
    }
    SelectGlyphsOfRange();
}

void TextTool::Release(std::int32_t, std::int32_t, std::int32_t) {
    if (draggedText) {
        TextComp* text = draggedText;
        text->Select(true);
        if (GraphComp* path = text->GetMaster(); path && view) {
            // The old place is invalidated first, then the new one once the text has been laid
            // out, so both are repainted.
            view->InvalidateArea(draggedBounds, 1, true);
            if (text->Count() > 0) {
                std::int32_t first = 0, last = text->Count() - 1;
                text->Layout(first, last);
            }
            text->InvalidateBounds();
            text->ComputeBounds();
            text->UpdateDependents(view, 2);
            view->InvalidateArea(text->GetDeviceBounds(view), 1, true);
            if (!path->BoundsValid()) path->ComputeBounds();
            view->InvalidateArea(path->GetDeviceBounds(view), 1, true);
        }
        draggedText = nullptr;
        return;
    }
    // Attributes and palettes are brought up to date once, at the end of the selection, not at
    // each pointer move.
    if (editedText) SyncEditorWithCaret();
}

void TextTool::EndEditing() {
    if (!editedText) return;
    TextComp* text = editedText;
    if (HasSelection() && ViewVisible()) {
        OrderIndexes();
        // The highlight has to be removed before the indexes are reset below, since they are the
        // only record of what is inverted.
        ToggleHighlight(firstIndex, secondIndex);
    }
    // From here on the text is no longer the one typed into: the deletion
    // below (and a deactivation it causes) must not see it as edited.
    editedText = nullptr;
    FreeCharBoxes(&charBoxes);
    firstIndex = secondIndex = 0;
    if (text->Count() == 0 && view) {
        // The editing's own step is withdrawn only while it is the newest
        // one: a step recorded since (an attribute change from a palette)
        // would be undone in its place, and the text freed while the step
        // still holds it.
        const bool ownStepNewest = typingRecorded != 0 && view->undoList && !UndoStateChanged();
        if (ownStepNewest) {
            view->UndoRedo(false, true);
            text->UpdateDependents(view, 3);
            // With its creation withdrawn, a new text is left to the tool to free. An existing
            // text is still in the document and goes on to the recorded deletion below.
            if (createdHere) {
                delete text;
                createdHere = 0;
                return;
            }
        } else {
            text->UpdateDependents(view, 3);
        }
        // Still in the document (an existing text, or a new one whose step
        // is no longer the newest): removed as a recorded "Delete".
        // (A text without characters has no glyph to carry a selection, so
        // it is deleted by itself rather than as the selection.)
        if (objectList.FindOwnerList(text, false).head) {
            gAttrDiffMask = 0;
            view->SetUndoAction(kDeleteAction);
            view->objects.Delete(view, text);
        }
        createdHere = 0;
        return;
    }
    if (view) {
        text->UpdateDependents(view, 2);
        InvalidateMasterOf(text);
    }
    createdHere = 0;
}

void TextTool::Activate(TEditingView* newView) {
    Tool::Activate(newView);
    draggedText = nullptr;
    editedText = nullptr;
    seam::ShowTextPalette();
}

void TextTool::Deactivate() {
    // Hiding the caret and ending the edit both draw through the tool's view, so they run before
    // the base class is deactivated.
    HideCaret();
    EndEditing();
    if (view) view->InvalidateArea(view->ViewBounds(), 0, false);
    Tool::Deactivate();
}

void TextTool::DrawFeedback(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    if (!view) return;
    const int old = xSetRasterMode(R2_XORPEN);
    if (editedText && editedText->GetMaster()) {
        // The path is painted over normally, so repeating it does no harm; the raster mode then
        // goes back to XOR for the dragged text.
        xSetRasterMode(R2_COPYPEN);
        DrawWhole(*editedText->GetMaster(), *view, kEditedPathFlags);
        xSetRasterMode(R2_XORPEN);
    } else if (draggedText && draggedText->GetMaster()) {
        xSetRasterMode(R2_COPYPEN);
        DrawWhole(*draggedText->GetMaster(), *view, kDraggedPathFlags);
        xSetRasterMode(R2_XORPEN);
    }
    if (draggedText) DrawWhole(*draggedText, *view, kDragFlags);
    if (editedText) {
        // Puts back what the state says is visible without changing the state. ToggleCaret would
        // not do here, because it would flip a drawn caret to undrawn.
        if (caretState == kCaretDrawn && caretPath) {
            xSetRasterMode(R2_NOT);
            DrawWhole(*caretPath, *view, 0);
        }
        if (HasSelection())
            editedText->DrawRangeHighlight(static_cast<std::int32_t>(SelectionStart()),
                                           static_cast<std::int32_t>(SelectionEnd()) - 1, view, 1);
    }
    xSetRasterMode(old);
}

void TextTool::BeforeAttributeChange(ViewTransform* target, TextComp* text) {
    if (auto* editing = dynamic_cast<TEditingView*>(target)) view = editing;
    if (!editedText) {
        // Marks the area the text covers before the change; AfterAttributeChange marks the one it
        // covers afterwards.
        if (text && view) view->InvalidateArea(text->GetDeviceBounds(view), 1, true);
        return;
    }
    HideCaret();
    // The highlight is inverted back while the old layout is in place. AfterAttributeChange
    // inverts it again, so the two calls must come in pairs or the highlight ends up reversed.
    if (HasSelection()) ToggleHighlight(firstIndex, secondIndex);
}

void TextTool::AfterAttributeChange(TextComp& text, std::int32_t first, std::int32_t last) {
    if (!view) return;
    if (!editedText) {
        text.InvalidateBounds();
        text.ComputeBounds();
        view->InvalidateArea(text.GetDeviceBounds(view), 1, true);
        return;
    }
    // Uses the boxes from before the change, so the old places of the characters are repainted.
    // That is why the boxes are refreshed only at the end of this method.
    InvalidateCharBoxes(first, last);
    editedText->InvalidateRange(first, last, view);
    if (HasSelection()) ToggleHighlight(firstIndex, secondIndex);
    PlaceCaret();
    ShowCaret();
    GetCharBoxes(*editedText, charBoxes, first, last);
}
