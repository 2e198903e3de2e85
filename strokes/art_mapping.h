// The art mappings of the Flexbone engine: a stroke definition's example art
// (x from 0 to 1 along the stroke, y from -1 to 1 across it) laid onto one
// spine section. Saus turns the art with the path (relative stroke angle);
// SausFixedAngle keeps the art's cross direction on a fixed pen vector
// (absolute angle). Both append new result paths to a chain.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "strokes/spine.h"

class GraphComp;
class PathComp;
class StrkDefComp;
struct PaintList;

// The result chain of one driver call: linked through next and prev. The
// chain owns its paths until it is handed to the caller.
struct ResultChain {
    GraphComp* head = nullptr;
    GraphComp* last = nullptr;

    void Append(GraphComp* path);
    // Deletes every path of the chain.
    void DeleteAll();
};

// Bits of the mode word.
namespace mapmode {
constexpr std::uint32_t kClampAnchors = 1;
constexpr std::uint32_t kWidthSamples = 2;
constexpr std::uint32_t kOutputQuality = 4;
}  // namespace mapmode

// Program-wide state of the engine, rewritten by every driver call.
constexpr int kStrokeWidthSampleCount = 256;
extern float gStrokeWidthSamples[kStrokeWidthSampleCount];

// One spine section with everything the mappings take from the driver.
struct MapSection {
    const SpineRecord* records = nullptr;
    std::int32_t count = 0;
    // The spine's length (record 0's along).
    double length = 0.0;
    const StrkDefComp* definition = nullptr;
    GraphComp* art = nullptr;
    // Bits 3-4 of the target's attribute flags: 0, 8 or 16 (round).
    std::uint16_t joinStyle = 0;
    // Saus: the half-width across the path (h' cos); fixed angle: h'.
    double w = 0.0;
    // Saus: sine of the angle over the section's aspect.
    double tilt = 0.0;
    double twist = 0.0;
    double p = 0.0;
    double q = 1.0;
    // |h'| A and |h'| A / L.
    double artScale = 0.0;
    double relativeScale = 0.0;
    // Fixed angle: the pen vector (-h' sin, h' cos).
    FloatPoint pen;
    std::uint32_t mode = 0;
    std::uint16_t depth = 0;
    // Index mode (see FindArtPart): counts instead of making results.
    std::int32_t* index = nullptr;
    GraphComp** part = nullptr;
    // The target's per-part paints, or nil.
    const PaintList* partPaints = nullptr;
};

// The width at s (0..1) from gStrokeWidthSamples, linearly interpolated.
double StrokeWidthAt(double s);
// cos(twist * s turns) from the sine table; 1 when the twist counts as zero.
double TwistFactor(double twist, double s);

// The nodes of a circular arc leaving a towards t and ending at e: types 2,
// 3, 4 per arc segment (one, or two beyond 45 degrees) and the end point; the
// line a, e when the points coincide or the arc would be flatter than a
// radius of 300 chords.
std::vector<PathPoint> JoinArc(FloatPoint a, FloatPoint t, FloatPoint e);

// Answers the number of result paths made (or counted in index mode).
std::int32_t Saus(ResultChain& chain, const MapSection& section);
std::int32_t SausFixedAngle(ResultChain& chain, const MapSection& section);
