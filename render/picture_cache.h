// The editing view's off-screen picture of the document: window updates are
// served from it where it is still valid, scrolling moves its pixels instead
// of drawing again, and only what is invalid is drawn. TEditingViewCache is
// the record the editing view holds (the editing view derives from
// ViewTransform, which each operation takes for the view mapping); the editing
// view's UpdateCache, InvalidateCache, ResizePicture, RefreshFromCache and
// RedrawSelection are these operations.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/winapi/winapi.h"
#include "render/port.h"
#include "render/update_rects.h"

class ViewTransform;

// The view mapping and bounds the picture was drawn with.
struct TPictureState {
    const ViewTransform* view = nullptr;
    double scale = 0.0;  // -1.0 never matches
    std::uint16_t angle = 0;
    float originX = 0.0f;
    float originY = 0.0f;
    RECT viewBounds;
};

// How the recorded state compares with the view's mapping and bounds.
enum class PictureOutcome { kSame, kScrolled, kChanged, kOtherView };

class TEditingViewCache {
  public:
    TEditingViewCache() = default;
    ~TEditingViewCache();
    TEditingViewCache(const TEditingViewCache&) = delete;
    TEditingViewCache& operator=(const TEditingViewCache&) = delete;

    // What must be drawn of the requested rectangle (in: the window's
    // rectangle to update; out: the bounds of what must be drawn) in view
    // bounds V: 0 draw U, -1 nothing to draw (the window got the picture's
    // pixels), -2 input is pending (the picture was not scrolled).
    int UpdateCache(ViewTransform& view, RECT* requested, const RECT& viewBounds, TUpdateRects* out);
    // Invalidates the rectangle (nil: everything) of the picture, and the
    // same part of the other views of the page when the view is the current
    // editing view.
    void InvalidateCache(ViewTransform& view, const RECT* rect);
    // Makes the picture again when the view's size or mapping changed.
    void ResizePicture(ViewTransform& view);
    // Before the tool redraws its feedback: the selection drawn again over the
    // rectangle, unless input waits (then the rectangle is invalidated).
    void RefreshFromCache(ViewTransform& view, const RECT& rect);
    // Copies the picture over the window in the rectangle (with copyPicture)
    // and draws the selected objects' outlines and marks over it.
    void RedrawSelection(ViewTransform& view, const RECT& rect, bool copyPicture);

    PictureOutcome Compare(const ViewTransform& view, const RECT& viewBounds) const;
    bool HasPicture() const { return picture.kind != NoPORT; }

    // Fields in their order.
    xPort picture = kNoPortRecord;
    std::unique_ptr<TPictureState> state;
    HRGN validRegion = nullptr;  // device coordinates of the window
    TUpdateRects pending;
    // -1: the last pass into the picture completed; 0 or more: the objects
    // drawn when it was interrupted.
    std::int32_t cacheState = -1;
    RECT interruptedBounds;
    // How far the valid region and the pending area have been moved ahead of
    // the picture's pixels by a scroll that waited for input.
    std::int32_t unappliedDx = 0;
    std::int32_t unappliedDy = 0;

  private:
    void RecordState(const ViewTransform& view, const RECT& viewBounds, double scale);
    void DestroyPicture();
    // Makes an empty valid region (created on first use); false without one.
    bool EmptyValidRegion();
    void ClearPending() { pending = TUpdateRects{}; }
};
