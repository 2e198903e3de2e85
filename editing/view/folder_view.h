// TFolderView: the first class of the editing view's chain
// (ViewTransform <- TFolderView <- TToolHostView <- TEditingView). It holds the
// pages, the current object list and layer, grid and snapping, the view's
// port and drawing record, and the operations of the view mapping: origin,
// scale, rotation, zoom, visibility, and the owner's notifications.
//
// ViewTransform is the record that the path geometry and the drawing pass
// read; its operations live here because they need the view's owner and its
// size (ViewBounds). All device rectangles are {left, top, right, bottom}.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/comp_list.h"
#include "render/port.h"
#include "render/view_drawing.h"

class DocInfo;
class EditingViewOwner;
class Folder;
class UndoList;

// Three device pixels in points at the zoom of the view that zoomed last
// (3.0 / x scale); the hit tests read it.
extern double gHitTolerance;

// The zoom factors that zooming steps through and snaps to.
inline constexpr double kZoomFactors[ViewTransform::kZoomSteps] = {
    0.125, 0.175, 0.25, 0.35, 0.5, 0.7, 1, 1.5, 2, 3, 4, 6, 8, 11, 16, 23, 32};

// The angle a view has until something sets it: no view operation sets it.
inline constexpr std::uint16_t kUnsetViewAngle = 1234;

class TFolderView : public ViewTransform {
public:
    TFolderView();
    ~TFolderView() override;

    // The owner's view of this view.
    EditingViewOwner* Owner() const { return owner; }
    void SetOwner(EditingViewOwner* newOwner) { owner = newOwner; }

    // ---- The view's slots.
    // Clears the current editing view when it names this view.
    virtual void Detach() {}
    // The off-screen copy of that area (nil: all of it) becomes stale.
    virtual void InvalidateCache(const RECT* rect);
    // Activate and deactivate the current tool with this view; here nothing.
    virtual void ResumeTool() {}
    virtual void SuspendTool() {}
    // Whether the document of the current page is marked modified.
    virtual bool CurrentDocumentModified() const;
    // The paper width and height of the current page's document, in points;
    // false (and nothing written) while no page holds a document.
    virtual bool CurrentPaperSize(double* width, double* height) const;

    // ---- Pages.
    // The current page; nil when there are no pages.
    Folder* CurrentPage() const;
    // The document of the current page; nil without pages or document.
    DocInfo* CurrentDocInfo() const;
    // Releases and frees every page.
    void ReleasePages();

    // ---- The owner's services.
    // {0, 0, width, height} of the owner's visible area; {0, 0, 1000, 1000}
    // without an owner.
    DeviceRect ViewBounds() const;
    // With alsoCache, the off-screen copy first; then the rectangle grown by
    // 11 pixels on every side and narrowed to 16 bits is invalidated in the
    // owner. The second argument has no effect.
    void InvalidateArea(const DeviceRect& rect, int ignored, bool alsoCache);
    // The whole view, with its off-screen copy.
    void InvalidateAll(int ignored = 0);
    // The owner validates the rectangle grown by 11 pixels; nothing without one.
    void ValidateArea(const DeviceRect& rect);
    // The owner draws the rectangle (nil: the view bounds) at once.
    void DrawRectNow(const DeviceRect* rect);
    bool GridOn() const { return gridOn != 0; }
    // The owner's SetZoom and CenterContent.
    void SetZoom(double zoom);
    void CenterContent();

    // ---- The view mapping. To notify is NotifyOwner.
    // The origin snapped to whole device pixels; the visible extent and the
    // centre follow.
    void SetOrigin(FloatPoint p);
    // The origin from the centre (snapped), the centre from the origin: the
    // centre moves by at most half a pixel.
    void UpdateFromCentre();
    // The visible extent (both axes through the x scale) and the centre from
    // the origin.
    void UpdateExtent();
    // x scale sx; y scale sy, or sx when sy is fuzzy zero; then SetOrigin of
    // the current origin.
    void SetScale(double sx, double sy);
    void SetScaleAndNotify(double sx, double sy, bool notify);
    void SetCentre(FloatPoint p);
    void ScrollToOrigin(float x, float y, bool notify);
    // UpdateFromCentre, then notify.
    void Refresh();
    // Only the angle changes.
    void SetAngle(std::uint16_t newAngle, bool notify);
    // Turns the view about its centre (through the sine table).
    void RotateKeepCentre(std::uint16_t newAngle);
    void SetAngleKeepCentre(std::uint16_t newAngle, bool notify);
    // UpdateExtent, then the x scale, the angle and the centre.
    void GetState(double* scale, std::uint16_t* stateAngle, FloatPoint* centre);
    // Both scales, the angle and the centre; then Refresh.
    void SetState(double scale, std::uint16_t stateAngle, FloatPoint centre);
    // Whether the document box (x1, y1)-(x2, y2), (x1, y1) the smaller
    // corner, meets the device rectangle, edges included (all four corners
    // when the view is rotated).
    bool IsDocRectVisible(const DeviceRect& device, float x1, float y1, float x2, float y2) const;
    // The owner's UpdateScrollExtent (nobody without an owner).
    void NotifyOwner();
    // The owner's zoom pop-up shows the x scale.
    void UpdateZoomPopup();
    // The table entry for 0-16, 0.0 otherwise.
    double ZoomFactor(int index) const;
    // The nearest table entry's index; a scale halfway goes to the larger.
    int ZoomIndex(double scale) const;
    // One table step in or out (nothing at either end), keeping the anchor,
    // a document point, under the pointer when given.
    void ZoomStep(bool zoomIn, const FloatPoint* anchor);
    // Makes the document rectangle fill the view at the nearest table entry
    // (centreOnly: only centres it).
    void ZoomToRect(float x1, float y1, float x2, float y2, bool centreOnly);

    // ---- Fields, in their order.
    std::int16_t pageCount = 0;
    std::int16_t currentPage = 0;
    std::int16_t firstTabShown = 0;
    std::int16_t tabsShown = 0;
    std::int16_t pageWord = 0;  // cleared with the pages
    // The pages of the document shown (made by the view's reset).
    std::vector<Folder*> pages;
    // The document's top-level components (layers and loose objects).
    CompList objects;
    // The undo list of the current page's document.
    UndoList* undoList = nullptr;
    // The component list inside the current layer; nil when none is current.
    CompList* currentLayer = nullptr;
    // The list of the layer the view's layer commands made current (what
    // currentLayer then points at).
    CompList currentLayerList;
    // 1 while the current page edits a stroke definition, 0 otherwise; -1
    // after construction.
    std::int16_t pageMode = -1;
    std::int16_t resetWord1 = 0;
    std::int16_t resetWord2 = 0;
    std::int32_t resetWord3 = 0;
    std::int32_t gridOn = 0;
    double gridSpacing = 18.0;
    std::uint16_t previewMode = 0;
    // The view's own port, a copy of the port layer's empty port.
    xPort port = kNoPortRecord;
    // The picture cache and drawing fields; its pending area is the view's
    // area changed but not yet drawn.
    TEditingViewDrawing drawing;
    std::uint32_t displayFlags = 0;
    std::uint32_t displayWord = 0;
    std::int32_t snapToNode = 0;
    std::int32_t snapToGrid = 0;
};
