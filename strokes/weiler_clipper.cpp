// The clipper's drivers: one run over two paths or one, inside its own
// guarded block, the pools emptied on every way out.
#include "strokes/weiler_clipper.h"

#include "core/failure_frames.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"

// Its destructor, run at program exit, frees the pools.
WeilerClipper gWeilerClipper;

namespace {

// Empties the pools and forgets the operands when a run ends, however it ends.
class RunScope {
public:
    explicit RunScope(WeilerClipper& clipper) : clipper_(clipper) {}
    ~RunScope() {
        clipper_.ResetClipPools();
        clipper_.SetOperands(nullptr, nullptr);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    WeilerClipper& clipper_;
};

}  // namespace

std::unique_ptr<PathComp> WeilerClipper::Run(PathComp* a, PathComp* b, const GraphAttr* attributes, int operation) {
    if (!EnsurePools()) return nullptr;
    RunScope scope(*this);
    SetOperands(a, b);
    std::unique_ptr<PathComp> result;
    RGuarded(
        [&] {
            seam::AdvanceBusy();
            BuildGraph();
            seam::AdvanceBusy();
            IntersectAndClassify();
            seam::AdvanceBusy();
            vertices_->OrderAll(*edges_);
            result = CollectResult(operation, attributes);
        },
        [&](RFailureFrame&) {
            result.reset();
            AlertMsg("Clipper failed");
        });
    return result;
}

std::unique_ptr<PathComp> WeilerClipper::Combine(PathComp* a, PathComp* b, const GraphAttr* attributes,
                                                 int operation) {
    if (!a || !b) return nullptr;
    return Run(a, b, attributes, operation);
}

std::unique_ptr<PathComp> WeilerClipper::Clean(PathComp* path) {
    if (!path) return nullptr;
    const GraphAttr own(path->attr);
    return Run(path, nullptr, &own, clipop::kUnite);
}
