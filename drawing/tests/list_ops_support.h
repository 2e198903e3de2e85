// The list-operation tests' undo list: a double of the editing view's undo
// recording that keeps what each step kind needs and replays the steps
// backwards as the view's undo does, and the helpers that describe a tree so
// that a replayed tree can be compared with the original.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/seams.h"
#include "drawing/edit/list_edit.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"

// Every component of the tree below a head slot, children (glyphs of texts
// too) after their holder.
inline void CollectTree(GraphComp* first, std::vector<GraphComp*>& out) {
    for (GraphComp* c = first; c; c = c->next) {
        out.push_back(c);
        if (GraphComp** children = ChildSlot(c)) CollectTree(*children, out);
    }
}

inline std::set<GraphComp*> TreeSet(GraphComp* first) {
    std::vector<GraphComp*> all;
    CollectTree(first, all);
    return {all.begin(), all.end()};
}

class UndoDouble {
public:
    struct Step {
        std::int16_t kind = 0;
        GraphComp* component = nullptr;
        GraphComp** chain = nullptr;  // the chain that held it (kinds 2, 5, 6, 8)
        GraphComp* predecessor = nullptr;
        GraphComp* link = nullptr;  // the old link (kinds 13-16)
        TransformHandle transform;  // kind 4
        std::unique_ptr<PathComp> nodes;  // kinds 4, 9, 20 of paths
    };

    explicit UndoDouble(GraphComp** root)
        : root_(root), record_(seam::RecordUndo, &UndoDouble::RecordThunk) {
        current_ = this;
    }
    ~UndoDouble() {
        current_ = nullptr;
        FreeOrphans();
    }
    UndoDouble(const UndoDouble&) = delete;
    UndoDouble& operator=(const UndoDouble&) = delete;

    std::size_t Count() const { return steps_.size(); }
    std::vector<std::int16_t> Kinds() const {
        std::vector<std::int16_t> out;
        for (const auto& s : steps_) out.push_back(s->kind);
        return out;
    }
    // The components of the steps of a kind, in recording order.
    std::vector<GraphComp*> Of(std::int16_t kind) const {
        std::vector<GraphComp*> out;
        for (const auto& s : steps_)
            if (s->kind == kind) out.push_back(s->component);
        return out;
    }
    // Whether a step names a root other than the expected one.
    bool ForeignRoot() const { return foreignRoot_; }

    // Undoes every step, newest first, and forgets them.
    void ReplayAll() {
        while (!steps_.empty()) {
            Replay(*steps_.back());
            keep_.push_back(steps_.back()->component);
            steps_.pop_back();
        }
    }

private:
    static void RecordThunk(ViewTransform*, std::int16_t kind, GraphComp* c, GraphComp** head, GraphComp*) {
        if (current_) current_->Record(kind, c, head);
    }

    void Record(std::int16_t kind, GraphComp* c, GraphComp** head) {
        if (head != root_) foreignRoot_ = true;
        auto step = std::make_unique<Step>();
        step->kind = kind;
        step->component = c;
        switch (kind) {
        case undokind::kRemoved:
        case undokind::kPlace:
        case undokind::kIntoGroup:
        case undokind::kDissolved:
            step->chain = CompList(root_).FindOwnerList(c, false).head;
            step->predecessor = c->prev;
            break;
        case undokind::kFirstDependent:
            step->link = c->firstDependent;
            break;
        case undokind::kNextDependent:
            step->link = c->NextDependent();
            break;
        case undokind::kTextMaster:
        case undokind::kCloneMaster:
            step->link = c->GetMaster();
            break;
        case undokind::kState:
            step->transform.CopyFrom(c->transform);
            [[fallthrough]];
        case undokind::kNodes:
        case undokind::kNodeTransform:
            if (auto* path = dynamic_cast<PathComp*>(c)) step->nodes = std::make_unique<PathComp>(*path);
            break;
        default:
            break;
        }
        keep_.push_back(c);
        steps_.push_back(std::move(step));
    }

    void Unlink(GraphComp* c) {
        CompList owner = CompList(root_).FindOwnerList(c, false);
        if (!owner.head) return;
        if (c->prev)
            c->prev->next = c->next;
        else
            *owner.head = c->next;
        if (c->next) c->next->prev = c->prev;
        c->next = c->prev = nullptr;
    }

    static void LinkAfter(GraphComp** chain, GraphComp* c, GraphComp* predecessor) {
        if (!chain) return;
        c->prev = predecessor;
        c->next = predecessor ? predecessor->next : *chain;
        if (c->next) c->next->prev = c;
        if (predecessor)
            predecessor->next = c;
        else
            *chain = c;
    }

    void Replay(Step& s) {
        GraphComp* c = s.component;
        switch (s.kind) {
        case undokind::kInserted:
            Unlink(c);
            break;
        case undokind::kRemoved:
        case undokind::kIntoGroup:
            LinkAfter(s.chain, c, s.predecessor);
            break;
        case undokind::kPlace:
            Unlink(c);
            LinkAfter(s.chain, c, s.predecessor);
            break;
        case undokind::kGroupPlaced:
            Unlink(c);
            if (GraphComp** children = ChildSlot(c)) *children = nullptr;
            break;
        case undokind::kForGroup:
            Unlink(c);
            collected_.push_back(c);
            break;
        case undokind::kDissolved: {
            GraphComp* first = nullptr;
            for (std::size_t i = 0; i < collected_.size(); ++i) {
                collected_[i]->prev = i ? collected_[i - 1] : nullptr;
                collected_[i]->next = i + 1 < collected_.size() ? collected_[i + 1] : nullptr;
            }
            if (!collected_.empty()) first = collected_.front();
            collected_.clear();
            if (GraphComp** children = ChildSlot(c)) *children = first;
            LinkAfter(s.chain, c, s.predecessor);
            break;
        }
        case undokind::kFirstDependent:
            c->firstDependent = s.link;
            break;
        case undokind::kNextDependent:
            c->SetNextDependent(s.link);
            break;
        case undokind::kTextMaster:
        case undokind::kCloneMaster:
            c->SetMaster(s.link);
            break;
        case undokind::kState:
            c->transform.CopyFrom(s.transform);
            [[fallthrough]];
        case undokind::kNodes:
        case undokind::kNodeTransform:
            if (auto* path = dynamic_cast<PathComp*>(c); path && s.nodes) RestoreNodes(*path, *s.nodes);
            c->flags &= static_cast<std::uint16_t>(~GraphComp::kBoundsValid);
            break;
        default:
            break;
        }
    }

    static void RestoreNodes(PathComp& path, const PathComp& saved) {
        const auto n = static_cast<std::size_t>(saved.NodeCount());
        auto nodes = GeomArray<PathPoint>::Make(n);
        if (n) std::copy(saved.Nodes(), saved.Nodes() + n, nodes.Data());
        GeomArray<std::int32_t> counts;
        if (saved.SegmentCounts()) {
            const auto segments = static_cast<std::size_t>(saved.SegmentCount());
            counts = GeomArray<std::int32_t>::Make(segments);
            std::copy(saved.SegmentCounts(), saved.SegmentCounts() + segments, counts.Data());
        }
        path.SetNodeData(saved.SegmentCount(), std::move(counts), saved.NodeCount(), std::move(nodes));
    }

    // Deletes what the steps kept that is no longer in the tree, as the
    // history does when it drops its steps: a kept component whose children
    // are partly back in the tree lets them go first.
    void FreeOrphans() {
        steps_.clear();
        const std::set<GraphComp*> tree = TreeSet(*root_);
        std::set<GraphComp*> orphans;
        for (GraphComp* c : keep_)
            if (!tree.count(c)) orphans.insert(c);
        bool changed = true;
        while (changed) {
            changed = false;
            for (GraphComp* c : std::vector<GraphComp*>(orphans.begin(), orphans.end())) {
                GraphComp** children = ChildSlot(c);
                if (!children || !*children) continue;
                std::vector<GraphComp*> below;
                CollectTree(*children, below);
                const bool mixed = std::any_of(below.begin(), below.end(), [&](GraphComp* x) { return tree.count(x); });
                if (!mixed) continue;
                *children = nullptr;
                for (GraphComp* x : below)
                    if (!tree.count(x) && orphans.insert(x).second) changed = true;
                changed = true;
            }
        }
        std::set<GraphComp*> owned;
        for (GraphComp* c : orphans)
            if (GraphComp** children = ChildSlot(c); children && *children) {
                std::vector<GraphComp*> below;
                CollectTree(*children, below);
                owned.insert(below.begin(), below.end());
            }
        for (GraphComp* c : orphans)
            if (!owned.count(c)) delete c;
    }

    static inline UndoDouble* current_ = nullptr;
    GraphComp** root_;
    RSeamOverride<seam::RecordUndoFn> record_;
    std::vector<std::unique_ptr<Step>> steps_;
    std::vector<GraphComp*> keep_;
    std::vector<GraphComp*> collected_;
    bool foreignRoot_ = false;
};

// A description of a tree: per component its depth, name, selection, type,
// master and dependents' links, transform and node count, so two trees
// compare equal when structure, links and selection are the same.
class TreeNames {
public:
    void Name(GraphComp* c, const std::string& name) { names_[c] = name; }
    std::string Of(const GraphComp* c) const {
        if (!c) return "-";
        auto it = names_.find(c);
        return it != names_.end() ? it->second : "#" + std::to_string(c->id);
    }
    std::string Describe(GraphComp* first, int depth = 0, bool selection = true) const {
        std::ostringstream out;
        for (GraphComp* c = first; c; c = c->next) {
            const TransformMatrix m = c->transform.Numbers();
            out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << Of(c) << " t" << c->TypeCode() << " s"
                << (selection ? c->flags & GraphComp::kSelected : 0) << " m" << Of(c->GetMaster()) << " n"
                << Of(c->NextDependent()) << " f" << Of(c->firstDependent) << " [" << m.tx << "," << m.ty << ","
                << m.m11 << "," << m.m22 << "]";
            if (auto* path = dynamic_cast<PathComp*>(c)) out << " nodes" << path->NodeCount();
            out << "\n";
            if (!comptype::IsText(c->TypeCode()))
                if (GraphComp** children = ChildSlot(c)) out << Describe(*children, depth + 1, selection);
        }
        return out.str();
    }
    // The names of a chain, first to last.
    std::string Chain(GraphComp* first) const {
        std::string out;
        for (GraphComp* c = first; c; c = c->next) out += (out.empty() ? "" : " ") + Of(c);
        return out;
    }

private:
    std::map<const GraphComp*, std::string> names_;
};

// No component of the tree names a master or a dependent outside the tree,
// and every master's chain holds only dependents that name it.
inline std::string DependencyFaults(GraphComp* first, const TreeNames& names) {
    const std::set<GraphComp*> tree = TreeSet(first);
    std::string faults;
    for (GraphComp* c : tree) {
        if (GraphComp* m = c->GetMaster(); m && !tree.count(m)) faults += names.Of(c) + " has a removed master; ";
        int guard = 0;
        for (GraphComp* d = c->firstDependent; d && guard < 10000; d = d->NextDependent(), ++guard) {
            if (!tree.count(d)) faults += names.Of(c) + " lists a removed dependent; ";
            else if (d->GetMaster() != c) faults += names.Of(c) + " lists " + names.Of(d) + " of another master; ";
        }
    }
    return faults;
}

// An open polyline of n nodes, 10 points apart along x from (x0, y0), its
// bounds computed.
inline PathComp* OpsPath(float x0, std::int32_t n = 3, float y0 = 0.0f) {
    std::vector<FloatPoint> pts;
    for (std::int32_t i = 0; i < n; ++i)
        pts.push_back({x0 + 10.0f * static_cast<float>(i), y0 + static_cast<float>(i % 2) * 10.0f});
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, n, pts.data(), nullptr, nullptr, false);
    p->ComputeBounds();
    return p;
}

// Links the components into one chain; answers its first.
inline GraphComp* OpsChain(std::vector<GraphComp*> items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->prev = i ? items[i - 1] : nullptr;
        items[i]->next = i + 1 < items.size() ? items[i + 1] : nullptr;
    }
    return items.empty() ? nullptr : items[0];
}

// Runs an operation on the tree below the head slot, checks that no link
// names a removed component and what check checks, replays the recorded
// steps backwards and expects the tree to be what it was.
// Without selection, the selection plays no part in the comparison (the
// copying operations deselect their sources, which no step records).
inline void RunAndUndo(GraphComp** head, const TreeNames& names, const std::function<void()>& operation,
                       const std::function<void()>& check, bool selection = true) {
    const std::string before = names.Describe(*head, 0, selection);
    {
        UndoDouble undo(head);
        operation();
        EXPECT_FALSE(undo.ForeignRoot());
        EXPECT_EQ(DependencyFaults(*head, names), "");
        check();
        undo.ReplayAll();
    }
    EXPECT_EQ(names.Describe(*head, 0, selection), before);
}

// A view for the operations (its invalidations are dropped).
struct ListOpsView : ViewTransform {};
