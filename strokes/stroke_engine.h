// The Flexbone engine's driver: StrkDefComp::MapOntoPath (declared with the
// stroke definition, defined in stroke_engine.cpp) cuts the target path into
// sections (per segment, or per dash), builds each section's spine and hands
// it to Saus (relative stroke angle) or SausFixedAngle (absolute).
//
// The engine reaches path bounds through seam::MapOntoPath, which
// InstallStrokeEngine fills; the stroke definitions' unit calls it from
// program start (every stroked path has a definition, so the engine is linked
// wherever strokes exist).
#pragma once

#include <cstdint>

class PathComp;

// The deepest nesting of strokes in strokes that is still mapped.
constexpr std::uint16_t kMaxStrokeDepth = 5;

// Counts calls and sections; paces the busy cursor.
extern std::uint32_t gStrokeCallCount;

// Installs the driver in seam::MapOntoPath; answers true.
bool InstallStrokeEngine();

// The variant value of a path, 0 to 1: a 16-bit hash of its nodes' and its
// stroke handle's coordinates (their bytes as little-endian floats). The
// handle point is computed (and kept in the path's mapping).
double ShapeHash(PathComp& path);
