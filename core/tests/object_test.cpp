/*
 * Tests the class registry, which makes objects from class names or four-character signatures,
 * then the object table and the dependency calls of RObject. The test classes enter the global
 * registry through static initialisers, and the tests look them up by name, signature or hash
 * bucket. Raised errors are caught with RTryCatch and compared as codes. The dependency test
 * installs a recording manager in a global and takes it out again before the recorder goes away.
 */
#include "core/object.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/four_char_code.h"

namespace {

struct TestWidget : RObject {};
struct TestWidgetAgain : RObject {};  // registered under the same name in other case
struct TestGadget : RObject {};

// A record whose factory fails to make its object.
class NilFactory final : public RClassInfo {
public:
    NilFactory() : RClassInfo("TestNilFactory") { RegisterClassInfo(this); }
    RObject* NewObject() const override { return nullptr; }
};

}  // namespace

// The order matters: static initialisers in one source file run from top to bottom, and the lookup
// tests expect TestWidget, registered first, to win over TestWidgetAgain under the shared name.
KESTRIN_REGISTER_CLASS(TestWidget, "TestWidget");
KESTRIN_REGISTER_CLASS(TestWidgetAgain, "TESTWIDGET");
KESTRIN_REGISTER_CLASS(TestGadget, "TestGadget");
KESTRIN_REGISTER_SIGNATURE("TestGadget", FourCharCode("tgdg"));
static NilFactory gNilFactory;

namespace {

template <class T>
bool MadeAs(RObject* object) {
    // Takes ownership, so the object is freed whatever its class turns out to be; nil gives false.
    std::unique_ptr<RObject> owned(object);
    return dynamic_cast<T*>(owned.get()) != nullptr;
}

TEST(ClassRegistry, HashOfClassNames) {
    EXPECT_EQ(HashClassName(""), 0);
    EXPECT_EQ(HashClassName("A"), 65);
    // A plain sum of the two bytes would give 65 + 66 = 131, so the hash is more than a sum.
    EXPECT_EQ(HashClassName("AB"), 197);
    EXPECT_EQ(HashClassName("\xC0"), 255);  // bytes are sign-extended
    EXPECT_EQ(HashClassName("RSCROLLERVIEW"), 35);
    EXPECT_EQ(HashClassName("TESTWIDGET"), 50);
}

TEST(ClassRegistry, StaticInitialisersRegisterUpperCasedNames) {
    ASSERT_NE(gClassRegistry, nullptr);
    const RPtrList& bucket = gClassRegistry[HashClassName("TESTWIDGET")];
    std::vector<std::string> names;
    for (std::int32_t i = 1; i <= bucket.Count(); ++i)
        names.push_back(static_cast<RClassInfo*>(bucket.At(i))->Name().CStr());
    // A bucket may hold other names with the same hash, so the matches are counted and the
    // bucket's size is not checked.
    EXPECT_EQ(std::count(names.begin(), names.end(), "TESTWIDGET"), 2);
}

TEST(ClassRegistry, CreatesByNameInAnyCaseFirstRegisteredFirst) {
    EXPECT_TRUE(MadeAs<TestWidget>(NewObjectByClassName("testwidget")));
    EXPECT_TRUE(MadeAs<TestWidget>(NewObjectOfClass("TestWidget")));
    EXPECT_TRUE(MadeAs<TestGadget>(NewObjectByClassName("TESTgadget")));
    // An unknown name gives nil here, whereas NewObjectOfClass raises kErrUnknownClass for it.
    EXPECT_EQ(NewObjectByClassName("TestNothing"), nullptr);
    EXPECT_EQ(NewObjectByClassName("a class name far longer than thirty-one bytes"), nullptr);
}

TEST(ClassRegistry, CreationErrors) {
    EXPECT_EQ(RTryCatch([] { NewObjectOfClass("TestNothing"); }), kErrUnknownClass);
    EXPECT_STREQ(gFailedClassName.CStr(), "TestNothing");
    const std::string longName(80, 'x');
    EXPECT_EQ(RTryCatch([&] { NewObjectOfClass(longName.c_str()); }), kErrUnknownClass);
    EXPECT_EQ(std::string(gFailedClassName.CStr()), longName.substr(0, 63));

    // The record is found but its factory returns nil, which has an error code of its own and is
    // not reported as an unknown class.
    EXPECT_EQ(RTryCatch([] { NewObjectByClassName("TestNilFactory"); }), kErrNilPointer);
    EXPECT_EQ(RTryCatch([] { NewObjectBySignature(FourCharCode("none")); }), kErrUnknownSignature);
    EXPECT_EQ(RTryCatch([] { RegisterClassSignature("", FourCharCode("empt")); }), kErrEmptyClassName);
}

TEST(ClassRegistry, CreatesBySignature) {
    EXPECT_TRUE(MadeAs<TestGadget>(NewObjectBySignature(FourCharCode("tgdg"))));
    EXPECT_TRUE(MadeAs<TestGadget>(NewObjectBySignatureOrName(FourCharCode("tgdg"), "")));
    // A name, when given, wins over the signature: tgdg stands for TestGadget, yet a TestWidget is
    // made.
    EXPECT_TRUE(MadeAs<TestWidget>(NewObjectBySignatureOrName(FourCharCode("tgdg"), "testWidget")));

    // A signature registered again keeps one entry, with the new name.
    RegisterClassSignature("TestWidget", FourCharCode("twic"));
    RegisterClassSignature("TestGadget", FourCharCode("twic"));
    RString31 name("unchanged");
    LookupClassSignature(FourCharCode("twic"), name);
    EXPECT_STREQ(name.CStr(), "TestGadget");
    EXPECT_TRUE(MadeAs<TestGadget>(NewObjectBySignature(FourCharCode("twic"))));

    // The preset text shows whether the lookup wrote to name; on a miss it has to stay as it was.
    name = "unchanged";
    LookupClassSignature(FourCharCode("nope"), name);
    EXPECT_STREQ(name.CStr(), "unchanged");
}

TEST(ObjectTable, KeepsIndexesForBackReferences) {
    TestWidget a, b;
    RObjectTable table;
    bool added = false;
    EXPECT_EQ(table.Add(nullptr, false, &added), 1);  // a reference read as nil still takes its index
    EXPECT_TRUE(added);
    EXPECT_EQ(table.Add(&a, false, &added), 2);
    EXPECT_EQ(table.Add(&b, false, &added), 3);
    EXPECT_EQ(table.Add(&a, false, &added), 2);
    EXPECT_FALSE(added);
    // With true as the second argument an object already in the table is reported as added but
    // keeps index 2, so the count stays at 3.
    EXPECT_EQ(table.Add(&a, true, &added), 2);
    EXPECT_TRUE(added);
    EXPECT_EQ(table.Add(nullptr, false, &added), 1);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.At(1), nullptr);
    EXPECT_EQ(table.At(3), &b);
    EXPECT_EQ(table.At(4), nullptr);
}

TEST(Object, DependencyCallsForwardOnlyToAnInstalledManager) {
    struct Recorder : RDependencyManager {
        std::vector<std::string> calls;
        void Forget(RObject*) override { calls.push_back("forget"); }
        void Changed(RObject*, std::int32_t what, void*) override { calls.push_back("changed " + std::to_string(what)); }
        void AddDependent(RObject*, RObject*, void*, std::int32_t priority) override {
            calls.push_back("add " + std::to_string(priority));
        }
        void RemoveDependencies(RObject*) override { calls.push_back("remove"); }
    } recorder;
    {
        TestWidget quiet, other;
        quiet.Changed(1, nullptr);  // no manager: nothing happens
        quiet.AddDependent(&other, nullptr);
        quiet.RemoveDependencies();
        EXPECT_TRUE(quiet.IsDependencyTracked());
    }
    gDependencyManager = &recorder;
    {
        // Both objects end with this block while the manager is still installed, which accounts
        // for the two forget calls after remove. The objects quiet and other ended before it was
        // installed and leave none.
        TestWidget object, dependent;
        object.Changed(7, nullptr);
        object.AddDependent(&dependent, nullptr);
        object.RemoveDependencies();
    }
    gDependencyManager = nullptr;
    // AddDependent was called without a priority, so 2147483646 is the default, one below the
    // largest std::int32_t.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"changed 7", "add 2147483646", "remove", "forget", "forget"}));
}

}  // namespace
