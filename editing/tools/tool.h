// Tool: the base of every drawing and editing tool (FBTOOLS), and the tool
// protocol through which the editing view drives the current tool.
//
// The editing view never calls a tool's Press, Drag or Release itself: it
// calls ToolMouseDown at a press, Tool::Track for every move, and ToolMouseUp
// at the release (ToolMouseDownAgain for a further press of a multi-click
// sequence). Each entry runs the tool's operation inside a failure frame with
// the tool's pen and brush pushed (and the exclusive-or raster mode around
// the drag and the release), locates what lies under the pointer first, keeps
// the tool's click and active states, shows the tool's status text when it
// changed and ends temporary tools. A failure of the tool is traced and
// dropped with the pen, brush and port stacks back at their depths and the
// raster mode restored; the entry returns normally.
//
// Positions are device pixels of the view; document points are floats.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/geom/float_point.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/path_hit.h"
#include "platform/winapi/winapi.h"

class EdState;
class GraphComp;
class PathComp;
class TEditingView;
struct xPen;

// The hit kinds Tool::Locate answers are 0 to 12 (0: nothing found, the
// tool blocked, or no hit test); each has its cursor in the cursor table.
inline constexpr int kHitKinds = 13;

// The cursor a blocked tool shows.
inline constexpr std::int16_t kBlockedCursor = 2010;

class Tool {
public:
    explicit Tool(const char* name);
    virtual ~Tool();
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // ---- The tool's operations (the base does nothing unless said).
    virtual void SecondClick(std::int32_t x, std::int32_t y, int flag);
    virtual void ViewScrolled(std::int32_t dx, std::int32_t dy);
    // The protocol's tracking step: phase bit 0 erases the feedback and takes
    // the new position, bit 1 draws it. Nothing while the tool is blocked.
    void Track(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase);
    // Locates at (x, y) with alternates allowed; answers 0 (not handled).
    virtual int KeyDown(std::int32_t key, std::int32_t modifiers, std::int32_t x, std::int32_t y);
    // What lies under the device point (a hit kind), with the cursor shown
    // for it; x and y move onto a located node.
    virtual int Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate);
    virtual void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase);
    virtual void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure);
    virtual void PressAgain(std::int32_t x, std::int32_t y, std::int32_t pressure);
    virtual void Release(std::int32_t x, std::int32_t y, std::int32_t pressure);
    // Whether the view snaps the pointer for this tool (the base: yes).
    virtual bool WantsSnap();
    // The cursor field.
    virtual std::int16_t CursorId();
    // Whether the view scrolls under a drag near its edge (the base: yes).
    virtual bool WantsAutoScroll();
    // Binds the tool to the view and shows its name in the status line.
    virtual void Activate(TEditingView* view);
    virtual void Deactivate();
    // Cursor and status for a pointer move without a press.
    virtual void Hover(std::int32_t x, std::int32_t y);
    // The view is about to draw the rectangle / has drawn over the feedback.
    virtual void BeforeDraw(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    virtual void DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Rebinds to gEditingView: Deactivate, then Activate.
    virtual void Reactivate();

    // ---- The base's own.
    // The view, gEdState, the view's native window and object list.
    void BindToView(TEditingView* newView);
    // Copies at most 127 bytes and marks the status changed.
    void SetStatusText(const char* text);
    // The two position words of the bound view's undo list, kept / compared.
    void RememberUndoState();
    bool UndoStateChanged() const;
    // The name, or the empty text when it has none.
    const char* Name() const { return name ? name.get() : ""; }
    // Shows the cursor through the editor state and keeps it.
    void ShowCursor(std::int16_t id);
    // Puts a freshly drawn path (owned from here on) into the document,
    // joined to the open path end located at the press (join mode bit 1) and
    // to the one located at the release (bit 2) when those are paths; the
    // caller has named the undo action. Answers the path when it stands
    // alone, nil when it was joined (it is freed then) or could not be added.
    PathComp* AddJoinedPath(PathComp* path, int joinMode);

    // ---- Fields.
    std::int32_t reserved = 0;
    std::int16_t toolWord = -1;
    // 0 outside a multi-click sequence.
    std::int16_t clickState = 0;
    // 2 from ToolMouseDown until ToolMouseUp.
    std::int16_t active = 0;
    std::int32_t pressModifiers = 0;
    std::unique_ptr<char[]> name;
    // Tool modifier flags, refreshed on erase steps and before the release.
    std::int32_t modifiers = 0;
    std::int32_t eraseModifiers = 0;
    std::int32_t activated = 0;
    std::int16_t cursor = 0;
    // The cursor shown when the tool hit-tests nothing.
    std::int16_t plainCursor = -1;
    // Track locates before the drag.
    std::int32_t snapBeforeDrag = 0;
    // The hit flags asked of the components; 0: no hit test.
    std::uint32_t hitMask = 32;
    std::int16_t cursorTable[kHitKinds] = {};
    // The component located at the press for kind 5 on a path.
    GraphComp* pressObject = nullptr;
    PathHit pressHit;
    GraphComp* locatedObject = nullptr;
    PathHit locatedHit;
    TEditingView* view = nullptr;
    FloatPoint documentPoint;
    EdState* edState = nullptr;
    CompList objectList;
    HWND windowHandle = nullptr;
    std::unique_ptr<xPen> feedbackPen;
    std::unique_ptr<xPen> secondPen;
    // 1 while the feedback is off the screen (after an erase-only step).
    std::int32_t erased = 0;
    // A tool that adds objects is blocked while the layer cannot take them.
    std::int32_t createsObjects = 0;
    // The modifier mask that made this tool a temporary alternate; 0 when
    // it was selected normally.
    std::int32_t temporaryMask = 0;
    std::int32_t rememberedUndo[2] = {};
    char statusText[128] = {};
    std::int32_t statusChanged = 0;
};

// The protocol entries.
void ToolMouseDown(Tool* tool, std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure);
void ToolMouseDownAgain(Tool* tool, std::int32_t x, std::int32_t y, std::int32_t pressure);
// True when no press of this tool was open (and for a blocked tool).
bool ToolMouseUp(Tool* tool, std::int32_t x, std::int32_t y, std::int32_t pressure);
// The tool creates objects and the current layer cannot take them.
bool ToolBlocked(const Tool* tool);

// ---- Constraints shared by the tools.
// Turns current about centre to the nearest of `steps` equal directions
// from start (steps outside 2-360: the option "ToolConstrain", else 8); the
// turn in radians, 0 with out = current when two of the points coincide.
double ConstrainTurnAngle(FloatPoint centre, FloatPoint start, FloatPoint current, FloatPoint* out, int steps);
// The same on device points: start and current within 2 pixels, start and
// centre within 2, or current and centre within 5 give 0; out is rounded.
double ConstrainTurnAngleDevice(DevicePoint centre, DevicePoint start, DevicePoint current, DevicePoint* out,
                                int steps);
// The point moved onto a diagonal through the anchor: each axis takes the
// larger offset's magnitude with its own sign; within 2 pixels, the anchor.
DevicePoint ConstrainToDiagonal(DevicePoint anchor, DevicePoint point);
// The point turned about origin onto the nearest of `steps` directions from
// the x axis (steps outside 2-360: the option "ToolConstrain", else 8),
// keeping its distance; the origin when the two coincide. The second origin
// is the anchor the pen tools pass again; the result measures from the first.
void ConstrainToAngle(FloatPoint* out, FloatPoint origin, FloatPoint anchor, FloatPoint point, int steps);
