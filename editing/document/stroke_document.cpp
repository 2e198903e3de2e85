// The document of a stroke definition: its pages, each a shape of the art
// keyed by a parameter, which every path of the art keeps as one anchor of
// its nodes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drawing/geom/anchor_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "editing/document/paper.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "drawing/format/object_format.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "editing/core/ed_state.h"
#include "editing/document/doc_info.h"
#include "editing/document/stroke_document.h"
#include "editing/seams.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"

namespace {

// The paths' anchors keep their keys in this range.
constexpr double kMinParameter = 0.01;
constexpr double kMaxParameter = 100.0;
// With fewer than two pages the document counts one page of this parameter.
constexpr double kSinglePageParameter = 1.0;
// The second page's parameter when AddStrokePageBetween is called with fewer than two pages: the
// pages are then 1 and 10, and the next call puts 5.5 between them.
constexpr double kFirstNewPage = 10.0;

// Fuzzy equality at the tools' tolerance.
bool SameParameter(double a, double b) { return (a - b) + 5e12 == 5e12; }

// Null is answered for null. The type code is asked before the cast, so a component has to pass
// both tests to count as a path.
PathComp* AsPathComp(GraphComp* c) {
    return c && comptype::IsPathFamily(c->TypeCode()) ? dynamic_cast<PathComp*>(c) : nullptr;
}

// Walks the top-level chain without going into groups. The next link is read after f returns, so f
// must leave the path alive and in its chain.
template <class F>
void ForEachPath(GraphComp* objects, F&& f) {
    for (GraphComp* c = objects; c; c = c->next)
        if (PathComp* path = AsPathComp(c)) f(*path);
}

// The first node's list speaks for the whole path, and a path without lists counts 0.
std::int32_t AnchorCount(const PathComp& path) {
    const AnchorList* list = path.HasAnchorLists() ? path.AnchorListOf(0) : nullptr;
    return list ? list->AnchorCount() : 0;
}

// Copies the keys out, so the page list stays valid when the path's anchors are changed or deleted
// later.
std::vector<double> KeysOf(const PathComp& path) {
    std::vector<double> keys;
    const AnchorList* list = path.HasAnchorLists() ? path.AnchorListOf(0) : nullptr;
    if (!list) return keys;
    for (std::int32_t k = 0; k < list->AnchorCount(); ++k) keys.push_back(list->keys[static_cast<std::size_t>(k)]);
    return keys;
}

// The saved stroke document of a definition is read with this buffer.
constexpr std::int32_t kStrokeFileBuffer = 16384;
constexpr std::int32_t kSectionNameCapacity = 255;
// The longer side of a stroke page; the shorter one follows from the definition's aspect.
constexpr double kPageSide = 100.0;

bool SameTextIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*a) != lower(*b)) return false;
    }
    return *a == *b;
}

PathComp* FirstArtPath(const StrkDefComp& definition) {
    GroupComp* art = definition.Art();
    for (GraphComp* c = art ? art->firstChild : nullptr; c; c = c->next)
        if (PathComp* path = AsPathComp(c)) return path;
    return nullptr;
}

// A path with a Flexbone stroke of its own moves its geometry into page
// coordinates: the stroke handle, the mapping's anchor points, the nodes and
// every stored anchor pass through its transform, which it then drops.
void MoveStrokedPathIntoPage(PathComp& path) {
    MapDefn* mapping = path.attr.RawMapping();
    // The handle is read while the path still has its transform and its old nodes, and is written
    // back after the nodes have moved.
    const FloatPoint handle = TransformPoint(path.transform, path.StrokeHandlePoint());
    if (mapping && mapping->anchors) {
        AnchorList& list = *mapping->anchors;
        for (std::int32_t k = 0; k < list.AnchorCount(); ++k) {
            PathPoint& q = list.points[static_cast<std::size_t>(k)];
            const FloatPoint moved = TransformPoint(path.transform, FloatPoint{q.x, q.y});
            q.x = moved.x;
            q.y = moved.y;
        }
    }
    PathPoint* nodes = path.Nodes();
    for (std::int32_t i = 0; nodes && i < path.NodeCount(); ++i) {
        const FloatPoint moved = TransformPoint(path.transform, FloatPoint{nodes[i].x, nodes[i].y});
        nodes[i].x = moved.x;
        nodes[i].y = moved.y;
        // The stored anchors move along with their node. Otherwise going to another page would
        // bring back points in the old coordinates.
        AnchorList* list = path.HasAnchorLists() ? path.AnchorListOf(i) : nullptr;
        for (std::int32_t k = 0; list && k < list->AnchorCount(); ++k) {
            PathPoint& q = list->points[static_cast<std::size_t>(k)];
            const FloatPoint p = TransformPoint(path.transform, FloatPoint{q.x, q.y});
            q.x = p.x;
            q.y = p.y;
        }
    }
    if (AnchorCount(path) > 0) path.LoadAnchor(0);
    path.SetStrokeHandle(handle.x, handle.y);
    // Dropped last, since the points above all pass through it; if it were kept, it would move
    // them a second time.
    path.transform.Release();
}

// Reads the objects of the definition's saved stroke document: the part
// after its "DOCINFO" section line. False (nothing kept) when the file
// cannot be read, has no such part, or its document does not read whole.
bool ReadSavedStrokeDocument(DocInfo& document, const char* fileName) {
    bool read = false;
    const std::int16_t error = RTryCatch([&] {
        RFileStream file(fileName, RStream::kModeRead, kStrokeFileBuffer);
        if (file.HasError()) return;
        char section[kSectionNameCapacity + 1] = {};
        for (;;) {
            // The name is emptied before each read, so a read that finds no further section leaves
            // it empty and ends the search.
            section[0] = 0;
            ReadSectionName(file, section, kSectionNameCapacity);
            if (section[0] == 0) return;
            // The keyword ends at the first blank.
            char keyword[kSectionNameCapacity + 1] = {};
            // The keyword buffer starts as zeros and is as large as the section's, so the copied
            // word is terminated wherever the loop stops.
            for (int i = 0; section[i] && section[i] != ' ' && section[i] != '\t' && section[i] != '\r'; ++i)
                keyword[i] = section[i];
            if (SameTextIgnoringCase(keyword, "DOCINFO")) break;
        }
        document.Read(file);
        read = document.objects != nullptr && !document.readIncomplete;
    });
    // The early returns above raise no error, so read is tested as well. With the partial chain
    // deleted, the constructor goes on to copy the definition's art instead.
    if (error != 0 || !read) {
        DeleteCompChain(&document.objects);
        document.readIncomplete = false;
        return false;
    }
    return true;
}

}  // namespace

// Builds the document from the definition's saved file if that is usable, otherwise from a copy of
// its art scaled to the page, and then takes the pages from the art's first path. The definition
// is owned from the start; on failure the document stays without objects, under the name
// "_BadStrk_" or, for null, an empty one.
DocInfo::DocInfo(StrkDefComp* definition) {
    InitDefaults();
    if (!definition) {
        AlertMsg("DocInfo::null strkdef!");
        SetName("");
        return;
    }
    // Holds the definition until the last line hands it to strokeDefinition, so each early return
    // below deletes it.
    std::unique_ptr<StrkDefComp> owned(definition);
    SetName(definition->GetName() ? definition->GetName() : "");
    nameMark_ = kNoUntitledNumber;
    kind = kStrokeDefinition;
    // A ratio that is no positive number counts as a square page.
    double ratio = definition->aspect;
    if (!(ratio > 0.0) || ratio > 1e6) ratio = 1.0;
    // The longer side is 100: aspect 2 gives 100 by 50, aspect 0.5 gives 50 by 100. The test above
    // is written so that NaN fails it too.
    const double width = ratio > 1.0 ? kPageSide : kPageSide * ratio;
    const double height = ratio > 1.0 ? kPageSide / ratio : kPageSide;
    SetPaperSize(kUserPaperSize, width, height);
    modified = 0;
    TransformHandle page;
    if (width != 1.0 || height != 1.0) page.Scale(static_cast<float>(width), static_cast<float>(height));

    if (!definition->Art() || !definition->Art()->firstChild) {
        AlertMsg("Bad Stroke Definition");
        SetName("_BadStrk_");
        return;
    }
    currentStrokePage = 0;
    PathComp* firstArtPath = FirstArtPath(*definition);

    // The saved file is read only when the art's first path is not multi-anchor; multi-anchor art
    // already carries the pages itself.
    if (definition->FileName() && !(firstArtPath && firstArtPath->IsMultiAnchor())) {
        const std::string file = definition->FileName();
        if (ReadSavedStrokeDocument(*this, file.c_str())) {
            kind = kStrokeDefinition;
            // Wraps the objects just read, so that artGroup is set here just as it is when the art
            // is copied.
            artGroup = new GroupComp(objects, nullptr, nullptr, false);
        }
        if (gEdState) gEdState->EndBusy();
        // The read gave the document its own settings; the name stays.
        SetName(definition->GetName() ? definition->GetName() : "");
    }

    if (!objects) {
        std::unique_ptr<GraphComp> copy;
        // An error raised here leaves copy null, which the test below turns into the memory alert.
        RTryCatch([&] { copy = definition->Art()->Duplicate(0.0); });
        auto* group = dynamic_cast<GroupComp*>(copy.get());
        if (!group || !group->firstChild || !undoList) {
            AlertMsg("Not Enough Memory.");
            SetName("_BadStrk_");
            FreeUndoList();
            return;
        }
        // From here artGroup holds the group; until now an early return would have deleted the
        // copy.
        copy.release();
        artGroup = group;
        objects = group->firstChild;
        bool discarded = false;
        GraphComp* c = objects;
        while (c) {
            GraphComp* next = c->next;
            // The page scale has to join the transform before MoveStrokedPathIntoPage, which
            // applies the transform to the points and then drops it.
            c->transform.Concat(page);
            PathComp* path = AsPathComp(c);
            if (!path) {
                // Only paths make a stroke's art.
                if (c->prev)
                    c->prev->next = c->next;
                else
                    objects = c->next;
                if (c->next) c->next->prev = c->prev;
                c->next = c->prev = nullptr;
                delete c;
                if (!discarded) AlertMsg("Invalid obj(s) in a stroke definition discarded.");
                discarded = true;
            } else {
                // Paths without a stroke definition of their own keep the scaled transform and
                // their points as they were.
                if (path->attr.StrokeDefinition()) MoveStrokedPathIntoPage(*path);
                if (AnchorCount(*path) > 0) path->LoadAnchor(0);
                path->InvalidateBounds();
            }
            c = next;
        }
        // Discarding leading components moves objects forward, so the group's first child has to
        // follow it.
        artGroup->firstChild = objects;
    }

    // The pages: the first art path's first node's anchors.
    if (firstArtPath && AnchorCount(*firstArtPath) >= 1) {
        // One anchor gives a count of 1, which the page methods treat like 0: a single page of
        // parameter 1.
        strokePageParameters = KeysOf(*firstArtPath);
        strokePageCount = static_cast<std::int32_t>(strokePageParameters.size());
    }
    strokeDefinition = owned.release();
}

// Checks the parameter first, then has each path store its live shape, take an anchor at p and
// load it. The page list is read back from the first path that ends with the expected number of
// anchors, so it shows the keys as stored.
void DocInfo::InsertStrokePage(double p) {
    if (!IsStrokeDocument() || !objects) return;
    // NaN is no parameter either.
    if (!(p >= kMinParameter)) {
        AlertMsg("Bad Shape Parameter");
        return;
    }
    // The anchors keep at most 100: the checks see what will be stored, so
    // the page list and the anchor lists never disagree.
    p = std::min(p, kMaxParameter);
    if (strokePageCount >= 2) {
        for (std::int32_t i = 0; i < strokePageCount; ++i) {
            // Adding 5e12 rounds a difference to steps of 1/1024, so parameters closer than about
            // 0.0005 count as the same: 5.5 and 5.5003 collide, 5.5 and 5.501 do not.
            if (SameParameter(strokePageParameters[static_cast<std::size_t>(i)], p)) {
                AlertMsg("Shape Parameters Too Close");
                return;
            }
        }
    } else if (SameParameter(kSinglePageParameter, p)) {
        AlertMsg("Shape Parameters Too Close");
        return;
    }
    // Pages live in the paths' anchors, so without a path the page count must stay as it is.
    bool anyPath = false;
    ForEachPath(objects, [&](PathComp&) { anyPath = true; });
    if (!anyPath) return;
    // Going from one page to two creates both at once: a count of 0 or 1 becomes 2, and 3 becomes
    // 4.
    const std::int32_t count = std::max(strokePageCount + 1, 2);
    // The pages there were, a single page counting as the page 1.
    std::vector<double> pages =
        strokePageCount >= 2 ? strokePageParameters : std::vector<double>{kSinglePageParameter};
    bool supplied = false;
    std::int32_t index = currentStrokePage;
    ForEachPath(objects, [&](PathComp& path) {
        // The live nodes hold the current page's edits. They are stored before the new anchor is
        // loaded over them, or those edits would be lost.
        if (AnchorCount(path) > currentStrokePage) path.StoreAnchor(currentStrokePage);
        index = path.AddAnchor(p);
        path.LoadAnchor(index);
        path.InvalidateBounds();
        if (!supplied && AnchorCount(path) == count) {
            strokePageParameters = KeysOf(path);
            supplied = true;
        }
    });
    strokePageCount = count;
    // The last path's answer becomes the current page; the clamp keeps it a valid index whatever
    // was answered.
    currentStrokePage = std::clamp(index, 0, count - 1);
    if (!supplied) {
        // No path holds the pages whole (its memory ran out): the list takes
        // the new page where its parameter sorts.
        pages.push_back(p);
        std::sort(pages.begin(), pages.end());
        pages.resize(static_cast<std::size_t>(count), kMaxParameter);
        strokePageParameters = pages;
        for (std::int32_t i = 0; i < count; ++i)
            if (SameParameter(pages[static_cast<std::size_t>(i)], p)) currentStrokePage = i;
    }
}

// Takes the middle of the last two parameters: pages 1 and 10 get 5.5, and the next call gives
// 7.75.
void DocInfo::AddStrokePageBetween() {
    if (!IsStrokeDocument() || !objects) return;
    if (strokePageCount < 2) {
        InsertStrokePage(kFirstNewPage);
        return;
    }
    const auto at = [&](std::int32_t i) { return strokePageParameters[static_cast<std::size_t>(i)]; };
    const double a = at(strokePageCount - 2), b = at(strokePageCount - 1);
    double p = (a + b) / 2.0;
    // When the last two are too close to hold a third, the middle of the first two is tried;
    // InsertStrokePage still refuses it if that gap is too small as well.
    if (SameParameter(p, a) || SameParameter(p, b)) p = (at(0) + at(1)) / 2.0;
    InsertStrokePage(p);
}

// The page's place follows from p alone, whatever index is passed.
void DocInfo::AddStrokePageAt(std::int32_t, double p) { InsertStrokePage(p); }

void DocInfo::SetStrokePageParameter(double p) {
    if (!IsStrokeDocument() || !objects || strokePageCount < 2) return;
    if (!(p >= kMinParameter)) {
        AlertMsg("Bad Shape Parameter");
        return;
    }
    p = std::min(p, kMaxParameter);
    for (std::int32_t i = 0; i < strokePageCount; ++i) {
        // The current page's own parameter is compared too, so setting the value it already has
        // gives the alert and changes nothing.
        if (SameParameter(strokePageParameters[static_cast<std::size_t>(i)], p)) {
            AlertMsg("Shape Parameters Too Close");
            return;
        }
    }
    bool supplied = false;
    ForEachPath(objects, [&](PathComp& path) {
        // Each path is addressed by the old page index, so currentStrokePage must not move until
        // the loop is done.
        if (AnchorCount(path) > currentStrokePage) path.SetAnchorKey(currentStrokePage, p);
        if (!supplied && AnchorCount(path) == strokePageCount) {
            strokePageParameters = KeysOf(path);
            supplied = true;
        }
    });
    if (!supplied) {
        // The new key can change the order: with 1, 5.5 and 10, setting page 0 to 7 gives 5.5, 7
        // and 10, and the search below makes page 1 current.
        strokePageParameters[static_cast<std::size_t>(currentStrokePage)] = p;
        std::sort(strokePageParameters.begin(), strokePageParameters.end());
    }
    for (std::int32_t i = 0; i < strokePageCount; ++i)
        if (SameParameter(strokePageParameters[static_cast<std::size_t>(i)], p)) currentStrokePage = i;
}

void DocInfo::RemoveStrokePage() {
    if (!IsStrokeDocument() || !objects || strokePageCount < 2) return;
    if (strokePageCount == 2) {
        ForEachPath(objects, [](PathComp& path) {
            path.ClearAnchorLists(-1);
            path.InvalidateBounds();
        });
        // A single page is kept as a count of 0 with no parameters, not as a list of one.
        strokePageCount = 0;
        currentStrokePage = 0;
        strokePageParameters.clear();
        return;
    }
    const std::int32_t removed = std::clamp(currentStrokePage, 0, strokePageCount - 1);
    // This index is valid after the deletion: of three pages, removing page 2 goes to 1, while
    // removing page 0 stays at 0, where the former page 1 now stands.
    const std::int32_t next = removed == strokePageCount - 1 ? removed - 1 : removed;
    strokePageParameters.erase(strokePageParameters.begin() + removed);
    ForEachPath(objects, [&](PathComp& path) {
        // A path may hold fewer anchors than the document has pages, so both indexes are checked
        // against its own count, the second after the deletion.
        if (AnchorCount(path) > removed) path.DeleteAnchor(removed);
        if (AnchorCount(path) > next) path.LoadAnchor(next);
        path.InvalidateBounds();
    });
    --strokePageCount;
    currentStrokePage = next;
}

void DocInfo::SelectStrokePage(std::int32_t index) {
    if (!IsStrokeDocument() || !objects || strokePageCount < 2) return;
    if (index < 0 || index >= strokePageCount || index == currentStrokePage) return;
    ForEachPath(objects, [&](PathComp& path) {
        if (!path.HasAnchorLists() || AnchorCount(path) == 0) {
            // A path drawn since the pages were made takes its present shape
            // on every page.
            path.ResizeAnchorLists(strokePageCount);
            // The lists are asked for again because the resize may not have made them. The keys
            // come from the page list, so the new anchors match the other paths'.
            for (std::int32_t node = 0; path.HasAnchorLists() && node < path.NodeCount(); ++node) {
                AnchorList* list = path.AnchorListOf(node);
                for (std::int32_t k = 0; list && k < list->AnchorCount() && k < strokePageCount; ++k)
                    list->keys[static_cast<std::size_t>(k)] = strokePageParameters[static_cast<std::size_t>(k)];
            }
        } else if (AnchorCount(path) > std::max(currentStrokePage, index)) {
            // Both pages must exist in the path, the one being left and the one being entered,
            // hence the larger index is tested.
            path.SwitchAnchor(currentStrokePage, index);
        }
        path.InvalidateBounds();
    });
    // Set after the loop, which still needs the old index to switch from.
    currentStrokePage = index;
}

// Rebuilds the page fields from the chain's first component, for when the anchors were changed by
// other means. If that is no path with anchors, the document is back to a single page.
void DocInfo::SyncStrokePages() {
    if (!IsStrokeDocument()) return;
    PathComp* first = AsPathComp(objects);
    if (first && AnchorCount(*first) >= 1) {
        strokePageParameters = KeysOf(*first);
        strokePageCount = static_cast<std::int32_t>(strokePageParameters.size());
        // The list has at least one key here, so the clamp's range is valid; the current page is
        // kept if it still exists.
        currentStrokePage = std::clamp(currentStrokePage, 0, strokePageCount - 1);
        return;
    }
    strokePageParameters.clear();
    strokePageCount = 0;
    currentStrokePage = 0;
}

// ---- Opening a definition for editing.

StrkDefComp* gPendingStrokeDefinition = nullptr;

DocInfo* EditStrokeDefinition(StrkDefComp* definition) {
    if (!definition) return nullptr;
    // The global hands the definition over: it is set before the document is asked for, and
    // whoever takes it clears it, so the delete below then acts on null.
    gPendingStrokeDefinition = definition;
    TEditingView* view = seam::NewStrokeDocument();
    // A definition the application did not take has no document to go to.
    delete gPendingStrokeDefinition;
    gPendingStrokeDefinition = nullptr;
    if (gToolBox) {
        if (Tool* tool = gToolBox->ActiveTool()) tool->Reactivate();
    }
    return view ? view->CurrentDocInfo() : nullptr;
}
