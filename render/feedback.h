// Feedback drawing through the port layer: the frame pen of bounding boxes,
// the shared highlight tools the drawing walk recolours per layer, and single
// curve pieces drawn as polylines for the tools.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"

struct xPen;
struct xBrush;

// The pen bounding boxes are outlined with: the drawing resources' black pen
// (nil before start-up).
xPen* FramePen();

// The tools of the path feedback (nil before start-up). Outline feedback is
// drawn in XOR of pen and screen, where black changes nothing: its pen is
// the white pen, which inverts what it crosses.
xPen* FeedbackPen();
// Control-point circles and the square of the node being dragged: hollow
// (under XOR only their frame shows).
xBrush* HandleBrush();
// The squares of tagged nodes: white, filled (inverted under XOR).
xBrush* TagBrush();
// Direction marks: black, blue on a path with tagged nodes.
xBrush* MarkBrush();
xBrush* TaggedMarkBrush();

// Rebuilds the shared highlight tools (selection pen, dotted control pen,
// selection brush) in a colour; nothing without drawing resources. This is
// what the drawing walk's hook gRebuildHighlightTools calls.
void RebuildHighlightTools(std::uint32_t color);

// One cubic piece (four points in the current object's coordinates) drawn
// as a polyline in the current port: flattened with the remembered spline
// tolerance (a tolerance above 0 replaces it), each point mapped with
// CurrentToDevice. Draws nothing when memory runs out.
void DrawSplineSegment(const FloatPoint* bezier, double tolerance);
// The span between the middle two of four uniform B-spline vertices.
void DrawBSplineSegment(const FloatPoint* vertices, double tolerance);
