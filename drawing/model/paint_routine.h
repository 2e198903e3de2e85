// PaintRoutine: a procedural paint (fill kind 20, GraphAttr::SetFillProc).
// A lens fill keeps one; the editing view's drawing pass applies it to a
// copy of every object the lens covers (render/view_drawing.h holds the
// lens routines).
#pragma once

class GraphComp;

struct PaintRoutine {
    // Changes the object (a copy made for drawing) as the lens shows it.
    void (*apply)(GraphComp& lens, GraphComp& object) = nullptr;
};
