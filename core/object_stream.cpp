/*
 * Rebuilds objects from tagged references in resource data. The tag selects nil, an earlier object
 * or a new one; a new object is made through the class registry, entered in the current object
 * table if there is one, and then reads its own fields from the same stream.
 */
#include "core/object_stream.h"

#include "core/failure_frames.h"
#include "core/object.h"
#include "core/resource_file.h"
#include "core/rstring.h"

namespace {

enum : std::uint16_t { kNilTag = 0, kBackReferenceTag = 1, kByNameTag = 2, kBySignatureTag = 3 };

// The object's bytes end at the length field's position plus the length; the
// class name must lie inside them, so that skipping always moves forward.
struct RObjectHeader {
    std::uint32_t signature = 0;
    std::int32_t end = 0;
    RString255 name;
};

void ReadObjectHeader(RResourceDataStream& stream, RObjectHeader& header) {
    std::uint32_t length = 0;
    stream.ReadBigEndianLong(header.signature);
    // The length counts from its own field: with that field at offset 6, a length of 20 ends the
    // object at 26. The sum is 64-bit so that a huge length cannot wrap round and pass the size
    // check.
    const std::int64_t lengthAt = stream.Tell();
    stream.ReadBigEndianLong(length);
    const std::int64_t end = lengthAt + length;
    if (end > stream.Size()) RaiseError(kErrGeneral, 0);
    stream.ReadLengthPrefixedString(header.name);
    if (stream.Tell() > end) RaiseError(kErrGeneral, 0);
    header.end = static_cast<std::int32_t>(end);
}

}  // namespace

void ReadStreamObject(RResourceDataStream& stream, RObject*& object) {
    object = nullptr;
    std::uint16_t tag = 0;
    stream.ReadBigEndianShort(tag);
    switch (tag) {
        case kNilTag:
            return;
        case kBackReferenceTag: {
            std::uint32_t index = 0;
            stream.ReadBigEndianLong(index);
            if (gCurrentObjectTable && index <= 0x7FFFFFFF)
                object = gCurrentObjectTable->At(static_cast<std::int32_t>(index));
            return;
        }
        case kByNameTag: {
            RObjectHeader header;
            ReadObjectHeader(stream, header);
            if (header.name.IsEmpty()) {
                stream.Seek(header.end, 0);
                // With a signature the skipped object takes no table index; with 0 it goes on to
                // be added as nil.
                if (header.signature != 0) return;
            } else {
                object = NewObjectOfClass(header.name.CStr());
            }
            break;
        }
        case kBySignatureTag: {
            RObjectHeader header;
            ReadObjectHeader(stream, header);
            object = NewObjectBySignatureOrName(header.signature, header.name.CStr());
            if (!object) {
                stream.Seek(header.end, 0);
                return;
            }
            break;
        }
        default:
            return;
    }
    // Added before its fields are read, so that objects nested in them can refer back to it and it
    // is numbered ahead of them.
    if (gCurrentObjectTable) gCurrentObjectTable->Add(object, false, nullptr);
    if (!object) return;
    RGuarded([&] { object->Read(stream); },
             [&](RFailureFrame& frame) {
                 // The table does not own its objects, so the entry is cleared before the delete;
                 // otherwise a later back-reference would return a dangling pointer.
                 if (gCurrentObjectTable) gCurrentObjectTable->Forget(object);
                 delete object;
                 object = nullptr;
                 RaiseError(frame.error, frame.message);
             });
}

RObject* ReadOwnedStreamObject(RResourceDataStream& stream) {
    const std::int32_t at = stream.Tell();
    std::uint16_t tag = 0;
    stream.ReadBigEndianShort(tag);
    if (tag == kBackReferenceTag) {
        std::uint32_t index = 0;
        // The index is read though unused, to leave the stream just after the reference.
        stream.ReadBigEndianLong(index);
        return nullptr;
    }
    // Goes back to the tag, since ReadStreamObject reads it again.
    stream.Seek(at, 0);
    RObject* object = nullptr;
    ReadStreamObject(stream, object);
    return object;
}
