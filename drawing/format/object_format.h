// The list level of the object text format: section markers, component
// lists with their type dispatch, and the dependency section.
//
// Unlike a list that simply stops, a list that cannot be read to its closing
// "." (unknown type, stream error, truncated data, malformed count) fails the
// read with an error code; the chain read so far is kept in the slot.
#pragma once

#include <cstdint>

#include "drawing/model/named_store.h"  // StringCompareNoCase

class GraphComp;
class RStream;

// "%%", the name and a line feed.
void WriteSectionName(RStream& stream, const char* name);
// Skips lines (up to 256 characters each) until one begins with "%%" and
// copies the rest of it into name (at most capacity characters, terminated;
// name holds capacity + 1 bytes). Empty when the data ends first.
void ReadSectionName(RStream& stream, char* name, std::int32_t capacity);

// "+\n" and the component for each one (pattern classes skipped), then ".\n".
RStream& WriteCompList(RStream& stream, GraphComp* first);
// Reads a whole chain into the slot; every component gets Select(select).
// Errors: -1 unknown type or malformed list, -36 a stream error after a
// component, -39 data ending before the closing "."; whatever a body raised.
RStream& ReadComp(RStream& stream, GraphComp** head, bool select);

// "-", a line per master ("3>5!7."), "-1" and ".".
RStream& WriteDependencies(RStream& stream, GraphComp** head);
// Links dependents to masters. Records naming no component, giving a
// component a second master, making it its own master or closing a cycle of
// masters are skipped.
RStream& ReadDependencies(RStream& stream, GraphComp** head);

// Components in the numbering of the dependency section (pre-order, groups
// before their children; paths of fewer than 3 nodes, which the reader drops,
// have no number); nil past the end.
GraphComp* ComponentByNumber(GraphComp* first, std::int32_t number);

// The editor's busy routine, called every 10 components (default nothing).
namespace seam {
using ShowBusyFn = void (*)(int on);
extern ShowBusyFn ShowBusySlot;
}  // namespace seam

// Calls the busy routine (the list writers and readers do, every 10 items).
void ShowBusy();
