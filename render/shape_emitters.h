// The shape emitters: a rectangle, rounded rectangle, oval or arc given by
// its bounding corners p1 (normally the lower) and p2 (the upper), as one
// subpath of lines and cubics on any drawing sink. Every point passes
// through the transform before it reaches the sink; the style goes with the
// MoveTo. Importers feed foreign shapes through them and the radial gradient
// expansion draws its discs with EmitSinkOval.
//
// Midpoints are (a + b) / 2 on the 16.16 values, rounded towards minus
// infinity; the quarter arcs use the handle ratio kQuarterArcRatio. No
// intermediate wraps: coordinates anywhere in the 16.16 range give points
// between them. A mapped point that leaves the range raises 32000
// (TTransform::Map).
#pragma once

#include <cstdint>

#include "render/drawing_sink.h"

// 4 (√2 − 1) / 3 = 0.5522847498 rounded to 16.16.
inline constexpr RFixed kQuarterArcRatio{36195};

// MoveTo (x1, y1), LineTo (x1, y2), (x2, y2), (x2, y1), (x1, y1), EndPath; a
// corner that lies on the wrong side (y2 < y1, x2 < x1) is taken at the
// middle for the points that would cross it.
void EmitSinkRect(TDrawingSink& sink, RFixedPoint p1, RFixedPoint p2, const TPaintStyle& style,
                  const TTransform& transform);
// The rectangle with quarter-arc corners of radii (rx, ry); a radius that
// passes the middle of the rectangle is cut there.
void EmitSinkRoundRect(TDrawingSink& sink, RFixedPoint p1, RFixedPoint p2, RFixedPoint radius,
                       const TPaintStyle& style, const TTransform& transform);
// MoveTo (x1, ym), four quarter arcs through (xm, y2), (x2, ym), (xm, y1)
// back to (x1, ym), EndPath.
void EmitSinkOval(TDrawingSink& sink, RFixedPoint p1, RFixedPoint p2, const TPaintStyle& style,
                  const TTransform& transform);
// The arc of the ellipse in the box from the start angle (radians, 0 at
// (x2, cy), π/2 at (cx, y2)) sweeping counter to the clock by sweep, one
// cubic per quadrant crossed, closed by its chord, or through the centre
// with pie. The start is taken modulo 2π; a sweep above 2π loses whole
// turns, and a sweep of 0 or less emits nothing.
void EmitSinkArc(TDrawingSink& sink, RFixedPoint p1, RFixedPoint p2, RFixed start, RFixed sweep, bool pie,
                 const TPaintStyle& style, const TTransform& transform);
// One CurveTo of the quarter arc from a to b: verticalFirst makes the
// tangent vertical at a and horizontal at b. Answers 1 (nothing emitted)
// when a equals b, else 0.
int EmitSinkQuarterArc(TDrawingSink& sink, RFixedPoint from, RFixedPoint to, bool verticalFirst,
                       const TTransform& transform);
// The part of the quarter arc a → b (covering the angles 0 to π/2) from the
// angle start sweeping by sweep, as a cubic: out start, controls and end.
// Nothing is written when a equals b.
void SplitQuarterArc(RFixedPoint from, RFixedPoint to, RFixed start, RFixed sweep, bool verticalFirst,
                     RFixedPoint& outStart, RFixedPoint& outControl1, RFixedPoint& outControl2, RFixedPoint& outEnd);
