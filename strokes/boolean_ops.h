// The boolean commands of the editing view over the selected paths: Unite,
// Intersect, "Front minus Back", "Back minus Front", and cleaning one path.
#pragma once

class ViewTransform;

// The undo action names of operations 0-3 (Unite, Front minus Back, Back
// minus Front, Intersect) are 66 + the operation.
constexpr int kCombineUndoActionBase = 66;

// TEditingView::CombinePaths (operation 0-4 of clipop::). The selected paths
// of the view's document (groups entered, hidden and locked layers skipped)
// are copied in Bezier form, each cleaned, and folded through the clipper in
// document order; selected objects that are not paths are deselected. The
// result is computed before anything changes: only when it is inserted are
// the sources deleted (with the option RemoveSourcePaths). A combination
// without result reports "No output." and leaves the document as it was;
// operation 4 with several paths changes nothing.
void CombinePaths(ViewTransform* view, int operation);
