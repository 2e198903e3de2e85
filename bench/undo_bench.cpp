// What undo costs: snapshots (kind 9) of the 20,000 paths of the view_draw
// document recorded as one entry and undone, against duplicating the same
// paths (the floor of a snapshot); and a transform of the whole document
// with its kind-4 records, undone, against the transform alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_scene.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"
#include "editing/document/undo_list.h"

namespace bench {
namespace {

// A copy of the view_draw document, so that the undo cases never change what
// the drawing case draws.
class UndoScene {
public:
    // The constructor leaves the view_draw chain as it is: the top-level objects are duplicated
    // one by one, and release() hands each copy to this scene's own chain.
    UndoScene() {
        CompList list(&first_);
        for (GraphComp* g = ViewDrawScene(); g; g = g->next) list.Append(g->Duplicate(0.0).release());
        CompIter walk;
        // These pointers are borrowed from the chain, which stays the owner; the walk enters
        // groups so that nested objects are reached too.
        for (GraphComp* c = walk.First(first_, walk::kEnterGroups); c; c = walk.Next()) paths_.push_back(c);
        // TransformSelected works on the selection, so the transform cases need the whole tree
        // selected.
        SelectChainDeep(first_, true);
    }
    ~UndoScene() { DeleteCompChain(&first_); }
    UndoScene(const UndoScene&) = delete;
    UndoScene& operator=(const UndoScene&) = delete;

    // The list holds the address of first_, so a change of head made through it lands in the scene
    // itself.
    CompList List() { return CompList(&first_); }
    const std::vector<GraphComp*>& Paths() const { return paths_; }
    ViewTransform* View() { return &view_; }

private:
    GraphComp* first_ = nullptr;
    std::vector<GraphComp*> paths_;
    ViewTransform view_;
};

// Built on the first call and shared by all four cases, each of which calls it before its timed
// loop, so the copying is not measured.
UndoScene& Scene() {
    static UndoScene scene;
    return scene;
}

void UndoRecord(benchmark::State& state) {
    UndoScene& scene = Scene();
    const CompList list = scene.List();
    for (auto _ : state) {
        // A new list for each pass keeps records from piling up; building and destroying it is
        // part of the time.
        UndoList undo(10);
        undo.SetAction(6);
        for (GraphComp* c : scene.Paths()) undo.Record(undorec::kSnapshot, c, list, 0);
        DeviceRect area;
        int changed = 0;
        CompList current = list;
        undo.Undo(nullptr, &current, area, changed, false);
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.Paths().size()));
}

void DuplicatePaths(benchmark::State& state) {
    UndoScene& scene = Scene();
    for (auto _ : state) {
        for (GraphComp* c : scene.Paths()) {
            // The copy dies at the end of each inner pass, so freeing it is timed as well.
            auto copy = c->Duplicate(0.0);
            benchmark::DoNotOptimize(copy.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.Paths().size()));
}

// The RecordUndo hook has no parameter for an undo list, so the current one is passed through this
// global.
UndoList* gBenchUndo = nullptr;
void RecordIntoBenchList(ViewTransform*, std::int16_t kind, GraphComp* c, GraphComp** head, GraphComp* last) {
    CompList list;
    list.head = head;
    list.last = last;
    gBenchUndo->Record(static_cast<std::uint16_t>(kind), c, list, 0);
}

void UndoTransform(benchmark::State& state) {
    UndoScene& scene = Scene();
    CompList list = scene.List();
    const TransformHandle shift = TransformHandle::Translation(1.0f, 0.5f);
    const auto saved = seam::RecordUndo;
    seam::RecordUndo = RecordIntoBenchList;
    for (auto _ : state) {
        UndoList undo(10);
        // This must be set before TransformSelected, whose records arrive through the hook.
        gBenchUndo = &undo;
        undo.SetAction(12);
        list.TransformSelected(scene.View(), shift, 1);
        DeviceRect area;
        int changed = 0;
        CompList current = list;
        undo.Undo(nullptr, &current, area, changed, false);
        benchmark::DoNotOptimize(changed);
    }
    // The last pass's list is already destroyed here, so the pointer to it is dropped.
    gBenchUndo = nullptr;
    seam::RecordUndo = saved;
}

void TransformAlone(benchmark::State& state) {
    UndoScene& scene = Scene();
    CompList list = scene.List();
    const TransformHandle shift = TransformHandle::Translation(1.0f, 0.5f);
    // Nothing is undone here, so shifts add up: 100 passes move the selection by (100, 50).
    for (auto _ : state) benchmark::DoNotOptimize(list.TransformSelected(scene.View(), shift, 1));
}

// The 20000 is only text in the name; the count comes from Paths().
BENCHMARK(UndoRecord)->Name("undo_record/kestrin/20000")->Unit(benchmark::kMillisecond);
BENCHMARK(DuplicatePaths)->Name("undo_record/library/20000")->Unit(benchmark::kMillisecond);
BENCHMARK(UndoTransform)->Name("undo_transform/kestrin")->Unit(benchmark::kMillisecond);
BENCHMARK(TransformAlone)->Name("undo_transform/library")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
