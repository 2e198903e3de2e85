// Capturing a stroke definition's example art from drawn objects: the
// define-stroke drag over a document (StrkDefComp::CaptureArt) and the save
// of a stroke page (StrkDefComp::CommitStrokePage). Both build plain path
// copies of the objects mapped into the definition space (x 0..1 along the
// stroke, y -1..1 across it) and make them the definition's new art.
#pragma once

#include <cstdint>
#include <memory>

class GraphComp;
class PathComp;
class TransformHandle;
class ViewTransform;

// The document a capture reads: its object list, the editing view that
// shows it (deselection through seam::SelectAll of strokes/seams.h, paper
// size, anchor shapes) and whether it is a stroke page (a document that
// edits one stroke definition).
struct StrokeCaptureDocument {
    GraphComp* first = nullptr;
    ViewTransform* view = nullptr;
    bool strokePage = false;
};

// Whether the path, seen through the transform, reaches into the definition
// space: its bounds meet x 0..1, y -1..1, or one of its nodes other than
// curve control points lies in x 0..1, y (-1, 1]. False for anything else.
bool LiesInStrokeBox(GraphComp& component, const TransformHandle& transform);

// PathComp::ExpandStroke: the path's Flexbone result rebuilt at the final
// quality level, as a new chain of plain copies (the caller deletes it); nil
// without a result.
GraphComp* ExpandStroke(PathComp& path);

namespace seam {

// TEditingView::SaveAnchorShapes of a stroke page: the anchored paths store
// their current node positions into the current anchor. Default: nothing
// (no anchor editing).
using SaveAnchorShapesFn = void (*)(ViewTransform* view, GraphComp* first);
extern SaveAnchorShapesFn SaveAnchorShapes;
void DefaultSaveAnchorShapes(ViewTransform* view, GraphComp* first);

}  // namespace seam
