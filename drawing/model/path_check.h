// The one checker of the invariants of a stored path. Tests call it after
// every constructor and operation; debug code may call it on the way.
#pragma once

#include <string>

class PathComp;

// Empty when the path keeps every invariant, else what is wrong first:
// counts that add up to the node count (no count array for one segment),
// capacity, every segment closed by one type-9 node on its first node, type 1
// only as the last real node, a valid type sequence read cyclically, one
// anchor list per node when there are any, the tag count.
std::string CheckPathInvariants(const PathComp& path);
