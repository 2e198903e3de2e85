// The text a view shows, for units that know an item only as a view: a
// progress display's prompt, percentage and message, a dialog's name field.
// The text views fill both entries when the program is linked (the controls
// unit); until then, and for a view that shows no text, the setter does
// nothing and the getter answers false with the text left as it was.
#pragma once

class RString;
class RView;

struct RViewTextSlots {
    // False when the view has no text of its own (the text is unchanged).
    bool (*get)(RView& view, RString& text) = nullptr;
    void (*set)(RView& view, const RString& text, bool redraw) = nullptr;
};
RViewTextSlots& ViewTextSlots();

// Through the slots: nothing happens, and false is answered, while a slot is empty.
bool GetViewText(RView& view, RString& text);
void SetViewText(RView& view, const RString& text, bool redraw);
