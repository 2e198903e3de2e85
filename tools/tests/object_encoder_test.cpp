/*
 * Compiles small class and resource sources and compares the bytes of the resulting object entries
 * with lists written out by hand. Two table-driven tests go through the Entry helper, which runs a
 * fresh compiler on a class source and a single resource, so no class carries over from one row to
 * the next. One table holds values that compile, the other holds mistakes and a part of the
 * message expected for them. The last test drives the compiler directly, because it needs the
 * standard templates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/resource_compiler.h"

namespace object_encoder_tests {

using Bytes = std::vector<std::uint8_t>;

// The object entry a value makes, with the classes given (and no standard templates).
Bytes Entry(const std::string& classes, const std::string& value) {
    rescomp::RResourceCompiler compiler;
    // The type has the object entry as its single field, so the data of the resource is the bytes
    // of that entry with nothing around them.
    compiler.AddSource("type 'OBJS' { encoded object entry }\n" + classes, "classes.rdef");
    compiler.AddSource("resource 'OBJS' 1 { entry = " + value + " }", "source.rdef");
    std::vector<rescomp::RResourceEntry> entries = compiler.Compile();
    return entries.empty() ? Bytes() : entries[0].data;
}

// The word derived marks where the fields of a derived class are inserted. RMiddle therefore
// writes a, b, last, and RLeaf writes a, b, c, the kids with their count byte, then last.
const char* const kClasses = R"(
    class RBase { u16 a = 1  derived  u8 last = 9 }
    class RMiddle : RBase signature 'midl' { u8 b = 2 }
    class RLeaf : RMiddle { u8 c = 3  list kids count u8 { encoded object kid } = [] }
)";

TEST(ObjectEncoder, EntriesOfEveryForm) {
    struct Case {
        const char* what;
        const char* value;
        Bytes bytes;
    };
    // An entry starts with a word for its form: 0 nil, 1 back-reference, 2 class by name, 3 class
    // by signature. Forms 2 and 3 go on with a four-byte signature, a four-byte length, the name
    // behind its length byte, and the fields. The length counts its own four bytes: for RBase, 4 +
    // 6 for the name + 3 for the fields = 13.
    const Case cases[] = {
        {"nil", "nil", {0, 0}},
        {"a back-reference", "ref(2)", {0, 1, 0, 0, 0, 2}},
        {"a class by name, its fields at their defaults", "RBase",
         {0, 2, 0, 0, 0, 0, 0, 0, 0, 13, 5, 'R', 'B', 'a', 's', 'e', 0, 1, 9}},
        {"a derived class's fields go in at the base's mark; its signature is written", "RMiddle { b = 7 }",
         {0, 2, 'm', 'i', 'd', 'l', 0, 0, 0, 16, 7, 'R', 'M', 'i', 'd', 'd', 'l', 'e', 0, 1, 7, 9}},
        {"by signature: an empty name", "signature('midl', { a = 0x102 })",
         {0, 3, 'm', 'i', 'd', 'l', 0, 0, 0, 9, 0, 1, 2, 2, 9}},
        {"nested entries", "RLeaf { kids = [nil, RBase] }",
         {0, 2, 0, 0, 0, 0, 0, 0, 0, 37, 5, 'R', 'L', 'e', 'a', 'f', 0, 1, 2, 3, 2, 0, 0,
          0, 2, 0, 0, 0, 0, 0, 0, 0, 13, 5, 'R', 'B', 'a', 's', 'e', 0, 1, 9, 9}},
    };
    for (const Case& c : cases) EXPECT_EQ(Entry(kClasses, c.value), c.bytes) << c.what;
}

TEST(ObjectEncoder, MistakesNameWhatIsWrong) {
    struct Case {
        const char* classes;
        const char* value;
        const char* message;
    };
    // Rows with the value nil use no class at all, so their errors must come from the class
    // declarations themselves.
    const Case cases[] = {
        {kClasses, "RNobody", "no class template named 'RNobody'"},
        {kClasses, "signature('none')", "no class template declares this signature"},
        {kClasses, "ref", "expected ref(index) for a back-reference"},
        {kClasses, "5", "expected an object entry"},
        {"class RA : RB {}  class RB : RA {}", "RA", "is its own base"},
        {"class RA : RMissing {}", "nil", "names no known base class 'RMissing'"},
        {"class RA { u8 x = 1 }  class RB : RA { u8 x = 2 }", "nil", "repeats the field 'x' of its base"},
        {"class RA {}  class RA {}", "nil", "a second class 'RA'"},
        {"class ref {}", "nil", "'ref' is a word of object entries"},
        {kClasses, "RBase { a = 70000 }", "does not fit"},
    };
    for (const Case& c : cases) {
        try {
            // The bytes are dropped because the call is expected to throw; the next line runs only
            // if it does not.
            Entry(c.classes, c.value);
            ADD_FAILURE() << "no error for " << c.value;
        } catch (const rescomp::RSourceError& error) {
            // A search for a part of the message leaves the compiler free to put other text, such
            // as a position, around it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// A plain view against the standard classes: the fields in the order the view reads them.
TEST(ObjectEncoder, TheViewTemplatesLayOutAViewAsItIsRead) {
    rescomp::RResourceCompiler compiler;
    compiler.AddStandardTemplates();
    compiler.AddSource("resource 'View' 1 { root = RView { identifier = 'abcd'  size = (2, 3)  user_long = 5 } }",
                       "view.rdef");
    const Bytes data = compiler.Compile().at(0).data;
    // The length 67 is 4 for itself, 6 for the name and 57 for the fields. A field added to or
    // removed from the view templates changes this number as well as the bytes below.
    const Bytes expected = {
        0, 0,                                            // the word that is not read
        0, 2, 0, 0, 0, 0, 0, 0, 0, 67, 5, 'R', 'V', 'i', 'e', 'w',
        'a', 'b', 'c', 'd', 1, 0, 0, 0x7F, 0xFF, 0, 0,  // identifier, enabled, idle frequency, no behaviors
        0, 0,                                            // the word of the view part
        0, 0, 0, 0, 0, 0, 0, 0,                          // location
        0, 0, 0, 2, 0, 0, 0, 3,                          // size
        4, 4, 1, 0, 1, 1,                                // determiners, shown, target, mouse flags
        0, 0, 1, 1,                                      // cursor none, the secondary flags
        0xFF, 0xFF, 0, 1,                                // no help id, no context menu
        0, 0, 0, 0,                                      // no drawing environment, no drawers
        0, 0, 0, 5, ' ', ' ', ' ', ' ',                  // user long, the dropped code
        0, 0};                                           // no subviews
    EXPECT_EQ(data, expected);
}

}  // namespace object_encoder_tests
