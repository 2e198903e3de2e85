// The layers of the document shown: making and removing them, the current
// layer, and the status the layers palette changes (visible, editable,
// display mode).
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/failure_frames.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"
#include "editing/document/folder.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/tool.h"
#include "editing/view/editing_view.h"
#include "render/input_tests.h"

namespace {

constexpr int kNewLayerAction = 7;
constexpr int kRemoveLayerAction = 8;
constexpr int kMaxTopLevelObjects = 256;

// The colours new layers take in turn, 0x00BBGGRR. Stored documents keep
// their layers' colours, so the table stays as it has always been (entries
// 6 and 8 are both yellow).
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr std::uint32_t kLayerColours[16] = {
    Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(0, 0, 255),   Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(0, 0, 128),
    Rgb(255, 255, 0), Rgb(255, 0, 255), Rgb(255, 255, 0), Rgb(128, 128, 0), Rgb(128, 0, 128), Rgb(0, 128, 128),
    Rgb(255, 128, 0), Rgb(255, 0, 128), Rgb(0, 255, 128), Rgb(128, 255, 0),
};

Layer* AsLayer(GraphComp* c) { return c && comptype::IsLayer(c->TypeCode()) ? dynamic_cast<Layer*>(c) : nullptr; }

// The number after "Layer " of a generated name; a name's digits may run as
// long as the user typed them, so the number stops short of overflowing.
int GeneratedLayerNumber(const char* name) {
    static constexpr char kPrefix[] = "Layer ";
    if (!name || std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return 0;
    int n = 0;
    for (const char* p = name + sizeof kPrefix - 1; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        if (n > (INT_MAX - 1 - digit) / 10) return INT_MAX - 1;
        n = n * 10 + digit;
    }
    return n;
}

// The top-level component at the index, nil past the end.
GraphComp* TopLevelAt(const CompList& objects, int index) {
    if (index < 0) return nullptr;
    GraphComp* c = objects.First();
    for (; c && index > 0; --index) c = c->next;
    return c;
}

std::int32_t TopLevelCount(const CompList& objects) {
    std::int32_t n = 0;
    for (GraphComp* c = objects.First(); c; c = c->next) ++n;
    return n;
}

}  // namespace

bool TEditingView::NewLayer(const char* name) {
    SetUndoAction(kNewLayerAction);
    if (pageMode == Folder::kModeStrokePage || !objects.head) return false;
    char made[32];
    int colour = 0;
    if (!name) {
        int n = 0;
        for (GraphComp* c = objects.First(); c && AsLayer(c); c = c->next) ++n;
        for (GraphComp* c = objects.First(); c && AsLayer(c); c = c->next) {
            const int number = GeneratedLayerNumber(AsLayer(c)->GetName());
            if (number > n) n = number;
        }
        std::snprintf(made, sizeof made, "Layer %d", n + 1);
        name = made;
        colour = n % 16;
    }
    if (!IsPlainName(name)) return false;

    auto makeLayer = [&](GraphComp* children) -> Layer* {
        Layer* layer = nullptr;
        RGuarded(
            [&] {
                layer = new Layer(children, nullptr, nullptr, true);
                layer->visible = 1;
                layer->editable = 1;
                layer->displayMode = Layer::kViewMode;
                layer->highlightColor = kLayerColours[colour];
                layer->SetName(name);
            },
            [&](RFailureFrame&) {
                if (layer) {
                    GraphComp* last = nullptr;
                    layer->TakeChildren(&last);
                    delete layer;
                }
                layer = nullptr;
            });
        return layer;
    };

    Layer* layer = nullptr;
    GraphComp* first = objects.First();
    if (!first || AsLayer(first)) {
        if (TopLevelCount(objects) >= kMaxTopLevelObjects) return false;
        layer = makeLayer(nullptr);
    } else {
        // A document without layers: its objects go into the first layer.
        SuspendTool();
        GraphComp* gathered = nullptr;
        GraphComp* gatheredLast = nullptr;
        while (GraphComp* c = objects.First()) {
            RecordUndo(undorec::kTakenOut, c, objects.head, objects.last);
            objects.RmObj(c);
            c->prev = gatheredLast;
            c->next = nullptr;
            if (gatheredLast)
                gatheredLast->next = c;
            else
                gathered = c;
            gatheredLast = c;
        }
        layer = makeLayer(gathered);
        if (!layer) {
            // Put back as they were (their records undo nothing then).
            for (GraphComp* c = gathered; c;) {
                GraphComp* following = c->next;
                objects.Append(c);
                c = following;
            }
        }
        ResumeTool();
    }
    if (!layer) return false;
    objects.Append(layer);
    // A layer that gathered objects is undone as a grouping (the objects go
    // back); an empty one as an addition, since a grouping's redo needs
    // children to give back to the group.
    RecordUndo(layer->firstChild ? undorec::kGrouped : undorec::kAdded, layer, objects.head, objects.last);
    currentLayer = &currentLayerList;
    currentLayerList = CompList(&layer->firstChild);
    return true;
}

bool TEditingView::RemoveLayer(int index) {
    SetUndoAction(kRemoveLayerAction);
    if (pageMode == Folder::kModeStrokePage || !AsLayer(objects.First())) return false;
    Layer* layer = AsLayer(TopLevelAt(objects, index));
    if (!layer) return false;
    SuspendTool();
    if (CurrentLayer() == layer) currentLayer = nullptr;
    layer->InvalidateBounds();
    layer->ComputeBounds();
    InvalidateArea(layer->GetDeviceBounds(this), 0, true);
    objects.Delete(this, layer);
    ResumeTool();
    return true;
}

void TEditingView::SetCurrentLayer(int index) {
    GraphComp* c = objects.First();
    if (!c) {
        // A negative index on an empty list clears the current layer.
        if (index < 0) currentLayer = nullptr;
        return;
    }
    for (int i = index < 0 ? 0 : index; i > 0 && c; --i) c = c->next;
    if (!c) return;
    if (Layer* layer = AsLayer(c)) {
        currentLayerList = CompList(&layer->firstChild);
        currentLayer = &currentLayerList;
    } else {
        currentLayer = nullptr;
    }
}

Layer* TEditingView::CurrentLayer() const {
    if (!currentLayer) return nullptr;
    for (GraphComp* c = objects.First(); c; c = c->next) {
        Layer* layer = AsLayer(c);
        if (!layer) return nullptr;
        if (&layer->firstChild == currentLayer->head) return layer;
    }
    return nullptr;
}

int TEditingView::CurrentLayerIndex() const {
    const Layer* current = CurrentLayer();
    int i = 0;
    for (GraphComp* c = objects.First(); c && AsLayer(c); c = c->next, ++i)
        if (c == current) return i;
    return -1;
}

void TEditingView::SetLayerStatus(int index, int which, int value) {
    if (Tool* tool = TheTool(); tool && tool->clickState != 0) {
        AlertMsg("Cannot change layer status when tool operation is in progress.");
        return;
    }
    Layer* layer = AsLayer(TopLevelAt(objects, index));
    if (!layer) return;
    bool changed = false;
    // Hidden or locked contents cannot stay selected.
    auto deselectContents = [&] {
        SuspendTool();
        layer->Select(false);
        ResumeTool();
    };
    switch (which) {
        case 1: {
            if (value == -1) value = layer->visible ? 0 : 1;
            if (value && !layer->visible) {
                layer->visible = 1;
                changed = true;
            } else if (!value && layer->visible) {
                layer->visible = 0;
                deselectContents();
                changed = true;
            }
            if (changed) InvalidateAll();
            break;
        }
        case 0: {
            const bool open = layer->visible && layer->editable;
            if (value == -1) value = open ? 0 : 1;
            if (value && !layer->editable) {
                // A hidden layer made editable stays hidden.
                layer->editable = 1;
                changed = true;
            } else if (!value && open) {
                layer->editable = 0;
                deselectContents();
                changed = true;
            }
            // The drawing stays; only the handles change.
            if (changed) InvalidateArea(ViewBounds(), 0, false);
            break;
        }
        case 2:
            if (layer->displayMode != static_cast<std::uint16_t>(value)) {
                layer->displayMode = static_cast<std::uint16_t>(value);
                changed = true;
            }
            InvalidateAll();
            break;
        default:
            break;
    }
    if (changed) seam::UpdateLayerList();
}
