// RViewRef: a counted weak reference to a view, which code that must not
// keep a view pointer (a cooperative thread that draws into a view, the
// platform layer's hover view) holds instead. The record lives until the view
// is gone and no holder is left, whichever comes last.
//
//     RViewRef* ref = view->GetViewRef();   // made on first request, kept by the view
//     ref->AddRef();                         // a holder
//     ...                                    // the view may die meanwhile: View() turns nil
//     ref->Focus();                          // focuses the view, or drops the focus
//     ref->Release();                        // may free the record
#pragma once

#include <cstdint>

class RView;

class RViewRef {
public:
    explicit RViewRef(RView* view) : view_(view) {}
    RViewRef(const RViewRef&) = delete;
    RViewRef& operator=(const RViewRef&) = delete;

    void AddRef() { ++count_; }
    // Frees the record when the count reaches 0 and the view is gone.
    void Release();
    // The view is gone: frees the record when nobody holds it.
    void ClearView();
    // The live view takes the drawing focus (with its clip); without one the
    // focus is dropped.
    void Focus();

    RView* View() const { return view_; }
    std::int32_t Count() const { return count_; }

private:
    ~RViewRef() = default;
    RView* view_ = nullptr;
    std::int32_t count_ = 0;
};

// Drops the drawing focus, whichever view holds it.
void ClearViewFocus();

// Installs the view services behind core's slots: the view references
// (seam::GetViewRef, ViewRefAddRef, ViewRefRelease, ViewRefFocus) and the
// focus view (seam::FocusView, ClearFocusView). The application calls it when
// it is made and RemoveViewServices, which puts core's defaults back, when it
// is deleted.
void InstallViewServices();
void RemoveViewServices();
