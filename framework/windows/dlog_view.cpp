/*
 * Hands a window its default and cancel button identifiers whenever the view is shown: both ways
 * of setting up, Initialize and the resource read, only store them, and Show passes them on.
 * Static setup here also fills the window slot that answers whether a window floats.
 */
#include "framework/windows/dlog_view.h"

#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/handlers/application.h"
#include "framework/windows/window.h"

KESTRIN_REGISTER_CLASS(RDlogView, "RDlogView");

namespace {

bool IsFloatingWindow(const RWindow& window) { return window.IsFloating(); }

// The controls may not include the windows: they ask through the slot.
const bool gFloatingSlotFilled = [] {
    WindowSlots().isFloating = IsFloatingWindow;
    return true;
}();

}  // namespace

void RDlogView::Initialize(RDocument* document, RView* superview, RPoint location, RPoint size,
                           std::int32_t horizontal, std::int32_t vertical, RFourCharCode defaultButton,
                           RFourCharCode cancelButton) {
    Init(document, superview, location, size, horizontal, vertical);
    default_ = defaultButton;
    cancel_ = cancelButton;
}

void RDlogView::Show() {
    RView::Show();
    // Runs after the base Show; a view without an owning window just keeps its identifiers for a
    // later Show.
    if (RWindow* window = OwningWindow()) window->SetDefaultButtons(default_, cancel_);
}

void RDlogView::ReadViewFields(RResourceDataStream& stream) {
    RView::ReadViewFields(stream);
    std::uint32_t code = 0;
    stream.ReadFourCharCode(code);
    default_ = RFourCharCode(code);
    stream.ReadFourCharCode(code);
    cancel_ = RFourCharCode(code);
}
