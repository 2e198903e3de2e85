/*
 * Checks that a prototype without overrides still has a usable list but raises an error from each
 * operation called here, and that its list does not own what it points to.
 */
#include "imaging/prototype.h"

#include <gtest/gtest.h>

#include "core/tests/support/failure_testing.h"
#include "imaging/tests/imaging_test_support.h"

namespace {

// Supplies nothing of its own.
class BarePrototype : public TPrototype {};

TEST(Prototype, OperationsAreAbstract) {
    BarePrototype prototype;
    EXPECT_TRUE(prototype.List().IsEmpty());
    EXPECT_EQ(RaisedBy([&] { prototype.Clone(); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { prototype.Self(); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { prototype.SelfAsPrototype(); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { prototype.Release(); }), kErrAbstractCall);
}

TEST(Prototype, DeletingFreesTheListStorageNotTheItems) {
    // Declared first, so it is destroyed after the prototype is gone. The items are on the stack,
    // where deleting one would be invalid.
    BlockCountCheck blocks;
    int items[3] = {};
    TPrototype* prototype = new BarePrototype;
    for (int& item : items) prototype->List().Append(&item);
    EXPECT_EQ(prototype->List().Count(), 3);
    delete prototype;
}

}  // namespace
