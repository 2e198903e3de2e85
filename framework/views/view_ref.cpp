/*
 * Ends the life of view references and supplies the functions that core calls through its seam
 * slots. Release and ClearView each test both the count and the view, so either order of events
 * deletes the record exactly once. The slot functions wrap the members with nil handling.
 */
#include "framework/views/view_ref.h"

#include "core/seams.h"
#include "framework/views/view.h"

void RViewRef::Release() {
    // An unmatched Release leaves the count at 0 instead of making it negative.
    if (count_ > 0) --count_;
    // Nothing may touch a member after this, as the record may be gone.
    if (count_ == 0 && !view_) delete this;
}

void RViewRef::ClearView() {
    view_ = nullptr;
    if (count_ == 0) delete this;
}

void RViewRef::Focus() {
    if (view_) view_->Focus(true);
    else ClearViewFocus();
}

void ClearViewFocus() {
    if (gFocusedView) gFocusedView->ReleaseFocus();
}

namespace {

RViewRef* ViewRefOf(RView* view) { return view ? view->GetViewRef() : nullptr; }
void AddRefOf(RViewRef* ref) {
    if (ref) ref->AddRef();
}
void ReleaseOf(RViewRef* ref) {
    if (ref) ref->Release();
}
void FocusOf(RViewRef* ref) {
    if (ref) ref->Focus();
    else ClearViewFocus();
}
RView* FocusedView() { return gFocusedView; }

}  // namespace

void InstallViewServices() {
    seam::GetViewRef = ViewRefOf;
    seam::ViewRefAddRef = AddRefOf;
    seam::ViewRefRelease = ReleaseOf;
    seam::ViewRefFocus = FocusOf;
    seam::FocusView = FocusedView;
    seam::ClearFocusView = ClearViewFocus;
}

void RemoveViewServices() {
    seam::GetViewRef = seam::DefaultGetViewRef;
    seam::ViewRefAddRef = seam::DefaultViewRefOperation;
    seam::ViewRefRelease = seam::DefaultViewRefOperation;
    seam::ViewRefFocus = seam::DefaultViewRefOperation;
    seam::FocusView = seam::DefaultFocusView;
    seam::ClearFocusView = seam::DefaultClearFocusView;
}
