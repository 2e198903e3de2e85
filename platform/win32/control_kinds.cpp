// The five kinds of native control: how each is made and what its getters
// and setters do, and the factory that picks the kind.

#include <algorithm>
#include <new>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/controls/platform_control.h"
#include "framework/controls/popup_view.h"
#include "framework/windows/window.h"
#include "platform/win32/controls.h"
#include "platform/win32/frame.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"

namespace {


// Push buttons, check boxes and radio buttons: system buttons, subclassed.
class RWinButtonBase : public RWinControl {
public:
    using RWinControl::RWinControl;

protected:
    // On success window_ and host_ both hold the new button, as it starts without a Clipper host.
    // On failure window_ stays null.
    bool MakeButton(RNativeWindow* window, const RRect16& rect, const RString& title, DWORD style) {
        const HWND parent = GetControlParentWindow(window);
        window_ = CreateWindowExA(0, "BUTTON", title.CStr(), WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                  GetControlInstance(window), nullptr);
        if (!window_) return false;
        host_ = window_;
        // Redraw stays off between paints. RRedrawBracket turns it on around a deliberate drawing,
        // so the button does not paint at other times.
        SendMessageA(window_, WM_SETREDRAW, FALSE, 0);
        // The program moves the focus among its buttons itself.
        const auto previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonSubclassProc)));
        // The system's procedure is kept once, from the first button made. The second test stops
        // ButtonSubclassProc from being recorded as its own predecessor.
        if (!PreviousControlProcedures().button && previous != ButtonSubclassProc)
            PreviousControlProcedures().button = previous;
        return true;
    }
};

class RWinPushButton final : public RWinButtonBase {
public:
    RWinPushButton(RPlatformControl* owner) : RWinButtonBase(kWinPushButton, owner) {}

    bool Create(RNativeWindow* window, const RRect16& rect, const RString& title, std::int16_t, std::int16_t,
                std::int16_t) override {
        // An owner that has an "outl" drawer starts as the default button; without an owner the
        // plain style is used.
        const bool outlined = owner_ && owner_->FindDrawer(RFourCharCode(FourCharCode("outl"))) != nullptr;
        return MakeButton(window, rect, title, outlined ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
    void SetHilite(std::int16_t hilite) override {
        CheckWindow();
        SendMessageA(window_, BM_SETSTATE, hilite ? TRUE : FALSE, 0);
    }
    // SetFocused and ProcessCommand repaint after calling this, so only the style bits change
    // here.
    void SetDefault(bool on) override {
        CheckWindow();
        if (InFloatingWindow()) return;
        const LONG style = GetWindowLongA(window_, GWL_STYLE);
        const LONG type = on ? static_cast<LONG>(BS_DEFPUSHBUTTON) : static_cast<LONG>(BS_PUSHBUTTON);
        // The button type sits in the bits under BS_TYPEMASK, so they are cleared before the new
        // type goes in and the other style bits survive. A style of 0x40000000 becomes 0x40000001
        // when on is true.
        const LONG changed = (style & ~static_cast<LONG>(BS_TYPEMASK)) | type;
        if (changed != style) SetWindowLongA(window_, GWL_STYLE, changed);
    }
};

class RWinCheckControl final : public RWinButtonBase {
public:
    RWinCheckControl(std::int32_t kind, RPlatformControl* owner) : RWinButtonBase(kind, owner) {}

    bool Create(RNativeWindow* window, const RRect16& rect, const RString& title, std::int16_t value, std::int16_t,
                std::int16_t) override {
        // Not the automatic kinds: the framework toggles the value itself.
        if (!MakeButton(window, rect, title, kind_ == kWinCheckBox ? BS_CHECKBOX : BS_RADIOBUTTON)) return false;
        if (kind_ == kWinCheckBox) SendMessageA(window_, BM_SETCHECK, static_cast<WPARAM>(value), 0);
        return true;
    }
    std::int16_t GetValue() override {
        CheckWindow();
        return static_cast<std::int16_t>(SendMessageA(window_, BM_GETCHECK, 0, 0));
    }
    void SetValue(std::int16_t value) override {
        CheckWindow();
        if (SendMessageA(window_, BM_GETCHECK, 0, 0) != value)
            SendMessageA(window_, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
};

// The window itself holds the range and position. minimum_ and maximum_ are a copy that ReadRange
// refreshes before use, so a range set through the window handle is noticed.
class RWinScrollBar final : public RWinControl {
public:
    explicit RWinScrollBar(RPlatformControl* owner) : RWinControl(kWinScrollBar, owner) {}

    bool Create(RNativeWindow* window, const RRect16& rect, const RString&, std::int16_t, std::int16_t,
                std::int16_t) override {
        const int width = rect.right - rect.left;
        // Width alone decides the direction: a bar 16 wide is vertical, one 200 wide is
        // horizontal, and so is one exactly 21 wide.
        const DWORD style = WS_CHILD | WS_VISIBLE | (width < 21 ? SBS_VERT : 0);
        window_ = CreateWindowExA(0, kScrollBarClass, "", style, rect.left, rect.top, width, rect.bottom - rect.top,
                                  GetControlParentWindow(window), nullptr, GetControlInstance(window), nullptr);
        if (!window_) return false;
        host_ = window_;
        SendMessageA(window_, WM_SETREDRAW, FALSE, 0);
        SetWindowLongPtrA(window_, ScrollBarOwnerOffset(), reinterpret_cast<LONG_PTR>(owner_));
        ReadRange();
        ApplyArrowRule();
        return true;
    }
    // A scroll bar stays shown: its view decides whether it is seen.
    void Hide() override { CheckWindow(); }
    std::int16_t GetMaximum() override {
        ReadRange();
        return static_cast<std::int16_t>(maximum_);
    }
    std::int16_t GetMinimum() override {
        ReadRange();
        return static_cast<std::int16_t>(minimum_);
    }
    void GetTitle(RString&) override { CheckWindow(); }
    void SetTitle(const RString&) override { CheckWindow(); }
    std::int16_t GetValue() override {
        ReadRange();
        return static_cast<std::int16_t>(GetScrollPos(window_, SB_CTL));
    }
    // The range is read first because SetScrollRange sets both ends: with a window range of 0 to
    // 50, SetMaximum(80) must send the 0 again to give 0 to 80.
    void SetMaximum(std::int16_t maximum) override {
        ReadRange();
        maximum_ = maximum;
        SetScrollRange(window_, SB_CTL, minimum_, maximum_, TRUE);
        ApplyArrowRule();
    }
    void SetMinimum(std::int16_t minimum) override {
        ReadRange();
        minimum_ = minimum;
        SetScrollRange(window_, SB_CTL, minimum_, maximum_, TRUE);
        ApplyArrowRule();
    }
    void SetValue(std::int16_t value) override {
        ReadRange();
        // std::clamp needs a lower bound that is not above the upper one, so the ends are sorted
        // first. With minimum_ 10 and maximum_ 0 a value of 15 becomes 10 instead of causing
        // undefined behaviour.
        const int clamped = std::clamp<int>(value, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
        SetScrollPos(window_, SB_CTL, clamped, TRUE);
        ApplyArrowRule();
    }
    void Track(RPoint16 portPoint) override {
        CheckWindow();
        ReadRange();
        // With an empty range there is nothing to scroll, so the click does not enter the tracking
        // loop.
        if (minimum_ == maximum_) return;
        RWinControl::Track(portPoint);
    }

private:
    void ReadRange() {
        CheckWindow();
        int minimum = 0;
        int maximum = 0;
        GetScrollRange(window_, SB_CTL, &minimum, &maximum);
        minimum_ = minimum;
        maximum_ = maximum;
    }
    // Both arrows are greyed while the two ends are equal and enabled otherwise. A change of range
    // has to be followed by this call.
    void ApplyArrowRule() {
        EnableScrollBar(window_, SB_CTL, minimum_ != maximum_ ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    }

    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
};

// A drop-down list whose entries leave out the separators among the owner's items. itemMap_ gives
// the 1-based item number for each 0-based list entry: items "Open", "-" and "Close" give {1, 3},
// so selecting entry 1 is value 3. GetValue, SetValue and the drawing code depend on the map
// keeping the list's order.
class RWinPopupMenu final : public RWinControl {
public:
    explicit RWinPopupMenu(RPlatformControl* owner) : RWinControl(kWinPopupMenu, owner) {}
    ~RWinPopupMenu() override { itemMap_.clear(); }

    bool Create(RNativeWindow* window, const RRect16& portRect, const RString& title, std::int16_t, std::int16_t,
                std::int16_t) override {
        auto* popup = dynamic_cast<RPopupView*>(owner_);
        itemCount_ = popup ? popup->CountItems() : 0;
        const int visible = std::min<int>(itemCount_, kPopupVisibleRows);
        // CBS_HASSTRINGS keeps the text in the list although the program draws it, which GetTitle
        // and SetTitle rely on. WS_VISIBLE is left out, in step with shown_ starting false.
        DWORD style = WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;
        if (itemCount_ > kPopupVisibleRows) style |= WS_VSCROLL;
        RRect16 rect = portRect;
        const bool ctl3d = IsCtl3dActive(true);
        HWND parent = GetControlParentWindow(window);
        if (InClippingContainer()) {
            // A pop-up keeps this host while it lives, unlike the other kinds, which borrow one in
            // PlaceInWindow when they are placed.
            host_ = NewClipperWindow(parent);
            parent = host_;
            if (owner_) owner_->EnsureFrameDrawer();
            if (ctl3d) {
                Grow(rect, 1, 1, 1, 1);
            } else if (IsNewShell()) {
                Grow(rect, 2, 2, 2, 1);
            }
        } else if (ctl3d) {
            Grow(rect, 1, 1, 1, 1);
        }
        window_ = CreateWindowExA(0, kComboBoxClass, title.CStr(), style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                  GetControlInstance(window), nullptr);
        // A host made above is not lost: the factory deletes the control, and the destructor
        // releases a host_ that differs from window_.
        if (!window_) return false;
        if (!host_) host_ = window_;
        shown_ = false;
        SetWindowLongPtrA(window_, ComboBoxOwnerOffset(), reinterpret_cast<LONG_PTR>(owner_));
        SendMessageA(window_, CB_SETEXTENDEDUI, TRUE, 0);
        SendMessageA(window_, WM_SETREDRAW, FALSE, 0);
        if (owner_) SetTextStyle(owner_->TextStyle());
        for (std::int16_t item = 1; popup && item <= itemCount_; ++item) {
            RString255 text;
            popup->GetItemText(item, text);
            if (text.Length() == 1 && text.CStr()[0] == '-') continue;
            // Index -1 appends, so the entry number equals the place the item takes in itemMap_
            // just below.
            const LRESULT at =
                SendMessageA(window_, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.CStr()));
            // A negative result means the list did not take the string. NewWinPlatformControl
            // catches the failure and deletes the half-built control.
            if (at < 0) RaiseError(kErrNilPointer, 0);
            itemMap_.push_back(item);
        }
        SendMessageA(window_, CB_SETCURSEL, 0, 0);
        for (std::size_t entry = 0; entry < itemMap_.size(); ++entry)
            SendMessageA(window_, CB_SETITEMHEIGHT, entry, popup->ItemHeight(itemMap_[entry]));
        const int field = (rect.bottom - rect.top) - (IsNewShell() ? 4 : 0);
        // Index -1 addresses the field, not a list entry.
        SendMessageA(window_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
        LRESULT first = itemMap_.empty() ? 0 : SendMessageA(window_, CB_GETITEMHEIGHT, 0, 0);
        if (first < 0) first = 0;
        // The full height with the list open, which Place later gives the window. With a first
        // entry 16 high, 3 visible rows and a field of 19 the result is 16 * 3 + 19 + 11 = 78.
        dropHeight_ = static_cast<std::int16_t>(first * visible + field + 11);
        return true;
    }
    // Counts the separators too, because values are item numbers, not list entries.
    std::int16_t GetMaximum() override {
        CheckWindow();
        return itemCount_;
    }
    std::int16_t GetMinimum() override {
        CheckWindow();
        return 1;
    }
    // Leaves title unchanged when nothing is selected or the entry's text is longer than 255
    // characters, the most that fits the buffer with its terminator.
    void GetTitle(RString& title) override {
        CheckWindow();
        const LRESULT selected = SendMessageA(window_, CB_GETCURSEL, 0, 0);
        if (selected < 0) return;
        const LRESULT length = SendMessageA(window_, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
        if (length < 0 || length > 255) return;
        char text[256] = {};
        SendMessageA(window_, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
        title = text;
    }
    std::int16_t GetValue() override {
        CheckWindow();
        const LRESULT selected = SendMessageA(window_, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL answers a negative number when nothing is selected. 0 is free to mean that,
        // as items count from 1.
        if (selected < 0 || static_cast<std::size_t>(selected) >= itemMap_.size()) return 0;
        return itemMap_[static_cast<std::size_t>(selected)];
    }
    // Selects an entry and changes no text. CB_FINDSTRING ignores case and compares beginnings, so
    // the first entry that starts with title is taken; without a match the selection stays.
    void SetTitle(const RString& title) override {
        CheckWindow();
        const LRESULT found =
            SendMessageA(window_, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(title.CStr()));
        if (found >= 0) SendMessageA(window_, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    }
    void SetValue(std::int16_t value) override {
        CheckWindow();
        if (value == 0) return;
        const auto found = std::find(itemMap_.begin(), itemMap_.end(), value);
        if (found != itemMap_.end())
            SendMessageA(window_, CB_SETCURSEL, static_cast<WPARAM>(found - itemMap_.begin()), 0);
    }

    const std::vector<std::int16_t>& ItemMap() const { return itemMap_; }

protected:
    std::int16_t DropHeight() const override { return dropHeight_; }

private:
    static void Grow(RRect16& rect, int left, int top, int right, int bottom) {
        rect.left = static_cast<std::int16_t>(rect.left - left);
        rect.top = static_cast<std::int16_t>(rect.top - top);
        rect.right = static_cast<std::int16_t>(rect.right + right);
        rect.bottom = static_cast<std::int16_t>(rect.bottom + bottom);
    }

    std::int16_t dropHeight_ = 0;
    std::vector<std::int16_t> itemMap_;
    std::int16_t itemCount_ = 0;
};

}  // namespace

// Lets DrawOwnerDrawnPopupItem translate a list entry without knowing the pop-up class. The answer
// 0 stands for no item: a null control, one of another kind, or an entry outside the map.
std::int16_t PopupItemForEntry(RNativeControl* control, int entry) {
    auto* popup = dynamic_cast<RWinPopupMenu*>(control);
    if (!popup || entry < 0 || static_cast<std::size_t>(entry) >= popup->ItemMap().size()) return 0;
    return popup->ItemMap()[static_cast<std::size_t>(entry)];
}

// Returns null when the kind is unknown, memory runs out or the window cannot be made. A failure
// raised inside Create is raised again after the control is deleted.
RNativeControl* NewWinPlatformControl(RNativeWindow* window, const RRect16& portRect, const RString& title,
                                      std::int16_t, std::int16_t value, std::int16_t minimum, std::int16_t maximum,
                                      std::int16_t kind, RView* ownerView) {
    auto* owner = dynamic_cast<RPlatformControl*>(ownerView);
    RWinControl* control = nullptr;
    switch (kind) {
    case kWinPushButton: control = new (std::nothrow) RWinPushButton(owner); break;
    case kWinCheckBox:
    case kWinRadioButton: control = new (std::nothrow) RWinCheckControl(kind, owner); break;
    case kWinScrollBar: control = new (std::nothrow) RWinScrollBar(owner); break;
    case kWinPopupMenu: control = new (std::nothrow) RWinPopupMenu(owner); break;
    default: return nullptr;
    }
    if (!control) return nullptr;
    bool made = false;
    const std::int32_t failure = RTryCatch([&] { made = control->Create(window, portRect, title, value, minimum, maximum); });
    if (failure != 0 || !made) {
        delete control;
        if (failure != 0) RaiseError(static_cast<std::int16_t>(failure), 0);
        return nullptr;
    }
    // Made in the native window, then parked until the framework's bracket places it.
    SetParent(control->Host(), RepositoryWindow());
    // A hosted pop-up is taken out of its host as well; Place puts it back inside.
    if (control->Host() != control->Window()) SetParent(control->Window(), RepositoryWindow());
    return control;
}
