/*
 * Repositions each view after its superview changes size. The base call comes first in every
 * override, so Size() and Location() already include what the size determiners did. Two views are
 * placed from the new frame alone; the other three shift by new extent minus old.
 */
#include "framework/controls/placement_views.h"

KESTRIN_REGISTER_CLASS(TBotLeftView, "TBotLeftView");
KESTRIN_REGISTER_CLASS(TRelBotLeftView, "TRelBotLeftView");
KESTRIN_REGISTER_CLASS(TRelTopRightView, "TRelTopRightView");
KESTRIN_REGISTER_CLASS(TRightView, "TRightView");
KESTRIN_REGISTER_CLASS(TRelRightView, "TRelRightView");

namespace {

std::int32_t Height(const RRect& frame) { return frame.Span(0); }
std::int32_t Width(const RRect& frame) { return frame.Span(1); }

}  // namespace

void TBotLeftView::SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) {
    RView::SuperviewResized(oldFrame, newFrame, redraw);
    // A superview 200 high and a view 30 high give top 170, bottom 200, left 0.
    const std::int32_t bottom = Height(newFrame);
    MoveResize({bottom - Size().v, 0, bottom, Size().h}, redraw);
}

void TRelBotLeftView::SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) {
    RView::SuperviewResized(oldFrame, newFrame, redraw);
    // Growing from 200 to 260 high lowers the view by 60; shrinking raises it.
    MoveToPoint({Location().v + Height(newFrame) - Height(oldFrame), Location().h}, redraw);
}

void TRelTopRightView::SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) {
    RView::SuperviewResized(oldFrame, newFrame, redraw);
    MoveToPoint({Location().v, Location().h + Width(newFrame) - Width(oldFrame)}, redraw);
}

void TRightView::SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) {
    RView::SuperviewResized(oldFrame, newFrame, redraw);
    // In a width of 300, a view 80 wide starts at 220.
    MoveToPoint({Location().v, Width(newFrame) - Size().h}, redraw);
}

void TRelRightView::SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) {
    RView::SuperviewResized(oldFrame, newFrame, redraw);
    MoveToPoint({Location().v, Location().h + Width(newFrame) - Width(oldFrame)}, redraw);
}
