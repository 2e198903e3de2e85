/*
 * Forwards text calls through function pointers in a local static, which is ready even for callers
 * during static initialisation.
 */
#include "framework/views/view_text.h"

RViewTextSlots& ViewTextSlots() {
    static RViewTextSlots slots;
    return slots;
}

bool GetViewText(RView& view, RString& text) {
    auto* get = ViewTextSlots().get;
    return get && get(view, text);
}

void SetViewText(RView& view, const RString& text, bool redraw) {
    if (auto* set = ViewTextSlots().set) set(view, text, redraw);
}
