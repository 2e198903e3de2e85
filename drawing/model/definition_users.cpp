/*
 * Carries a changed definition or colour to the components of the open documents. A callback runs
 * for each editing view and walks its component tree with groups entered. The void pointer it
 * receives leads to a local of the calling function, so it must not be kept after
 * ForEachEditingView returns.
 */
#include "drawing/model/definition_users.h"

#include "drawing/color/paint_color.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/seams.h"
#include "render/seams.h"

namespace {

struct UsersWalk {
    NamedDef* item = nullptr;
    int updated = 0;
};

void UpdateUsersInView(ViewTransform* view, void* data) {
    auto& walk = *static_cast<UsersWalk*>(data);
    bool any = false;
    CompIter it;
    for (GraphComp* c = it.First(seam::EditingViewFirstObject(view), walk::kEnterGroups); c; c = it.Next()) {
        // Texts are not entered by this walk, so a text is tested itself, not its glyph paths. The
        // flag any is per view while walk.updated runs on across views, so a view without users
        // stays unmarked even after an earlier one had some.
        if (!walk.item->IsUsedBy(*c)) continue;
        walk.item->UpdateUser(view, *c);
        ++walk.updated;
        any = true;
    }
    if (any) seam::MarkViewDocumentModified(view);
}

void RefreshColorInView(ViewTransform* view, void* data) {
    const auto& color = *static_cast<const PaintColor*>(data);
    CompIter it;
    for (GraphComp* c = it.First(seam::EditingViewFirstObject(view), walk::kEnterGroups); c; c = it.Next())
        c->RefreshColor(view, color);
}

}  // namespace

int UpdateDefinitionUsers(NamedDef& item) {
    UsersWalk walk;
    walk.item = &item;
    seam::ForEachEditingView(UpdateUsersInView, &walk);
    return walk.updated;
}

void DefinitionChanged(NamedDef& item) {
    UpdateDefinitionUsers(item);
    seam::UpdatePaintPreview();
    seam::RefreshGradientPalette();
}

void RefreshColorEverywhere(const PaintColor& color) {
    PaintColor copy = color;
    seam::ForEachEditingView(RefreshColorInView, &copy);
}
