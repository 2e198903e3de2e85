/*
 * Checks how ReadStreamObject turns tagged references in a byte stream into objects. Two small
 * classes are registered by name, one of them also by signature; the Put helpers build the
 * big-endian input, and an RResourceDataStream over those bytes feeds the reader. The fixture
 * installs an object table through gCurrentObjectTable, which numbers the objects so that later
 * references can point back at them. The test of damaged input swaps in a table of its own for
 * each case and also checks that a failed object leaves no block behind.
 */
#include "core/object_stream.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_manager.h"
#include "core/object.h"
#include "core/resource_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a u16 value and, when it is 0xFFFF, fails the way a damaged object does.
class StreamBox : public RObject {
public:
    void Read(RStream& stream) override {
        RObject::Read(stream);
        // The cast is unchecked, so these classes can be read only from an RResourceDataStream,
        // which is what the tests here pass. The value is stored before the check, so the object
        // already exists and is filled when the error is raised.
        static_cast<RResourceDataStream&>(stream).ReadBigEndianShort(value);
        if (value == 0xFFFF) RaiseError(kErrIO, 0);
    }
    std::uint16_t value = 0;
};
class StreamCircle : public StreamBox {};

KESTRIN_REGISTER_CLASS(StreamBox, "StreamBox");
KESTRIN_REGISTER_CLASS(StreamCircle, "StreamCircle");
KESTRIN_REGISTER_SIGNATURE("StreamCircle", FourCharCode("scir"));

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v >> 16);
    // Put16 keeps just the low 16 bits, so v needs no mask: 0x12345678 is written as 12 34, then
    // 56 78.
    Put16(b, v);
}

// A tag 2 or 3 reference: signature, length (from the length field to the
// end of the object's data), the class name and the object's bytes.
void PutObject(Bytes& b, std::uint16_t tag, std::uint32_t signature, const std::string& name, const Bytes& data,
               std::int64_t lengthAdjust = 0) {
    Put16(b, tag);
    Put32(b, signature);
    // For "StreamBox" with two data bytes this is 4 + 1 + 9 + 2 = 16. lengthAdjust changes the
    // field but not the bytes, which gives the damaged cases a length that does not match.
    Put32(b, static_cast<std::uint32_t>(4 + 1 + name.size() + data.size() + lengthAdjust));
    b.push_back(static_cast<std::uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    b.insert(b.end(), data.begin(), data.end());
}

class ObjectStream : public testing::Test {
protected:
    void SetUp() override { gCurrentObjectTable = &table_; }
    void TearDown() override {
        gCurrentObjectTable = nullptr;
        // Objects that were read belong to the test and not to the table, so they are deleted
        // here. Indexes start at 1, and deleting a nil entry does nothing.
        for (std::int32_t i = 1; i <= table_.Count(); ++i) delete table_.At(i);
    }
    RObjectTable table_;
};

TEST_F(ObjectStream, ReadsByNameBySignatureAndBackReference) {
    Bytes b;
    PutObject(b, 2, 0, "streambox", {0x12, 0x34});
    PutObject(b, 3, FourCharCode("scir"), "", {0, 7});
    // Tag 1 carries a table index counted from 1, so 2 means the circle. The tag 0 after it is a
    // nil reference with no further bytes.
    Put16(b, 1);
    Put32(b, 2);
    Put16(b, 0);
    Put16(b, 9);  // an unknown tag reads nothing more
    RResourceDataStream stream(b.data(), static_cast<std::int32_t>(b.size()));
    RObject* objects[5] = {};
    for (RObject*& object : objects) ReadStreamObject(stream, object);
    auto* box = dynamic_cast<StreamBox*>(objects[0]);
    auto* circle = dynamic_cast<StreamCircle*>(objects[1]);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(box->value, 0x1234);
    EXPECT_EQ(circle->value, 7);
    EXPECT_EQ(objects[2], circle);
    EXPECT_EQ(objects[3], nullptr);
    EXPECT_EQ(objects[4], nullptr);
    EXPECT_EQ(stream.Remaining(), 0);
    EXPECT_EQ(table_.Count(), 2);
}

// An empty name skips the object's bytes; with signature 0 it still takes a
// table index, so later back-references count it.
TEST_F(ObjectStream, AnEmptyNameSkipsTheObject) {
    Bytes b;
    PutObject(b, 2, 0, "", {1, 2, 3});
    PutObject(b, 2, FourCharCode("xxxx"), "", {4, 5});
    PutObject(b, 2, 0, "StreamBox", {0, 9});
    Put16(b, 1);
    Put32(b, 2);
    Put16(b, 1);
    Put32(b, 1);
    RResourceDataStream stream(b.data(), static_cast<std::int32_t>(b.size()));
    RObject* objects[5] = {};
    for (RObject*& object : objects) ReadStreamObject(stream, object);
    EXPECT_EQ(objects[0], nullptr);
    EXPECT_EQ(objects[1], nullptr);
    ASSERT_NE(objects[2], nullptr);
    EXPECT_EQ(static_cast<StreamBox*>(objects[2])->value, 9);
    EXPECT_EQ(objects[3], objects[2]);
    EXPECT_EQ(objects[4], nullptr);
    // The two entries are the nil at index 1 and the box at index 2; the object with signature
    // xxxx added none.
    EXPECT_EQ(table_.Count(), 2);
    EXPECT_EQ(stream.Remaining(), 0);
}

TEST_F(ObjectStream, WithoutATableBackReferencesAreNil) {
    gCurrentObjectTable = nullptr;
    Bytes b;
    PutObject(b, 2, 0, "StreamBox", {0, 1});
    Put16(b, 1);
    Put32(b, 1);
    RResourceDataStream stream(b.data(), static_cast<std::int32_t>(b.size()));
    RObject* first = nullptr;
    RObject* second = nullptr;
    ReadStreamObject(stream, first);
    ReadStreamObject(stream, second);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    // The fixture's table never saw this object, so TearDown would not delete it.
    delete first;
}

// Every field is bounded by the resource's size, and the length must cover
// the class name (so a skip always moves forward).
TEST_F(ObjectStream, DamagedReferencesFail) {
    // In the hand-written name case the length 5 covers the length field and the name's size byte,
    // but that byte claims 9 characters and one is left.
    const struct {
        const char* what;
        Bytes bytes;
        std::int16_t error;
    } cases[] = {
        {"a cut tag", {0}, kErrGeneral},
        {"a cut index", {0, 1, 0, 0}, kErrGeneral},
        {"a cut header", {0, 2, 0, 0, 0, 0, 0, 0}, kErrGeneral},
        {"a length past the end", [] { Bytes b; PutObject(b, 2, 0, "", {1}, 100); return b; }(), kErrGeneral},
        {"a length short of the name", [] { Bytes b; PutObject(b, 2, 0, "StreamBox", {}, -3); return b; }(), kErrGeneral},
        {"a name past the end", {0, 2, 0, 0, 0, 0, 0, 0, 0, 5, 9, 'a'}, kErrGeneral},
        {"fields past the end", [] { Bytes b; PutObject(b, 2, 0, "StreamBox", {1}); return b; }(), kErrGeneral},
        {"an unknown class", [] { Bytes b; PutObject(b, 2, 0, "NoSuchClass", {}); return b; }(), kErrUnknownClass},
        {"an unknown signature", [] { Bytes b; PutObject(b, 3, FourCharCode("none"), "", {}); return b; }(), kErrUnknownSignature},
        {"a failing Read", [] { Bytes b; PutObject(b, 2, 0, "StreamBox", {0xFF, 0xFF}); return b; }(), kErrIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RObjectTable table;
        table.Add(nullptr, false, nullptr);  // the table's storage exists before the count is taken
        gCurrentObjectTable = &table;
        const RMemStatistics before = MemGetStatistics();
        RResourceDataStream stream(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        RObject* object = reinterpret_cast<RObject*>(&stream);  // must be cleared
        EXPECT_EQ(RTryCatch([&] { ReadStreamObject(stream, object); }), c.error);
        EXPECT_EQ(object, nullptr);
        for (std::int32_t i = 1; i <= table.Count(); ++i) EXPECT_EQ(table.At(i), nullptr);
        const RMemStatistics after = MemGetStatistics();
        EXPECT_EQ(after.smallBlocksInUse, before.smallBlocksInUse);  // a failed object is deleted
        // The local table ends with this pass, so the global goes back to the fixture's table
        // first. The checks above are EXPECTs, which do not return early and so cannot skip this
        // step.
        gCurrentObjectTable = &table_;
    }
}

}  // namespace
