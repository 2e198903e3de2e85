// Object streams: references to objects inside resource data (view
// resources), each followed by the fields the object reads itself.
//
// A reference starts with a big-endian u16 tag:
//   0  nil
//   1  u32 index: a back-reference to entry `index` of gCurrentObjectTable
//   2  u32 signature, u32 length, class name (length byte and bytes): a new
//      object of that class; an empty name skips the object's bytes (the
//      length counts from the start of the length field to the end of the
//      object's data) and reads as a nil reference when the signature is 0
//   3  u32 signature, u32 length, class name (may be empty): a new object by
//      name, else by signature
// Any other tag reads nothing more. A new object (and the nil of tag 2) is
// added to gCurrentObjectTable when one is set, then reads its own fields
// with Read(stream).
//
// Errors: -1 when a field runs past the end of the resource or the length
// does not cover the class name; -30011, -30012, -5 from the registry; a
// failure of the object's Read deletes the object (its table entry becomes
// nil) and is raised again.
#pragma once

class RObject;
class RResourceDataStream;

void ReadStreamObject(RResourceDataStream& stream, RObject*& object);
// Reads an entry whose object the caller will own: a back-reference, which
// would hand out an object that another owner holds, reads as nil.
RObject* ReadOwnedStreamObject(RResourceDataStream& stream);
