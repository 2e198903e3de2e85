/*
 * Keeps three things in step: the item list, the stored value and range, and a native drop-down
 * list that is made anew rather than edited item by item. Loading a menu, showing the pop-up and
 * attaching it to a window all end in Rebuild, which goes through CreateNativeControl and sets the
 * range to 1..count again. The native list calls back into ItemHeight and DrawItem, so both must
 * treat the same items as separators. A click is tracked natively first; ClickHook then copies the
 * selection into the stored value, from which the next Rebuild starts.
 */
#include "framework/controls/popup_view.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/handlers/application.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"

KESTRIN_REGISTER_CLASS(RPopupView, "RPopupView");

namespace {

constexpr std::uint16_t kNoTitleList = 65535;
// Text in a rectangle: one line, centred vertically, "&" marks the accelerator.
constexpr std::int16_t kItemTextOptions = 14;
// The point of a click made by the down arrow.
constexpr RPoint kKeyClickPoint{5, 5};

bool IsSeparator(const RString& text) { return text.Length() == 1 && text.CharAt(0) == '-'; }
bool IsBlankItem(const RString& text) { return text.Length() == 2 && text.CharAt(0) == ' ' && text.CharAt(1) == ' '; }

// The title cut to what the pop-up keeps.
void KeepTitle(RString& into, const RString& title) {
    into = "";
    into.Append(title);
}

}  // namespace

RPopupView::RPopupView() {
    SetCommandNumber(kPopupCommand);
    SetWantsFocus(false);
}

void RPopupView::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                            std::int32_t vertical, std::uint16_t titleList, std::uint16_t titleIndex,
                            std::int16_t menuId, std::int32_t value, const RTextStyle& style) {
    // Stays outside the guarded block because Init deletes the view itself when it fails; inside,
    // the handler would delete it a second time.
    Init(superview ? superview->Document() : nullptr, superview, location, size, horizontal, vertical);
    RGuarded(
        [&] {
            if (titleList < kNoTitleList) {
                RString255 title;
                FetchListString(title, static_cast<std::int16_t>(titleList), titleIndex);
                TakeAcceleratorFrom(title);
                KeepTitle(title_, title);
            }
            // Calls RControl's version directly: there is no native control to restyle yet, and
            // CreateNativeControl hands the style over when it makes one.
            RControl::SetTextStyle(style);
            menuId_ = menuId;
            items_.RemoveAll();
            LoadMenu(menuId, false);
            // LoadMenu has already made a native list, but with value 1. This second one replaces
            // it and selects the caller's value.
            CreateNativeControl(title_, value, 1, CountItems(), kNativePopupList);
            SetWantsFocus(false);
        },
        [&](RFailureFrame& failure) {
            delete this;
            RaiseError(failure.error, failure.message);
        });
}

// ---- Items ----------------------------------------------------------------------------------

void RPopupView::SetValue(std::int32_t index, bool redraw) {
    // True for the empty range 1..0. The state after RemoveAllItems, 0..0, is not caught here and
    // takes the normal path below.
    if (GetMaximum() < GetMinimum()) {
        // No item to select: the value stays at the first position.
        if (RPlatformControl::GetValue() == GetMinimum()) return;
        // StoreValue skips the clamping of the base SetValue, which has no valid result when the
        // maximum lies below the minimum.
        StoreValue(GetMinimum());
        SetNativeValue(Shifted(GetMinimum()), redraw);
        return;
    }
    RPlatformControl::SetValue(index, redraw);
}

void RPopupView::GetItemText(std::int16_t index, RString& text) const { text = items_.GetItemText(index); }

void RPopupView::RemoveAllItems(bool redraw) {
    items_.RemoveAll();
    SetValueAndRange(1, 0, 0, redraw);
}

void RPopupView::AppendItem(const RString& text, bool redraw) {
    items_.AppendItem(text, 0, false, true);
    // Adding an item moves the selection back to item 1. Rebuild is not called here; SetBlank,
    // which adds its item to the list directly, calls it itself.
    SetValueAndRange(1, 1, CountItems(), redraw);
}

void RPopupView::RemoveItem(std::int16_t index, bool redraw) {
    items_.RemoveItem(index);
    SetValueAndRange(1, 1, CountItems(), redraw);
}

void RPopupView::LoadMenu(std::int16_t menuId, bool redraw) {
    menuId_ = menuId;
    items_.RemoveAll();
    // A pop-up without its menu keeps an empty list; damaged menu data is reported.
    RGuarded([&] { items_.ReadMenu(menuId); },
             [&](RFailureFrame& failure) {
                 // Drops whatever was read before the failure. For a missing menu the method then
                 // carries on with count 0, so the range becomes 1..0 and an empty native list is
                 // made.
                 items_.RemoveAll();
                 if (failure.error != kErrNilPointer) RaiseError(failure.error, failure.message);
             });
    SetValueAndRange(1, 1, CountItems(), redraw);
    Rebuild();
}

std::int16_t RPopupView::ItemHeight(std::int16_t index) {
    if (index == kClosedPopupItem) {
        RRect content;
        ContentRect(content);
        // The clamp keeps a very tall content rectangle from wrapping to a wrong 16-bit height.
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(content.Span(0), -32767, 32767));
    }
    if (index < 1 || index > CountItems()) return 0;
    // Returns before the minimum height is applied at the end, which would otherwise make a
    // separator 15 high.
    if (IsSeparator(items_.GetItemText(index))) return 0;
    std::int16_t height = 0;
    if (const std::int32_t icon = items_.GetItemIcon(index)) {
        std::int16_t width = 0;
        // An icon the cache cannot find takes no room.
        RGuarded([&] { GetSharedIconCache().GetSuiteSize(icon, width, height); },
                 [&](RFailureFrame& failure) {
                     if (failure.error != kErrNilPointer) RaiseError(failure.error, failure.message);
                     // Discards anything the failed lookup may have written, so the item falls
                     // back to the minimum of 15. With an icon found, a height of 12 gives 15 and
                     // a height of 32 gives 32.
                     height = 0;
                 });
    }
    return std::max(height, kPopupItemMinimumHeight);
}

void RPopupView::DrawItem(std::int16_t index, RPort& port, const RRect16& rect, bool selected) {
    const RString& text = items_.GetItemText(index);
    // Reading the text before this range check is harmless, since an index outside the list yields
    // an empty string. Separators draw nothing, in keeping with their height of 0.
    if (index < 1 || index > CountItems() || IsSeparator(text)) return;
    const RLookAndFeel& look = LookAndFeel();
    if (selected) port.FillRectColor(rect, look.selection.red, look.selection.green, look.selection.blue);
    else port.ClearArea(rect);
    const bool dimmed = IsDimmed();
    // Dimmed wins over selected for the text colour, although a selected item still gets the
    // selection fill behind it.
    port.SetForeColor(dimmed ? look.disabledText : selected ? look.selectedText : look.buttonText);
    RRect16 textRect = rect;
    // A leading blank suppresses the text altogether, so an item can show its icon alone, and the
    // two-blank item of SetBlank appears as an empty row.
    const bool textShown = text.Length() > 0 && text.CharAt(0) != ' ';
    if (const std::int32_t icon = items_.GetItemIcon(index)) {
        RIconSuiteCache& cache = GetSharedIconCache();
        const std::uint16_t variant = dimmed ? kIconDisabled : kIconPlain;
        if (!textShown) {
            RRect16 iconRect = rect;
            cache.PlotVariant(port, iconRect, icon, variant, true);
        } else {
            std::int16_t width = 0;
            std::int16_t height = 0;
            cache.GetSuiteSize(icon, width, height);
            RRect16 iconRect{rect.top, rect.left, static_cast<std::int16_t>(rect.top + height),
                             static_cast<std::int16_t>(rect.left + width)};
            cache.PlotVariant(port, iconRect, icon, variant, false);
            // Moves only the left edge of the text. With the item at left 10 and an icon 16 wide,
            // the text starts at 10 + 16 + 6 = 32.
            textRect.left = static_cast<std::int16_t>(rect.left + width + kPopupIconGap);
        }
    }
    if (textShown) {
        port.SetFont(TextStyle());
        port.DrawTextInRect(textRect, text, 0, kItemTextOptions);
    }
    // Later drawing through the same port must not inherit the selected or disabled text colour.
    port.SetForeColor(look.buttonText);
}

void RPopupView::Rebuild() {
    // Takes the stored value, not the pop-up's own GetValue, which asks the native list that is
    // about to be replaced. Any pointer to the old native control is stale after this call.
    CreateNativeControl(title_, RPlatformControl::GetValue(), 1, CountItems(), kNativePopupList);
    Invalidate();
}

// ---- The control's operations ------------------------------------------------------------------

void RPopupView::CreateNativeControl(const RString& title, std::int32_t value, std::int32_t minimum,
                                     std::int32_t maximum, std::int32_t kind) {
    // The native list measures its items with the control's font.
    DrawingPort()->SetFont(TextStyle());
    RPlatformControl::CreateNativeControl(title, value, minimum, maximum, kind);
    // The range is set from the item count whatever minimum and maximum the caller passed, and the
    // value is clamped into it.
    SetValueAndRange(value, 1, CountItems(), false);
}

void RPopupView::AfterTreeRead(RDocument* document) {
    RPlatformControl::AfterTreeRead(document);
    // Completes ReadViewFields, which leaves just a menu id and an empty list. Items that are
    // already present are kept.
    if (CountItems() == 0) LoadMenu(menuId_, false);
}

void RPopupView::Show() {
    RPlatformControl::Show();
    Rebuild();
}

void RPopupView::NativeWindowChanged(RNativeWindow* window) {
    RPlatformControl::NativeWindowChanged(window);
    // A null window means the pop-up has been detached, so no new native list is made.
    if (window) Rebuild();
}

bool RPopupView::Focus(bool setClip) {
    // A false result also stops RNativeFocusGuard from placing the native list into the window
    // when nothing of it could be seen.
    return RPlatformControl::Focus(setClip) && !PortVisibleRect().IsEmpty();
}

bool RPopupView::CanBeTarget() {
    if (!RPlatformControl::CanBeTarget()) return false;
    RWindow* window = OwningWindow();
    auto* isFloating = WindowSlots().isFloating;
    // Without a window, or on a platform layer that leaves isFloating unset, the pop-up does not
    // count as floating and can be the target.
    return !(window && isFloating && isFloating(*window));
}

void RPopupView::DrawContent(const RRect& area) {
    RPort* port = DrawingPort();
    port->SetFont(TextStyle());
    if (IsDimmed()) port->SetForeColor(LookAndFeel().disabledText);
    RPlatformControl::DrawContent(area);
}

void RPopupView::ClickHook(RPoint point, REvent* event, RPoint16 extra) {
    if (!Focus(false)) DrawingPort()->SetFont(TextStyle());
    RPlatformControl::ClickHook(point, event, extra);
    // Brings the stored value level with what the user chose; otherwise the next Rebuild would go
    // back to the earlier selection. No redraw is asked for, as the native list already shows the
    // choice.
    SetValue(GetNativeValue(), false);
}

bool RPopupView::ProcessKeyDown(REvent& event) {
    if (event.character == kDownArrowKey) {
        // Runs the same path as a mouse click, with a fixed point in place of the mouse position.
        // The key is used up here and does not reach the base class.
        ClickHook(kKeyClickPoint, &event, {});
        return true;
    }
    return RPlatformControl::ProcessKeyDown(event);
}

void RPopupView::SetBlank(bool on, bool redraw) {
    if (on) {
        const std::int16_t count = CountItems();
        // Checks the last item alone, so a second call finds the blank item added by the first and
        // adds nothing.
        if (count == 0 || !IsBlankItem(items_.GetItemText(count))) {
            items_.AppendItem(RString15("  "), 0, false, true);
            // Must come before the selection below. With 4 items the blank one is number 5, and
            // until Rebuild raises the maximum to 5, SetValue would clamp it to 4. Switching blank
            // off later leaves both the item and the selection as they are.
            Rebuild();
        }
        SetValue(CountItems(), false);
    }
    RControl::SetBlank(on, redraw);
}

void RPopupView::ReadViewFields(RResourceDataStream& stream) {
    RPlatformControl::ReadViewFields(stream);
    std::uint16_t word = 0;
    std::uint8_t byte = 0;
    std::uint32_t code = 0;
    stream.ReadBigEndianShort(word);
    menuId_ = static_cast<std::int16_t>(word);
    // Six fields the pop-up has no use for, read to stay in step.
    stream.ReadBigEndianShort(word).ReadBigEndianShort(word);
    // These reads and their neighbours skip 12 bytes in all. A changed width or order would shift
    // the title's list id and index that follow.
    stream.ReadByte(byte);
    stream.ReadBigEndianShort(word);
    stream.ReadByte(byte);
    stream.ReadFourCharCode(code);
    RString255 title;
    ReadTitle(stream, title);
    KeepTitle(title_, title);
    // An empty list is the sign for AfterTreeRead to load the menu named by the id just read.
    items_.RemoveAll();
}
