// Status views: the strip that shows a one-line status text (the bottom bar
// of document windows, the application's status bar window), and the window
// operation that shows or hides a window's own bar.
//
// TStatusView keeps a static text `STTX` (made after the tree is read when
// the resource has none) and shows in it either a message set by SetMessage
// or its default text, item DefaultTextIndex() of STR# text list id (6501).
// The default-text cycle:
//   1. a window sets a message (SetMessage): the text shows at once, the view
//      widening when the text does not fit (it never shrinks back);
//   2. the window calls RestoreDefault: the view is invalidated (drawn at
//      once with drawNow) unless the default text is already what it shows;
//   3. the next DrawContent fetches the default text, keeps it as the current
//      text and hands it to `STTX`.
// The view frames itself with a one-line bevel (bevel colours 2, 3, 4, 1).
//
// TStatusViewInBar is the application's status bar: its default text is the
// front window's title (the bar text, item 1 of STR# 180, when no window is
// in front), and it keeps what it shows while a progress task runs.
//
// Neither class reads fields of its own from a View resource.
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "framework/documents/progress.h"
#include "framework/views/view.h"

class RStaticText;

// The text view `STTX` is kStatusTextIdentifier (progress.h), where the
// progress panel shows its messages too.
inline constexpr std::uint16_t kStatusTextList = 6501;
inline constexpr std::int16_t kStatusBarTextList = 180;
// The subviews UpdateWindowStatusBar moves to make room for a window's bar.
inline constexpr std::uint32_t kApplyIdentifier = FourCharCode("APLY");
inline constexpr std::uint32_t kBottomLeftIdentifier = FourCharCode("BOTL");
inline constexpr std::uint32_t kScrollerIdentifier = FourCharCode("SCRL");
inline constexpr std::uint32_t kMainViewIdentifier = FourCharCode("VIEW");
inline constexpr std::uint32_t kWindowStatusBarIdentifier = FourCharCode("STAT");

class TStatusView : public RView {
public:
    TStatusView() = default;

    // ---- Own operations.
    virtual std::int32_t DefaultTextIndex() { return 1; }
    // The text to show when no message is set; false leaves what shows.
    virtual bool GetDefaultText(RString& text);

    // Shows the message (see the cycle above). Without `STTX` only the flag
    // is set.
    void SetMessage(const RString& text);
    // Clears the message. Without force, nothing more happens when the view
    // shows its default text already and that text has not changed;
    // otherwise it is invalidated (drawn at once with drawNow).
    void RestoreDefault(bool drawNow, bool force);

    // ---- What the status view changes of the view.
    // The text list id becomes 6501; `STTX` is made when missing: at {2, 2},
    // this view's size less {4, 4}, determiners 5, centred.
    void AfterTreeRead(RDocument* document) override;
    // The default text into `STTX` (no message shown), then the bevel frame.
    void DrawContent(const RRect& area) override;

    // ---- Fields.
    // `STTX` when it is a static text; nil when it is gone.
    RStaticText* TextView();
    bool ShowsMessage() const { return messageShown_ != 0; }
    std::uint16_t TextListId() const { return textListId_; }
    void SetTextListId(std::uint16_t id) { textListId_ = id; }
    const RString& CurrentText() const { return currentText_; }

private:
    std::uint8_t messageShown_ = 0;
    std::uint16_t textListId_ = 0;
    RString255 currentText_;
};

class TStatusViewInBar : public TStatusView {
public:
    // The status view's, then the bar text (item 1 of STR# 180).
    void AfterTreeRead(RDocument* document) override;
    // The front window's title, else the bar text; false while a progress
    // task runs.
    bool GetDefaultText(RString& text) override;

    const RString& BarText() const { return barText_; }

private:
    RString255 barText_;
};

// Shows the window's own bar (the subview `barId`) exactly while the
// application's panel window is hidden, making room for it: `APLY` moves
// right of the bar, the scroller (`SCRL`, else `VIEW`) starts its horizontal
// scroll bar after it and `BOTL` grows by its width; hiding undoes each.
// Nothing happens without the bar or when it shows as wanted already.
void UpdateWindowStatusBar(RView& window, RFourCharCode barId);
