// TEditingView: the editing surface behind every main document view, and
// TToolHostView, the part of its chain that hosts the current tool. The main
// view owns one editing view, sets its owner (EditingViewOwner, nil for a
// view without a window) and forwards its events to it; one editing view is
// current at a time (gEditingView).
//
// The status texts: the status line (snapping, grid and the tool's name),
// shown only when it changed, and the measurement texts that tools show
// while they work, lengths in the view's ruler unit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/timers.h"
#include "drawing/geom/transform_store.h"
#include "editing/view/folder_view.h"

class EdState;
class GraphAttr;
class Layer;
struct Paint;
class PattDefComp;
class TextComp;
class Tool;

class TToolHostView : public TFolderView {
public:
    TToolHostView() = default;

    // The modifier flags of the event being handled.
    std::int16_t modifiers = 0;
    // 0 no button held, 1 the first button, 3 the second.
    std::int16_t buttonState = 0;
    // The last device pointer position seen (x, then y).
    std::int16_t lastPointerX = 0;
    std::int16_t lastPointerY = 0;
    // The tool to make current again when a temporary switch ends.
    Tool* restoreTool = nullptr;
    // Two cached transforms, released when replaced or at reset.
    TransformHandle cachedTransform1;
    TransformHandle cachedTransform2;
    // Set by every recorded change but a transform, by undo and at reset.
    std::int32_t contentChanged = 0;
    // The view bounds as last refreshed by the pointer's moves.
    DeviceRect cachedBounds;
};

class TEditingView : public TToolHostView {
public:
    TEditingView();
    ~TEditingView() override;

    // Deactivates the current tool when this view is current, and lets
    // gEditingView fall back to gDefaultEditingView (nil for that view itself).
    void Detach() override;
    // Tool::Activate of the tool box's current tool with this view, and its
    // Deactivate; nothing while there is no current tool.
    void ResumeTool() override;
    void SuspendTool() override;

    // Resets the view before a document is shown: page mode 0, the reset
    // words and contentChanged 1, both cached transforms released, the
    // pointer at (-1, -1), scale 1, inches, the unset angle, the centre at
    // (0.5, 0.5), the grid and snapping from the options, no editor state;
    // with a page count not 0 a redraw timer of one tick.
    void ResetState(int pageCount);
    // The redraw timer's callback: the pending area's bounds, when not empty,
    // are invalidated in the owner (not in the picture). Always true: the
    // timer lives as long as the view.
    static bool RedrawTimerFired(RTimer* timer, void* data);

    // ---- Pages.
    // A fresh page array of count pages (none below 1): the current page
    // and the first tab 0 for one page, else 2; with fewer than 3 pages page
    // 0 is an untitled page of the first free number, with more pages 0 and
    // 1 are scratch pages of the numbers -1 and -2.
    void CreatePages(int count);
    // The lowest untitled number (0-255) that no page's document carries
    // (numbers 0-127 are recognised); -1 when none is free.
    int FirstFreeUntitledNumber() const;
    // When the head slot is a list of another page's document (not one of
    // the current page's), that page becomes current (the state saved into
    // the page left, the found page's restored, the tool reactivated, the
    // view invalidated) and true is answered; otherwise nothing changes.
    bool ShowPageOfList(GraphComp** head);
    // Releases every page that works in the list (the head slot of a group's
    // children, for a group being dissolved); answers how many it released.
    int ClosePagesInside(GraphComp** list);

    // ---- Activation and the selection.
    // Deactivating the current view finishes an open press at the last
    // pointer and suspends the tool; activating another view finishes the
    // previous view's press, makes this view current and resumes (or
    // reactivates) the tool. Every call retargets the panner and syncs the
    // palettes.
    void Activate(bool active);
    // The current attributes gathered from the selected top-level objects,
    // then the paint, text and layers palettes refreshed.
    void SyncPalettes();
    // Appends to the current layer (false, nothing added, when the layers
    // palette says it takes no objects) or, without one, to the object list.
    bool AddObject(GraphComp* component);
    // Selects (or deselects) every object outside hidden or locked layers,
    // the tool suspended meanwhile.
    void SelectAll(bool select);
    // The union of the selected objects' device bounds (an all-zero one
    // counts as empty).
    DeviceRect SelectionDeviceBounds();

    // ---- Undo (view_undo.cpp), on the undo list of the current page's
    // document; nothing without one.
    // Names the next recorded step (an action number of the Edit menu).
    void SetUndoAction(int action);
    // Records one change of a component lying in the list head/last (at any
    // depth): contentChanged is set for every kind but 4 (a transform), and
    // the current page's document (answered; nil without one) is marked
    // modified.
    DocInfo* RecordUndo(std::int16_t kind, GraphComp* component, GraphComp** head, GraphComp* last);
    // Undoes (or redoes) the newest step: the tool suspended unless keepTool
    // (which also keeps no redo step: a tool withdrawing its own step),
    // everything deselected, the reported area redrawn with the cache; a step
    // of another page's document brings that page up.
    void UndoRedo(bool redo, bool keepTool);

    // ---- Transform memory (editing/commands/transform_memory.cpp): the
    // transforms the selection tools applied, for Repeat Transform and
    // Duplicate.
    // Applies the transform to the selection (the caller names the action).
    void TransformSelection(const TransformHandle& transform);
    // Remembers a transform a selection tool committed; madeCopies when it
    // made copies. It starts a new sequence when one is pending, else joins
    // the accumulated transform.
    void RememberTransform(const TransformHandle& transform, bool madeCopies);
    // Repeats the last (or, accumulated, the sequence's) transform on the
    // selection, or on copies of it; a pending new sequence makes the
    // accumulated repeat use the options' duplicate transform. The flags are
    // left as they were: the repeat's own records start no sequence.
    void RepeatTransform(bool copy, bool accumulated);
    // Both transforms the identity, both copy flags 0, a new sequence pending.
    void ForgetTransforms();

    TransformHandle lastTransform;
    TransformHandle accumulatedTransform;
    std::int32_t lastMadeCopies = 0;
    std::int32_t sequenceMadeCopies = 0;
    // Set after every undo and redo and by every recorded change but a
    // transform: the next remembered transform starts a new sequence.
    std::int32_t newSequence = 1;

    // ---- Commands (editing/commands/).
    // The arrow keys: the selection moved by KeyBdTranslate (halved with
    // half) in the direction on the screen (0 up, 1 down, 2 left, 3 right),
    // as one "Translate" step.
    void NudgeSelection(int direction, bool half);
    // The arrow keys with Alt: the view scrolled by a quarter (fine: a
    // sixteenth) of its visible extent, its centre kept on the scroll square
    // of five times the paper's smaller side around the page.
    void ScrollByKey(int direction, bool fine);
    void GroupSelection();
    void UngroupSelection();
    // 1 Up One, 2 Down One, 3 Duplicate, 4 To Front, 5 To Back, 6 Delete;
    // any other value only suspends and resumes the tool.
    void DoArrangeCommand(int command);
    // Removes the transform of the selected objects as one undo step:
    // flag 0 moves a path's transform into its nodes (it keeps its look),
    // flag 1 brings the objects back to their untransformed shape and free
    // texts to their origin.
    void ResetTransform(int flag);

    // ---- Applying the current attributes (apply_attributes.cpp). A set bit
    // of the mask leaves its attribute (attrdiff:: bits; 0 applies all).
    // The selection (every layer, inside groups) as one "Attribute" step,
    // the mask joined by gAttrDiffMask; texts have their characters' runs
    // applied too.
    void ApplyAttributesToSelection(std::uint32_t mask);
    // One component: nothing at all (no record, no redraw) when nothing the
    // mask lets through would change; else an attribute record and the
    // union of its old and new device area invalidated.
    void ApplyAttributesTo(GraphComp* component, std::uint32_t mask);
    // The runs from..to - 1 of the text (to below from: all of them), each
    // measured in the text's frame, then the text's character attributes.
    void ApplyAttributesToRuns(TextComp* text, std::uint32_t mask, std::int32_t from, std::int32_t to);

    // ---- Layers (layer_commands.cpp). Indexes count along the whole
    // top-level list from 0.
    // A new layer ("New Layer") appended and made current: the name given,
    // with colour 0, or "Layer N" one past the leading layers' count and
    // their largest generated number, with the colour of that number. A
    // document without layers has its objects gathered into it. False on a
    // stroke page, for a name that is not plain, with 256 or more top-level
    // objects, or when the layer cannot be made.
    bool NewLayer(const char* name);
    // Deletes the layer at the index ("Remove Layer"); false for a stroke
    // page, a document without layers or an index that names no layer.
    bool RemoveLayer(int index);
    // The layer at the index (a negative one counts as 0) becomes current; a
    // loose object there leaves none current; past the end nothing changes.
    void SetCurrentLayer(int index);
    // The leading layer whose list is current, and its position; nil and -1
    // when none is.
    Layer* CurrentLayer() const;
    int CurrentLayerIndex() const;
    // which 1 visibility, 0 editability (value -1 toggles either), 2 the
    // display mode. Refused with an alert while the tool is in a multi-click
    // sequence; the contents of a layer hidden or locked are deselected.
    void SetLayerStatus(int index, int which, int value);

    // ---- Page tabs, anchors, node operations and zooming
    // (page_commands.cpp).
    // The page whose tab lies under the device point: the left arrow below x
    // 44 (the page before the first tab shown; none when that is page 2),
    // 110-pixel tabs from there and a 55-pixel one for a page that did not
    // fit, the places of pages 0 and 1 in the last 100 pixels; 9999 for none
    // and from y 20 down.
    int PageTabAt(int x, int y) const;
    // On a stroke page: the anchored top-level paths (two anchors or more)
    // store their shapes into the page's anchor and load it back.
    void SyncPageAnchors();
    // Node operation op on every component with tagged nodes ("Edit Node").
    void ApplyNodeOperation(int op);
    // Zooms to the selected objects' bounds (centreOnly: only centres
    // them); nothing without a selection.
    void ZoomToSelection(bool centreOnly);
    // Zooms to the bounds of everything visible (hidden layers skipped).
    void ZoomToFitAll();

    // ---- Quick strokes (stroke_commands.cpp), slots 0-19.
    // The current attributes' named Flexbone stroke goes into slot n (its
    // name and file name copied), and the user is told.
    void AssignQuickStroke(int n);
    // The slot's stroke (an unassigned slot 1-9 the default stroke "s<n>",
    // 10-19 nothing) becomes current and is applied to the selection, with
    // no fill when the option AutoSetNoFillForStrk is on; an unassigned slot
    // 0 removes the Flexbone stroke (the selection gets the stroke kind).
    void ApplyQuickStroke(int n);

    // ---- Structure commands (structure_commands.cpp).
    // The selection of one list becomes a mask group ("Make Mask").
    void MakeMask();
    // The fully selected masks are dissolved (their pages closed first);
    // nothing, not even the action's name, while no mask is selected.
    void ReleaseMask();
    // The selected paths (arcs converted first) become one path of several
    // segments, the first selected path taking the others; nested outlines
    // turn in alternating senses so that inner ones cut holes.
    void MakeCompound();
    // Each selected path of several segments becomes one path per segment,
    // in segment order where it stood.
    void ReleaseCompound();
    // Every segment of the selected paths reversed; the caller suspends the
    // tool.
    void ReversePaths();
    // The object selection inverted, or the node tags while a node tool is
    // the active tool.
    void InvertSelection();
    // The selected paths with a Flexbone stroke replaced by their results.
    void Unstructure();

    // ---- Transfers (transfers.cpp).
    // Copies of the selection appended to the list (emptied first), or the
    // Text tool's selected characters as a run (taken out with move);
    // non-zero when something was copied.
    int CopySelectionInto(CompList* list, bool move);
    // The selection copied (moved) into the target view as one "Paste" step,
    // at the same places unless keepOffset (the options' duplicate offset);
    // the Text tool pastes characters. 1 when something was transferred.
    int CopySelectionTo(TEditingView* target, bool keepOffset, bool move, bool redraw);
    // The selected top-level objects written to "clipbd.fb" in the program
    // folder; 0 (with an alert, the previous file kept) when it failed.
    int WriteClipboardFile();
    // The selection dropped on another page: page 1 writes the clipboard
    // file, page 0 takes it (moved, unselected), another page copies of it
    // (selected); the current page stays.
    void DropSelectionOnPage(int target, int source);
    // The frontmost visible path under the device point takes the paint (its
    // outline the stroke, its inside the fill; a stroke art element its own
    // override) or the whole attribute record; nil when none was hit.
    GraphComp* DropPaintAt(std::int32_t x, std::int32_t y, const Paint& paint);
    GraphComp* DropAttributeAt(std::int32_t x, std::int32_t y, const GraphAttr& attributes);
    // ---- Arrange, align and distribute; the small object commands
    // (arrange_commands.cpp).
    // Align (351-353, 358, 360, 370), stack (354-357) or distribute
    // (380-385) the selected units (a fully selected group is one, hidden
    // and locked layers take no part); fewer than two change nothing.
    void AlignSelection(int id);
    // Translates by (dx, dy) when either is not fuzzy zero (bounds and
    // dependents follow) and redraws the old and new device bounds; the
    // caller records it.
    void MoveComponentBy(GraphComp* component, double dx, double dy);
    void ConvertSelectionToPaths();
    // The selected free texts onto the first selected path (none: nothing).
    void AttachTextToPath();
    void ReleaseTextFromPath();
    // The selected pattern boxes' tile counts (3 to 11 by two), no undo.
    void MorePatternTiles();
    void FewerPatternTiles();
    std::vector<PattDefComp*> SelectedPatternBoxes();
    // Routines 1-4 of the rendering's procedural fills for every selected
    // path (fill kind 20); any other n nothing. No undo step.
    void SetProceduralPaint(int n);

    // ---- Input. Device pixels of the owner; modifiers are the framework's.
    void MouseDown(std::int32_t modifierArg, std::int32_t x, std::int32_t y, std::int32_t pressure);
    void MouseDrag(std::int32_t modifierArg, std::int32_t x, std::int32_t y, std::int32_t pressure, int phase);
    void MouseUp(std::int32_t modifierArg, std::int32_t x, std::int32_t y, std::int32_t pressure);
    void DoubleClick(std::int32_t modifierArg, std::int32_t x, std::int32_t y, std::int32_t pressure);
    void SecondButtonDown(std::int32_t modifierArg, std::int32_t x, std::int32_t y, std::int32_t pressure);
    void SecondButtonUp(std::int32_t modifierArg, std::int32_t x, std::int32_t y, std::int32_t pressure);
    void SetCursorAt(std::int32_t modifierArg, std::int32_t x, std::int32_t y);
    // The device offset by which the document moved under a drag.
    void IdleTool(std::int32_t dx, std::int32_t dy);
    // The picture restored, then the tool's feedback.
    void Update(const RECT& rect);
    // The document point of the device point for the current tool (a node
    // hit first, else the grid within 5 pixels on each axis), stored as the
    // tool's document point; the device point stays.
    void SnapPoint(std::int32_t* x, std::int32_t* y);

    // 1 when the key was handled. Special keys come as kSpecialKey plus the
    // virtual-key code, others as character codes. While busy only Esc
    // counts (it sets gUserBreak) and every key answers 0; then the tool,
    // the letter table and the physical keys, in that order.
    static constexpr std::int32_t kSpecialKey = 0x7fff0000;
    int KeyDown(std::int32_t key);

    // ---- The shell's operations.
    // The object menu's dispatcher (editing/commands/menu_commands.cpp): 1
    // when the command is one of the view's (also when its precondition
    // fails and nothing happens), 0 for any other id; the main view goes on
    // with those.
    int DoMenuCommand(std::int32_t command);
    static bool IsMenuCommand(std::int32_t command);
    // The current attributes gathered again from the selected objects
    // outside hidden and locked layers, then the paint and text palettes
    // told (the menu commands that change the selection).
    void RefreshSelectionAttributes();
    // The selection census (selection_census.cpp): kSelectionCounts
    // counters, each set to 0 first (1 leaves visited, 2 selected leaves, 3
    // paths, 4 compound paths, 5 paths with stroke results, 6 arcs, 7 tagged
    // nodes, 8 tagged open ends, 9 groups and 10 masks fully selected, 11
    // pattern boxes, 12 clones, 13 leading layers, 14 free texts, 15 texts on
    // a path, 16 paths with a repeat, 17 transformed objects); the answer's
    // bits: tagged nodes' joints (1 corner, 2 linked, 4 smooth, 8
    // symmetric) and selected arcs' modes (0x40, 0x80, 0x100). Each layer's
    // reserved word is rewritten: 1 while it holds a selected object.
    static constexpr int kSelectionCounts = 17;
    std::uint32_t CountSelection(std::int32_t (&counts)[kSelectionCounts]);
    // A pattern from every selected pattern box (each then deselected), the
    // owner's definition controls refreshed and the current view's owner
    // made the keyboard target (arrange_commands.cpp).
    void DefinePatterns();

    // ---- Stroke pages (stroke_page_commands.cpp). Each acts only on a
    // stroke page (page mode 1) of a stroke definition's document, with the
    // tool deactivated around it, the page anchors recorded first and the
    // view redrawn.
    // New Stroke Page: a page between the last two (everything deselected).
    void NewStrokePage();
    // Copy Stroke Page: a page of parameter p (the index is not used).
    void CopyStrokePage(std::int32_t pageIndex, double p);
    // A page of parameter p (2 while the document has fewer than two pages).
    void InsertStrokePage(double p);
    // Remove Stroke Page (two pages or more).
    void RemoveStrokePage();
    // The current page's parameter; no undo step, no redraw.
    void SetStrokePageParameter(double p);
    // Page n shown (in range and not the current one).
    void SelectStrokePage(std::int32_t n);
    // Every top-level path recorded (kind 9) in the current page's shape; the
    // document marked modified.
    void RecordPageAnchors();
    // A new stroke definition from the device box (at least 8 by 4 pixels):
    // the selection its art, opened for editing; deleted when the selection
    // gives no art.
    void DefineStrokeFromBox(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1);

    // The tool the entry points drive: the tool box's current tool or its
    // Null tool; nil without a tool box.
    static Tool* TheTool();
    // Whether the editor state (this view's, else gEdState) is busy.
    bool Busy() const;

    // ---- Status texts.
    // Builds the status line (text, or the current tool's name for nil) and
    // shows it, focusing the owner, when its checksum changed.
    void UpdateStatusLine(const char* text);
    // Shows the text (cut at 63 characters) at once, focusing the owner.
    void ShowStatusText(const char* text);
    // "%.2f" of the length in the ruler unit, and the unit ("in", "cm", "pc",
    // "pt"), into out (kLengthTextSize bytes); nothing for a nil out.
    static constexpr std::size_t kLengthTextSize = 48;
    char* FormatLength(char* out, double length) const;
    // The measurement texts, in the view's measurement buffer (valid until
    // the next one). Points are document points.
    const char* PositionText(FloatPoint p);
    const char* DragText(FloatPoint from, FloatPoint to);
    const char* RotateText(FloatPoint centre, double radians);
    const char* ShearText(FloatPoint centre, double radians, double shear);
    const char* ScaleText(FloatPoint centre, double sx, double sy);
    // The status line last built, and its checksum.
    const char* StatusLine() const { return statusLine_; }
    std::uint16_t StatusChecksum() const { return statusChecksum_; }

    // The name of the tool box's active tool (the Null tool's "Null" while no
    // tool is current); empty while there is no tool box.
    const char* CurrentToolName() const;

    // ---- Fields.
    // The editor state (gEdState, set by the owning main view); nil after a
    // reset.
    EdState* edState = nullptr;
    // Redraws the pending area; made by the view's reset.
    std::unique_ptr<RTimer> redrawTimer;
    // Read by the main view: the cursor it shows instead of the tool's (-1:
    // none), whether the rulers show, and the window title it builds.
    std::int16_t forcedCursorId = -1;
    std::uint32_t rulersShown = 0;
    static constexpr std::size_t kTitleSize = 1024;
    char title[kTitleSize] = {};

private:
    static constexpr std::size_t kStatusLineSize = 320;
    static constexpr std::size_t kMeasureTextSize = 256;
    char statusLine_[kStatusLineSize] = {};
    std::uint16_t statusChecksum_ = 0;
    char measureText_[kMeasureTextSize] = {};
    // While a repeat makes its copies: its records start no new sequence.
    bool repeating_ = false;
};

// The current editing view; nil until a view is activated.
extern TEditingView* gEditingView;
// The view that stands in when no document view is current.
extern TEditingView* gDefaultEditingView;
