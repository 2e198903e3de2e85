// Views that keep their place at an edge or corner of their superview when
// it is resized. Each first lets the view's own SuperviewResized apply its
// size determiners, then moves itself (keeping its size, with the redraw it
// was given):
//   TBotLeftView      to the bottom-left corner;
//   TRelBotLeftView   down by the superview's change in height (its distance
//                     from the bottom edge stays);
//   TRelTopRightView  right by the change in width (its distance from the
//                     right edge stays); TRelRightView does the same;
//   TRightView        so that its right edge sits on the superview's.
// None reads fields of its own from a View resource.
#pragma once

#include "framework/views/view.h"

class TBotLeftView : public RView {
public:
    void SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) override;
};

class TRelBotLeftView : public RView {
public:
    void SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) override;
};

class TRelTopRightView : public RView {
public:
    void SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) override;
};

class TRightView : public RView {
public:
    void SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) override;
};

class TRelRightView : public RView {
public:
    void SuperviewResized(const RRect& oldFrame, const RRect& newFrame, bool redraw) override;
};
