/*
 * Exercises the stores that keep named drawing definitions: sort order, lookup by name and
 * document, the iteration cursor, the gradient text format and the library file on disk.
 * Gradient() builds two-stop items, with owner 0 for shared ones and a document number for the
 * rest, and Names() reads a store back in order. The file cases share a fixture with a temporary
 * directory and rely on a store saving its library when destroyed, so several checks come after an
 * inner scope has closed. Failure cases arm a fault, run one operation, then disarm before
 * checking.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "core/safe_save.h"
#include "core/seams.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/named_store.h"
#include "drawing/seams.h"
#include "drawing/tests/colour_test_support.h"
#include "platform/winapi/winapi_testing.h"
#include "drawing/tests/model_test_support.h"

namespace {

// Both arrays have two elements to match the count 2 given to GradDef, which takes them over.
// Stops and colours are fixed, so two results differ in name and owner alone; the text comparisons
// below rely on that.
std::unique_ptr<GradDef> Gradient(const char* name, DocumentId owner = 0) {
    std::unique_ptr<PaintColor[]> c(new PaintColor[2]);
    std::unique_ptr<GradientStop[]> s(new GradientStop[2]);
    c[0] = PaintColor::FromRGB(10, 20, 30);
    c[1] = PaintColor::FromRGB(200, 100, 0);
    s[0] = GradientStop{0.0f, 0.5f};
    s[1] = GradientStop{1.0f, 0.5f};
    auto g = std::make_unique<GradDef>(0, 2, std::move(c), std::move(s));
    g->SetName(name);
    g->owner = owner;
    return g;
}

// Walks by index instead of First and Next, so an item that the iteration passes over, such as a
// shared one hidden by a document's own, is listed too.
std::vector<std::string> Names(NamedStore& store) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < store.Count(); ++i) names.emplace_back(store.At(i)->GetName());
    return names;
}


}  // namespace

// The sign runs opposite to strcmp: a positive result means the first argument sorts earlier.
// "apple" against "blue" gives 'b' - 'a' = 1, while "Red" against "Reddish" gives -1, which puts
// "Red" after the longer name.
TEST(StringCompareNoCase, OrderIgnoresCaseAndPrefixesComeLast) {
    EXPECT_EQ(StringCompareNoCase("Red", "red"), 0);
    EXPECT_EQ(StringCompareNoCase("apple", "blue"), 'b' - 'a');
    EXPECT_EQ(StringCompareNoCase("Red", "Reddish"), -1);
    EXPECT_EQ(StringCompareNoCase("Reddish", "Red"), 1);
    EXPECT_EQ(StringCompareNoCase(nullptr, ""), 0);
}

TEST(NamedStoreOrder, AddKeepsNameOrderAndRefusesSameOwnerClash) {
    NamedStore store(nullptr);
    for (const char* name : {"blue", "Red", "apple"}) EXPECT_NE(store.Add(Gradient(name)), nullptr);
    EXPECT_EQ(Names(store), (std::vector<std::string>{"apple", "blue", "Red"}));
    EXPECT_NE(store.Add(Gradient("Reddish")), nullptr);
    EXPECT_EQ(Names(store), (std::vector<std::string>{"apple", "blue", "Reddish", "Red"}));

    // "RED" differs from "Red" in case alone and both have owner 0, so they clash. This Add takes
    // a raw pointer and answers false, leaving the object with the unique_ptr, hence get() and not
    // release().
    auto clash = Gradient("RED");
    EXPECT_FALSE(store.Add(clash.get()));  // the caller keeps it
    EXPECT_EQ(store.Count(), 4);
    // The same name under owner 7 is no clash. It takes index 3, which was Red's, so the
    // document's item sits ahead of the shared one.
    NamedDef* other = store.Add(Gradient("red", 7));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(store.At(3), other);  // next to the shared Red
}

TEST(NamedStoreOrder, IterationPrefersTheDocumentsOwnItem) {
    NamedStore store(nullptr);
    NamedDef* shared = store.Add(Gradient("Gold"));
    NamedDef* own = store.Add(Gradient("Gold", 7));
    NamedDef* foreign = store.Add(Gradient("Amber", 4));
    std::vector<NamedDef*> seen;
    // The walk for document 7 yields its own Gold and passes over the shared one. Amber is yielded
    // although it belongs to document 4, so a caller that cares has to look at the owner.
    for (NamedDef* d = store.First(7); d; d = store.Next()) seen.push_back(d);
    EXPECT_EQ(seen, (std::vector<NamedDef*>{foreign, own}));
    EXPECT_EQ(store.FindName("gold", 3), shared);
    EXPECT_EQ(store.FindName("gold", 7), own);
    EXPECT_EQ(store.FindName("Amber", 3), foreign);  // the caller checks the owner
    EXPECT_EQ(store.FindName("Azure", 3), nullptr);
    EXPECT_EQ(store.FindGradDef(nullptr, 7), nullptr);

    // Owner 0 makes FindGradDef ask the CurrentDocumentId seam, here fixed at 7, so it finds
    // document 7's Gold and not the shared one.
    RSeamOverride<seam::CurrentDocumentIdFn> view(seam::CurrentDocumentId, [] { return DocumentId{7}; });
    EXPECT_EQ(store.FindGradDef("Gold", 0), own);
}

TEST(NamedStoreOrder, CursorMovesWithInsertAndRemove) {
    NamedStore store(nullptr);
    NamedDef* a = store.Add(Gradient("a"));
    NamedDef* c = store.Add(Gradient("c"));
    EXPECT_EQ(store.First(0), a);
    auto owned = Gradient("b");
    NamedDef* b = owned.get();
    // The store takes the raw pointer over, so the unique_ptr lets go of it. The cursor moves up
    // together with c: b lands behind the walk, and Next gives c.
    store.InsertBefore(c, owned.release());  // before the cursor's item c
    EXPECT_EQ(store.Next(), c);
    store.First(0);
    // Remove hands the item back without freeing it, so the caller deletes it. The cursor was at
    // index 1, on b; with a gone b is at index 0, and a cursor left at 1 would skip it.
    store.Remove(a);
    delete a;
    EXPECT_EQ(store.Next(), b);  // the cursor moved back with the items behind it
    EXPECT_EQ(store.Next(), c);
    EXPECT_EQ(store.Next(), nullptr);
}

TEST(NamedStoreItems, CopySharedRemoveDocumentPurgeAndMarks) {
    NamedStore store(nullptr);
    NamedDef* doc5 = store.Add(Gradient("Sky", 5));
    // An item that belongs to the asking document is returned as it is. For document 6 it is
    // foreign, so a copy with owner 0 is made, and a second request finds that copy instead of
    // adding another.
    EXPECT_EQ(store.FindOrCopyShared(doc5, 5), doc5);
    NamedDef* copy = store.FindOrCopyShared(doc5, 6);
    ASSERT_NE(copy, doc5);
    EXPECT_EQ(copy->owner, 0u);
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.FindOrCopyShared(doc5, 6), copy);  // the shared copy is there now

    store.Add(Gradient("Sea", 5));
    store.RemoveDocument(5);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.At(0), copy);

    NamedDef* kept = store.Add(Gradient("Zinc"));
    // Purge drops the items whose written mark is set: Sky is marked and goes, Zinc is not and
    // stays. The copy pointer must not be used after it.
    copy->MarkWritten();
    EXPECT_TRUE(copy->IsWritten());
    store.Purge();
    EXPECT_EQ(Names(store), (std::vector<std::string>{"Zinc"}));
    kept->MarkWritten();
    store.ClearMarks();
    EXPECT_FALSE(kept->IsWritten());
}

TEST(GradientStoreText, WritesEntriesAndReadsThemBack) {
    GradientStore store(nullptr);
    store.Add(Gradient("Sun"));
    store.Add(Gradient("Moon", 3));
    store.Add(Gradient("Mars", 4));
    auto sun = Gradient("Sun");
    auto moon = Gradient("Moon", 3);
    // Written for document 3, the text holds its own Moon and the shared Sun but not Mars of
    // document 4. Entries follow the store's order, and a line with a single dot ends them.
    const std::string text = WrittenText([&](RStream& s) { WriteGradientStore(store, s, 3); });
    EXPECT_EQ(text, "Gradation\n" + GradientText(*moon) + "Gradation\n" + GradientText(*sun) + ".\n");

    GradientStore back(nullptr);
    RMemoryStream in(text.c_str());
    back.Read(in, 3);
    EXPECT_EQ(Names(back), (std::vector<std::string>{"Moon", "Sun"}));
    EXPECT_EQ(back.At(0)->owner, 3u);
}

TEST(GradientStoreText, EmptyInputGivesTheDefaultAndSharedNamesWin) {
    GradientStore empty(nullptr);
    RMemoryStream nothing("");
    empty.Read(nothing, 0);
    ASSERT_EQ(Names(empty), (std::vector<std::string>{"White To Black"}));
    auto* g = static_cast<GradDef*>(empty.At(0));
    EXPECT_EQ(g->StopCount(), 2);
    EXPECT_EQ(g->Colors()[0], PaintColor::FromRGB(255, 255, 255));
    EXPECT_FLOAT_EQ(g->Positions()[1].position, 1.0f);

    GradientStore store(nullptr);
    NamedDef* shared = store.Add(Gradient("Gold"));
    const std::string text = "Gradation\n" + GradientText(*Gradient("Gold")) + ".\n";
    RMemoryStream in(text.c_str());
    // The text holds a Gold with the same stops, read for document 5. A shared Gold exists, so no
    // second item is added and document 5's lookup resolves to the shared one.
    store.Read(in, 5);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.FindName("Gold", 5), shared);
}

// The default gradient of an empty library under each allocation of the read
// failing in turn: the read fails, or the default is there under its name; no
// anonymous gradient is ever written for the next start to read.
TEST(GradientStoreText, TheDefaultIsNeverAddedWithoutItsName) {
    // A clean run counts the allocations of Read alone. Store and stream are built before the
    // count starts, as they are built before the failure is armed below, so index i means the same
    // allocation in both runs.
    std::uint64_t count = 0;
    {
        GradientStore store(nullptr);
        RMemoryStream in(".\n");
        const std::uint64_t start = MemTestAllocationCount();
        store.Read(in, 0);
        count = MemTestAllocationCount() - start;
    }
    ASSERT_GT(count, 2u);
    int failed = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        GradientStore store(nullptr);
        RMemoryStream in(".\n");
        // Lets i allocations through and fails the next. It is disarmed right after the read,
        // because the checks and the write allocate as well.
        MemTestFailAllocations(i, 1);
        const std::int16_t error = RTryCatch([&] { store.Read(in, 0); });
        MemTestClearAllocationFailures();
        if (error != 0) {
            EXPECT_EQ(error, -108);
            ++failed;
        }
        for (std::int32_t k = 0; k < store.Count(); ++k) EXPECT_STREQ(store.At(k)->GetName(), "White To Black");
        const std::string text = WrittenText([&](RStream& out) { WriteGradientStore(store, out, 0); });
        EXPECT_EQ(text.find("noname"), std::string::npos);
    }
    // Guards the loop itself: if no round had failed, the checks above would have proved nothing
    // about failing reads.
    EXPECT_GT(failed, 0);
}

class GradientLibraryFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin_grad_XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and is
        // copied to dir_ after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/" + kGradientLibraryFileName;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // store opens it.
    void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string Get() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir_;
    std::string path_;
};

TEST_F(GradientLibraryFile, SavedAtDestructionAndLoadedAgain) {
    {
        GradientStore store(path_.c_str());
        store.Load();  // no file: nothing, not even the default
        EXPECT_EQ(store.Count(), 0);
        store.Add(Gradient("Dawn"));
        store.Add(Gradient("Dusk", 8));  // a document's own: not in the library
    }
    EXPECT_EQ(Get(), "Gradation\n" + GradientText(*Gradient("Dawn")) + ".\n");
    // A save goes through a second file with this suffix, which must be gone once the save has
    // succeeded.
    EXPECT_FALSE(std::filesystem::exists(path_ + kNewFileSuffix));
    GradientStore again(path_.c_str());
    again.Load();
    EXPECT_EQ(Names(again), (std::vector<std::string>{"Dawn"}));
}

TEST_F(GradientLibraryFile, EntriesAfterABadOneSurviveASave) {
    const std::string good = "Gradation\n" + GradientText(*Gradient("Dawn"));
    // The middle entry's stop line lacks its closing bracket, so reading ends there. The kept tail
    // starts at that entry's own Gradation line and takes in the well-formed Noon and the final
    // dot.
    const std::string rest = "Gradation\n%G {Broken} L2\n<1:0\nGradation\n" + GradientText(*Gradient("Noon")) + ".\n";
    Put(good + rest);
    {
        GradientStore store(path_.c_str());
        store.Load();
        EXPECT_EQ(Names(store), (std::vector<std::string>{"Dawn"}));
        EXPECT_EQ(store.UnreadTail(), rest);
        store.Add(Gradient("Eve"));
    }
    // Entries held in memory come first, then the tail unchanged. The tail already ends in the dot
    // line, so none is written before it.
    EXPECT_EQ(Get(), good + "Gradation\n" + GradientText(*Gradient("Eve")) + rest);

    // An over-long name stops the reading the same way.
    const std::string longName = "Gradation\n%G {" + std::string(300, 'q') + "} L2\n.\n";
    Put(good + longName);
    GradientStore store(path_.c_str());
    store.Load();
    EXPECT_EQ(Names(store), (std::vector<std::string>{"Dawn"}));
    EXPECT_EQ(store.UnreadTail(), longName);
}

TEST_F(GradientLibraryFile, FailedSaveKeepsTheOldFile) {
    Put("Gradation\n" + GradientText(*Gradient("Old")) + ".\n");
    const std::string before = Get();
    std::filesystem::create_directory(path_ + kNewFileSuffix);  // the new file cannot be made
    {
        GradientStore store(path_.c_str());
        store.Load();
        store.Add(Gradient("New"));
        // SaveOrRaise raises, and the destructor's own attempt then meets the same obstacle, so
        // the old file is compared after the scope has closed.
        EXPECT_NE(RTryCatch([&] { store.SaveOrRaise(); }), 0);
    }
    EXPECT_EQ(Get(), before);
}

// A library whose file is there but cannot be read (open, size, a read,
// memory) is reported and never saved over; it adds no default either. The
// save at exit used to keep only the session's gradients.
TEST_F(GradientLibraryFile, AFileThatCouldNotBeReadIsNotSavedOver) {
    Put("Gradation\n" + GradientText(*Gradient("Dawn")) + "Gradation\n" + GradientText(*Gradient("Dusk")) + ".\n");
    const std::string before = Get();
    RSeamOverride<seam::ReportFailureFn> quiet(seam::ReportFailure, [](std::int16_t, std::int32_t) {});
    // Loads with `arm` in force; answers whether the load reported a failure,
    // after checking that such a store keeps the file as it was.
    const auto loadFailing = [&](const std::function<void()>& arm) {
        bool failed = false;
        {
            GradientStore store(path_.c_str());
            // Armed after the store is built, so the failure hits the load and not the
            // constructor. Both kinds of failure are cleared before the checks, which need memory
            // and files themselves.
            arm();
            store.Load();
            MemTestClearAllocationFailures();
            WinTestClearFileFailures();
            failed = store.FileReadFailure() != 0;
            if (!failed) {
                EXPECT_EQ(Names(store), (std::vector<std::string>{"Dawn", "Dusk"}));
                return false;
            }
            for (std::int32_t i = 0; i < store.Count(); ++i) EXPECT_STRNE(store.At(i)->GetName(), "White To Black");
            // The added item makes the store differ from the file, so an unchanged file shows that
            // the save was refused. SaveOrRaise raises the very code the load recorded.
            store.Add(Gradient("New"));
            EXPECT_EQ(RTryCatch([&] { store.SaveOrRaise(); }), store.FileReadFailure());
        }  // the store saves itself again here, and refuses again
        EXPECT_EQ(Get(), before);
        return true;
    };
    for (WinTestFileCall call : {WinTestFileCall::kOpen, WinTestFileCall::kSize, WinTestFileCall::kRead}) {
        SCOPED_TRACE(static_cast<int>(call));
        EXPECT_TRUE(loadFailing([&] { WinTestFailFileCall(call, 0, 1); }));
    }
    // Every allocation of the load, the first entry's included.
    const std::uint64_t start = MemTestAllocationCount();
    { GradientStore(path_.c_str()).Load(); }
    // The count also covers the constructor and the destructor's save, so it can exceed what the
    // load needs. Rounds whose index the load does not reach report no failure and check that both
    // names arrived.
    const std::uint64_t count = MemTestAllocationCount() - start;
    int failures = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        if (loadFailing([&] { MemTestFailAllocations(i, 1); })) ++failures;
    }
    EXPECT_GT(failures, 0);
}

// A library that stopped at its first entry keeps that entry's text and adds
// no default beside it: written back, the file would gain an entry.
TEST_F(GradientLibraryFile, ABadFirstEntryAddsNoDefault) {
    const std::string text = "Gradation\n%G {Broken} L2\n<1:0\n.\n";
    Put(text);
    {
        GradientStore store(path_.c_str());
        store.Load();
        EXPECT_EQ(store.Count(), 0);
        // Bad syntax is not a read failure, so the code stays 0 and the save at destruction goes
        // ahead. With no items in the store, the tail alone is written, which here is the whole
        // text.
        EXPECT_EQ(store.FileReadFailure(), 0);
        EXPECT_EQ(store.UnreadTail(), text);
    }
    EXPECT_EQ(Get(), text);
}

// Starting the stores again makes the new ones first: when that fails, the
// globals still hold the old, live stores (they used to keep a deleted one).
TEST_F(GradientLibraryFile, RestartingTheStoresKeepsThemWhenMakingNewOnesFails) {
    const std::string patterns = dir_ + "/pattern.txt";
    // No library file exists yet, so the gradient store starts with no items; the Count check in
    // the loop depends on that.
    StartDefinitionStores(path_.c_str(), patterns.c_str());
    GradientStore* const gradients = gGradientStore;
    PatternStore* const patternStore = gPatternStore;
    for (std::uint64_t skip : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(skip);
        MemTestFailAllocations(skip, 1);
        const std::int16_t error = RTryCatch([&] { StartDefinitionStores(path_.c_str(), patterns.c_str()); });
        MemTestClearAllocationFailures();
        // Has to come before the comparisons: after a start that succeeded the globals hold new
        // stores, and the two saved pointers are stale.
        if (error == 0) break;  // past the making of the stores
        EXPECT_EQ(error, -108);
        EXPECT_EQ(gGradientStore, gradients);
        EXPECT_EQ(gPatternStore, patternStore);
        EXPECT_EQ(gGradientStore->Count(), 0);
        EXPECT_STREQ(gGradientStore->FileName(), path_.c_str());
    }
    FinishDefinitionStores();
}

TEST(DefinitionStores, StartAndFinishMakeTheGlobals) {
    char pattern[] = "/tmp/kestrin_stores_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string grad = dir + "/grad.txt";
    const std::string pat = dir + "/pattern.txt";
    std::ofstream(pat, std::ios::binary) << "kept as it is";
    // A library with just the end mark has no entries, so the store gets the default; a missing
    // file would have given none.
    std::ofstream(grad, std::ios::binary) << ".\n";
    StartDefinitionStores(grad.c_str(), pat.c_str());
    ASSERT_NE(gGradientStore, nullptr);
    ASSERT_NE(gPatternStore, nullptr);
    EXPECT_EQ(Names(*gGradientStore), (std::vector<std::string>{"White To Black"}));
    gGradientStore->At(0)->MarkWritten();
    gStrokeStore->Add(Gradient("Stand-in stroke"));
    gStrokeStore->At(0)->MarkWritten();
    ClearAllDefinitionMarks();
    EXPECT_FALSE(gGradientStore->At(0)->IsWritten());
    EXPECT_FALSE(gStrokeStore->At(0)->IsWritten());
    FinishDefinitionStores();
    // The gradient global becomes null, while the stroke store stays allocated and is emptied, so
    // it can still be dereferenced on the next line.
    EXPECT_EQ(gGradientStore, nullptr);
    EXPECT_EQ(gStrokeStore->Count(), 0);
    std::ifstream in(pat, std::ios::binary);
    std::string patText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(patText, "kept as it is");
    std::filesystem::remove_all(dir);
}
