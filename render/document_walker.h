// WalkDocument: drives a drawing sink over a whole document. Exports,
// printing, the clipboard and metafile output all reduce to walking the
// document into the right sink.
//
// What the sink receives: BeginDocument with the union of the top-level
// bounds; every gradient definition and then every pattern definition the
// document uses, once, before the first item (a pattern's tile box and its
// art's items between BeginPattern and EndPattern); then the items in list order: layers as layer brackets, groups
// as plain object brackets, group effects as clipping groups (the last child,
// the clip, first), texts as object brackets of their glyph paths, single
// paths as subpaths (inside a kObjectTransformed bracket only when the path
// is moved), compound paths as a kObjectCompoundPath bracket carrying the
// style, and the result of a Flexbone stroke as a bracket after its path,
// mapped at the final quality (gExactMapping is set for the walk of the art
// and put back on every way out). A stroked path whose fill the sink cannot
// draw is walked twice: the fill without the stroke, then the stroke alone.
// EndDocument closes the drawing.
//
// Gradient definitions: each anonymous gradient (and one whose name does not
// fit a record's 31 bytes) is emitted under a name of its own ("noname 1",
// "noname 2", …, skipping the document's names), so every object keeps its
// own stops. A gradient of fewer than two stops, which path drawing does not
// draw either, is walked as no fill. Patterns likewise: an unnamed one (or
// one whose name does not fit) is defined as "pattern 1", "pattern 2", …;
// a pattern used inside another's art is defined before it (the art's
// gradients before both), and a pattern that fills paths of its own art is
// no fill there. Pattern-filled paths carry the pattern's name and tile box.
//
// Progress: with a callback, a counting pass first walks every top-level
// item without drawing (only Supports is asked) and counts the reports; the
// walk then reports (done, total, data) after every finished item and once
// after EndDocument, which therefore arrives with done = total − 1.
//
// Failures: anything the walker cannot translate (a rectangle, image, clone
// or definition component, a fill or stroke kind it has no form for, a join
// or cap code 3, node kinds 10 to 15, a broken B-spline run) counts an error
// and raises -1 — already in the counting pass. The sink is then left with
// open brackets and its owner deletes it. Coordinates beyond ±32,767 are
// clipped, never reported.
#pragma once

#include <cstdint>

#include "render/drawing_sink.h"

class GraphComp;
struct PaintColor;
struct ColorAdjustment;

// Answers what WalkDocument answers when it was the last call.
using WalkProgressCallback = std::int32_t (*)(std::uint32_t done, std::uint32_t total, void* data);

// Walks the chain from `first` (the document's top-level list) into the
// sink. Answers the last callback's answer, or 0 without a callback.
std::int32_t WalkDocument(GraphComp* first, TDrawingSink& sink, WalkProgressCallback callback, void* data);

// The colour remapped by the adjustment (when given): an RGB result in model
// RGB, anything else (none included) in model CMYK, each byte × 257 as 16-bit
// components.
TColor ColorToTColor(const PaintColor& color, const ColorAdjustment* adjustment);
