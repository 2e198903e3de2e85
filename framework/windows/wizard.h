// The wizard views: a grid of items drawn through one prototype cell
// (TWizardGridView, TWizardCell), a more-information view whose button opens
// a dialog with a long text (RWizardMoreInfo), and the panel that shows that
// text word-wrapped (RTextPanel). All four are registered by name and read
// from View resources; no part of the program makes a wizard yet, so the
// owner's records (TWizardData, TWizardContext) are the ones a future owner
// fills.
//
// The grid: SetWizardData takes the prototype cell over and lays the items
// out in as many columns of the prototype's width as the grid is wide (at
// least one) and as many rows as they need; the item of a cell is
// (row - 1) x columns + column - 1, and cells past the last item are not
// valid. A double click on the selected cell sends 34 along the grid's chain
// (the dialog behavior chooses and dismisses); with Alt it presses the
// window's view `Prev` instead. A selection retitles the follow button with
// item 1 (the item's flag is set, or the flag test is off) or 2 of STR# 9551.
//
// The text panel draws a text of up to 255 bytes in one call, wrapped by the
// port; a longer one it wraps itself into lines of its text style's size + 4,
// between its margins: words of at most 31 bytes and lines of at most 255 are
// drawn (the bytes beyond still take their width), runs of spaces count as
// one, LF and CR end a line. Character widths are measured once each.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/rstring.h"
#include "framework/controls/control.h"
#include "framework/controls/table_view.h"

class RIconSuiteCache;
class RPlatformControl;
class RResourceFile;

inline constexpr std::int16_t kWizardMoreInfoViewId = 9515;
inline constexpr std::int16_t kWizardFollowTitlesId = 9551;
// The wizard's view identifiers.
inline constexpr std::uint32_t kWizardChoiceId = FourCharCode("CHOI");
inline constexpr std::uint32_t kWizardPageId = FourCharCode("MWPG");
inline constexpr std::uint32_t kWizardDialogId = FourCharCode("MWDG");
inline constexpr std::uint32_t kWizardMoreId = FourCharCode("MORE");
inline constexpr std::uint32_t kWizardPictureId = FourCharCode("PREV");
inline constexpr std::uint32_t kWizardTitleId = FourCharCode("TITL");
inline constexpr std::uint32_t kWizardHelpId = FourCharCode("HELP");
inline constexpr std::uint32_t kWizardMoreButtonId = FourCharCode("More");
inline constexpr std::uint32_t kWizardInfoPanelId = FourCharCode("INFO");
inline constexpr std::uint32_t kWizardPreviousButtonId = FourCharCode("Prev");

// One item of the owner's list.
struct TWizardItem {
    RString255 title;
    // The id of its PICT and the low half of its icon id.
    std::int16_t number = 0;
    RString255 help;
    // 0 until WizardIconForItem computes it.
    std::int32_t iconId = 0;
};

// The owner's list of items (not the grid's).
struct TWizardData {
    TWizardData();
    ~TWizardData();
    // The items in order; the records are the owner's (not freed here).
    std::vector<TWizardItem*> items;
    std::int16_t ItemCount() const { return static_cast<std::int16_t>(items.size()); }
    // The file of the items' pictures (nil: the current chain).
    RResourceFile* file = nullptr;
    // Made on first need by WizardIconForItem.
    std::unique_ptr<RIconSuiteCache> iconCache;
};

// What a selection tells the owner (not the grid's).
struct TWizardContext {
    virtual ~TWizardContext() = default;
    // The view that is told the cell size: by default it takes that size.
    virtual void TellCellSize(RView& view, RPoint size) { view.SetSize(size, true); }
    // Set: a selection retitles the follow button.
    bool retitlesFollowButton = false;
    RPlatformControl* followButton = nullptr;
    // The file of STR# 9551 (nil: the current chain).
    RResourceFile* file = nullptr;
    RView* cellSizeView = nullptr;
};

class TWizardCell : public RView {
public:
    // Finds `PREV`, `TITL` and `HELP` (nil when missing).
    void AfterTreeRead(RDocument* document) override;
    // The picture (an RPicture) shows the icon when the id is not 0; the title
    // and help texts (static texts) take theirs without redraw.
    virtual void SetContent(RIconSuiteCache* cache, std::int32_t iconId, const RString& title, const RString& help);

    RView* Picture() const { return picture_; }
    RView* Title() const { return title_; }
    RView* Help() const { return help_; }

private:
    RView* picture_ = nullptr;
    RView* title_ = nullptr;
    RView* help_ = nullptr;
};

class TWizardGridView : public RTableView {
public:
    ~TWizardGridView() override;

    // Removes every row and column, takes the prototype over (the old one is
    // cleared and deleted), lays the items out and selects item n (1-based).
    // -5 for nil data or a nil prototype, -1 for a prototype of no width.
    virtual void SetWizardData(std::unique_ptr<TWizardCell> prototype, bool flagTest, TWizardContext* context,
                               TWizardData* data, RArray* itemFlags, std::int16_t n);
    // The item index of a cell (0-based).
    std::int32_t ItemOfCell(RPoint16 cell) const;

    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    bool IsValidCell(RPoint16 cell) override;
    // A frame 2 pixels wide round the cells: black for state 4, the
    // background for state 1 (which erases it); nothing for the others.
    void HiliteCells(const RRectRegion& cells, std::int16_t from, std::int16_t to) override;
    // The prototype, filled with the item, drawn at the cell.
    void DrawCell(RPoint16 cell, const RRect& rect) override;
    // The table's selection, then the follow button's title. -1 when the
    // flag test is on and the item has no flag.
    void SelectCell(RPoint16 cell, bool extend, bool redraw, bool select) override;

    TWizardCell* Prototype() const { return prototype_.get(); }
    TWizardData* Data() const { return data_; }

private:
    TWizardData* data_ = nullptr;
    RArray* itemFlags_ = nullptr;
    TWizardContext* context_ = nullptr;
    std::uint8_t flagTest_ = 1;
    std::unique_ptr<TWizardCell> prototype_;
};

// The item's icon id: (the file's number << 16) | the item's number, stored in
// the item. The first call makes the data's icon cache, its cells the size of
// the item's PICT (capacity and maximum 6, picture mode, dithering).
std::int32_t WizardIconForItem(TWizardData& data, std::int16_t index);

class RWizardMoreInfo : public RView {
public:
    // Command 3 from `More` opens View 9515 from the view's file, hands the
    // text to its panel `INFO` and poses it modally; 3 from elsewhere does
    // nothing; other commands go on.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    void SetText(const char* bytes, std::int32_t length);
    void SetFile(RResourceFile* file) { file_ = file; }
    const char* Text() const { return text_.get(); }
    std::int32_t TextLength() const { return length_; }

private:
    std::unique_ptr<char[]> text_;
    std::int32_t length_ = 0;
    RResourceFile* file_ = nullptr;
};

class RTextPanel : public RControl {
public:
    RTextPanel();
    // Replaces the text with a copy (a zero byte added).
    void SetText(const char* bytes, std::int32_t length);
    // The width of one character, measured by the drawing port the first
    // time and cached; 0 without a port (nothing cached).
    std::int16_t CharWidth(std::uint8_t character);
    void DrawContent(const RRect& area) override;

    const char* Text() const { return text_.get(); }
    std::int32_t TextLength() const { return length_; }

    static constexpr std::int32_t kMaxWholeText = 255;
    static constexpr std::int32_t kMaxWord = 31;
    static constexpr std::int32_t kMaxLine = 255;

private:
    // The port, nil when there is none.
    RPort* PanelPort();
    void DrawWrapped(RPort& port);

    std::unique_ptr<char[]> text_;
    std::int32_t length_ = 0;
    std::uint16_t widths_[256];
};
