/*
 * Shows a wizard's items as a grid of icon, title and help text, and longer explanations in a
 * separate modal window. The grid keeps one prototype cell and, for each cell it draws, adds it to
 * the view tree, fills it from the item and removes it again. SetWizardData has to run first;
 * until then nothing is drawn. Selecting a cell also chooses the follow button's title through the
 * shared context. Icon ids and their cache are made on first use and kept in the wizard data. The
 * text panel wraps long text itself.
 */
#include "framework/windows/wizard.h"

#include <algorithm>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object.h"
#include "core/resource_file.h"
#include "framework/controls/icon_view.h"
#include "framework/controls/platform_control.h"
#include "framework/controls/static_text.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/image.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/view_loader.h"
#include "framework/windows/window.h"

KESTRIN_REGISTER_CLASS(TWizardCell, "TWizardCell");
KESTRIN_REGISTER_CLASS(TWizardGridView, "TWizardGridView");
KESTRIN_REGISTER_CLASS(RWizardMoreInfo, "RWizardMoreInfo");
KESTRIN_REGISTER_CLASS(RTextPanel, "RTextPanel");

namespace {

constexpr std::uint32_t kPictType = FourCharCode("PICT");
constexpr std::int16_t kWizardIconCapacity = 6;
// Where an item's flag lies in its element of the item flags.
constexpr std::int32_t kItemFlagOffset = 4;
// Cannot collide with a measured width, since those are stored from non-negative 16-bit values and
// reach at most 32767.
constexpr std::uint16_t kUnmeasured = 65535;

// The result is never null and always ends in a zero byte. A negative length counts as 0, and null
// bytes with a positive length give a buffer of zeros.
std::unique_ptr<char[]> CopyBytes(const char* bytes, std::int32_t length) {
    if (length < 0) length = 0;
    auto copy = std::make_unique<char[]>(static_cast<std::size_t>(length) + 1);
    if (length > 0 && bytes) std::memcpy(copy.get(), bytes, static_cast<std::size_t>(length));
    copy[static_cast<std::size_t>(length)] = 0;
    return copy;
}

}  // namespace

TWizardData::TWizardData() = default;
TWizardData::~TWizardData() = default;

// ---- TWizardCell ------------------------------------------------------------------------

void TWizardCell::AfterTreeRead(RDocument* document) {
    RView::AfterTreeRead(document);
    picture_ = FindViewById(RFourCharCode(kWizardPictureId));
    title_ = FindViewById(RFourCharCode(kWizardTitleId));
    help_ = FindViewById(RFourCharCode(kWizardHelpId));
}

// A part that is absent or of another class is skipped, so a cell layout may leave any of them
// out. An icon id of 0 does not touch the picture.
void TWizardCell::SetContent(RIconSuiteCache* cache, std::int32_t iconId, const RString& title, const RString& help) {
    if (auto* picture = dynamic_cast<RPicture*>(picture_); picture && iconId != 0) picture->SetIcon(cache, iconId);
    if (auto* text = dynamic_cast<RStaticText*>(title_)) text->SetText(title, false);
    if (auto* text = dynamic_cast<RStaticText*>(help_)) text->SetText(help, false);
}

// ---- TWizardGridView --------------------------------------------------------------------

TWizardGridView::~TWizardGridView() {
    if (prototype_) prototype_->SetContent(nullptr, 0, gEmptyString, gEmptyString);
}

// Cells count from 1 and items from 0, row by row: with 3 columns, row 2 and column 3 give 1 * 3 +
// 3 - 1 = item 5.
std::int32_t TWizardGridView::ItemOfCell(RPoint16 cell) const {
    return (cell.v - 1) * std::int32_t{Columns()} + cell.h - 1;
}

void TWizardGridView::SetWizardData(std::unique_ptr<TWizardCell> prototype, bool flagTest, TWizardContext* context,
                                    TWizardData* data, RArray* itemFlags, std::int16_t n) {
    // The old rows and columns go before anything is checked, so a refusal further down leaves an
    // empty grid. The grid takes over the prototype but only points to the data, flags and
    // context, which must outlive its use of them.
    DeleteRows(1, Rows());
    DeleteColumns(1, Columns());
    RaiseIfNull(data);
    if (prototype_) {
        prototype_->SetContent(nullptr, 0, gEmptyString, gEmptyString);
        prototype_.reset();
    }
    RaiseIfNull(prototype.get());
    const RPoint cellSize = prototype->Size();
    // A prototype of no width would give no column count at all.
    if (cellSize.h <= 0) RaiseError(kErrGeneral, 0);
    prototype_ = std::move(prototype);
    // These fields are set before rows are added and a cell is selected, because IsValidCell and
    // SelectCell read them.
    data_ = data;
    itemFlags_ = itemFlags;
    context_ = context;
    flagTest_ = flagTest ? 1 : 0;
    const std::int32_t count = data->ItemCount();
    if (count > 0) {
        // At least one column, however narrow the grid.
        AppendColumns(static_cast<std::int16_t>(std::clamp<std::int32_t>(Size().h / cellSize.h, 1, 32767)),
                      ClampToShort(cellSize.h));
        // The rows and the item's cell follow the columns the table took (it
        // holds at most 32,766).
        const std::int32_t columns = std::max<std::int32_t>(Columns(), 1);
        // Rounds up so that a partly filled last row is counted: 7 items in 3 columns give (7 + 2)
        // / 3 = 3 rows.
        AppendRows(static_cast<std::int16_t>((count + columns - 1) / columns), ClampToShort(cellSize.v));
        // The starting item n counts from 1, and any value outside the items selects nothing. With
        // 3 columns, n = 5 lands in column 2 of row 2.
        if (n >= 1 && n <= count)
            SelectCell({static_cast<std::int16_t>((n - 1) % columns + 1), static_cast<std::int16_t>((n - 1) / columns + 1)},
                       false, true, true);
        ScrollIntoView(true);
    }
    if (context_ && context_->cellSizeView) context_->TellCellSize(*context_->cellSizeView, cellSize);
}

bool TWizardGridView::IsValidCell(RPoint16 cell) {
    // The last row may have cells with no item behind them; they exist in the table but are
    // refused here.
    return RTableView::IsValidCell(cell) && data_ && ItemOfCell(cell) < data_->ItemCount();
}

void TWizardGridView::HiliteCells(const RRectRegion& cells, std::int16_t from, std::int16_t to) {
    // Only a change to 4 or to 1 is drawn. For 4 the cells are framed in the default colour; for 1
    // the same frame is drawn in the background colour, which wipes it out.
    if (from == to || (to != 4 && to != 1) || !Focus(true)) return;
    RRectRegion& region = TableScratchRegion(0);
    CellRegionToPortRegion(cells, region);
    RPort* port = DrawingPort();
    const RColorRGB16 color = to == 4 ? RColorRGB16{} : BackgroundColor();
    port->SetPen(4, 0, 2, color.red, color.green, color.blue);
    region.FrameRects(*port);
    port->ResetPen();
    // The scratch region is not owned by this view, so it is emptied after use.
    region.Clear();
}

void TWizardGridView::DrawCell(RPoint16 cell, const RRect& rect) {
    if (!data_ || !prototype_) return;
    const std::int32_t item = ItemOfCell(cell);
    if (item < 0 || item >= data_->ItemCount() || !data_->items[static_cast<std::size_t>(item)]) return;
    const TWizardItem& record = *data_->items[static_cast<std::size_t>(item)];
    // Fetched before the prototype joins the tree: this call may read an image and fail, and at
    // this point there is nothing to undo.
    const std::int32_t iconId = WizardIconForItem(*data_, static_cast<std::int16_t>(item));
    TWizardCell& cellView = *prototype_;
    AddSubview(&cellView);
    // The prototype is only lent to the tree while it draws.
    RGuarded(
        [&] {
            cellView.MoveToPoint({rect.top, rect.left}, false);
            cellView.SetContent(data_->iconCache.get(), iconId, record.title, record.help);
            // Drawing uses the cell view's own coordinates, so the height and width of the
            // rectangle are laid off from its local origin.
            const RPoint origin = cellView.LocalOrigin();
            cellView.DrawTree({origin.v, origin.h, origin.v + rect.Span(0), origin.h + rect.Span(1)});
        },
        [&](RFailureFrame& failure) {
            // Without this, a failed draw would leave the prototype attached as a subview while
            // prototype_ still owns it.
            RemoveSubview(&cellView);
            RaiseError(failure.error, failure.message);
        });
    RemoveSubview(&cellView);
}

void TWizardGridView::SelectCell(RPoint16 cell, bool extend, bool redraw, bool select) {
    RTableView::SelectCell(cell, extend, redraw, select);
    RPoint16 first;
    FirstSelectedCell(first);
    // A zero cell means nothing is selected, and the button keeps its title.
    if (first == RPoint16{}) return;
    // Without the flag test every item passes. Otherwise the item passes when its flag is not
    // zero, which picks title 1 over title 2.
    bool passes = !flagTest_;
    if (!passes) {
        const std::int32_t item = ItemOfCell(first);
        // Flags shorter than the items, or elements too short for a flag,
        // are refused rather than read past.
        if (!itemFlags_ || item < 0 || item >= itemFlags_->Count() ||
            itemFlags_->ElementSize() < kItemFlagOffset + 2)
            RaiseError(kErrGeneral, 0);
        std::uint16_t flag = 0;
        // The array counts from 1, so item 0 is element 1. The flag is copied bytewise because its
        // address in the element need not be aligned.
        std::memcpy(&flag, static_cast<const std::uint8_t*>(itemFlags_->At(item + 1)) + kItemFlagOffset, sizeof flag);
        passes = flag != 0;
    }
    if (!context_) return;
    RString255 title;
    const std::int32_t index = passes ? 1 : 2;
    if (context_->file) context_->file->FetchListString(title, kWizardFollowTitlesId, index);
    else FetchListString(title, kWizardFollowTitlesId, index);
    if (context_->retitlesFollowButton && context_->followButton) context_->followButton->SetTitle(title, true);
}

void TWizardGridView::ClickHook(RPoint point, REvent* event, RPoint16 extra) {
    if (event && event->clickCount == 2) {
        // With Alt held, a double click stands for the previous button. It ends here even when
        // that button is missing or disabled, so the table never sees it.
        if (event->IsAltKeyDown()) {
            RWindow* window = OwningWindow();
            RView* previous = window ? window->FindViewById(RFourCharCode(kWizardPreviousButtonId)) : nullptr;
            if (previous && previous->IsEnabled())
                previous->ProcessCommand(previous->GetCommandNumber(), previous, nullptr);
            return;
        }
        RPoint16 cell;
        // Only a double click on a selected cell that has an item triggers the default button;
        // elsewhere it goes on to the table as an ordinary click.
        if (CellAtPoint(point, cell) != kCellPartNone && IsValidCell(cell) && IsCellSelected(cell)) {
            ProcessCommand(kCommandTableDefaultButton, this, nullptr);
            return;
        }
    }
    RTableView::ClickHook(point, event, extra);
}

std::int32_t WizardIconForItem(TWizardData& data, std::int16_t index) {
    if (index < 0 || index >= data.ItemCount() || !data.items[static_cast<std::size_t>(index)]) return 0;
    TWizardItem& item = *data.items[static_cast<std::size_t>(index)];
    // The first item asked for sets the icon size for all: its image is read just to learn the
    // dimensions, then dropped. The cache is stored only once it is fully set up, so a failure
    // before that lets the next call try again.
    if (!data.iconCache) {
        std::unique_ptr<RImage> image(seam::NewPlatformImage());
        RaiseIfNull(image.get());
        RImage::ReadResource(*image, data.file, kPictType, item.number);
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int16_t depth = 0;
        image->Dimensions(width, height, depth);
        image.reset();
        auto cache = std::make_unique<RIconSuiteCache>(0, ClampToShort(width), ClampToShort(height),
                                                       kWizardIconCapacity, kWizardIconCapacity);
        cache->SetPictureMode(true);
        cache->SetDithering(true);
        data.iconCache = std::move(cache);
    }
    if (item.iconId == 0) {
        const std::uint32_t file = data.file ? data.file->Id() : (gCurrentResourceFile ? gCurrentResourceFile->Id() : 0);
        // The file id fills the upper 16 bits and the item number the lower: file 3 and number 128
        // give 3 * 65536 + 128 = 196736. The cast to 16 unsigned bits keeps a negative number from
        // spilling into the file part.
        item.iconId = static_cast<std::int32_t>((file << 16) | static_cast<std::uint16_t>(item.number));
    }
    return item.iconId;
}

// ---- RWizardMoreInfo --------------------------------------------------------------------

void RWizardMoreInfo::SetText(const char* bytes, std::int32_t length) {
    text_ = CopyBytes(bytes, length);
    length_ = std::max(length, 0);
}

void RWizardMoreInfo::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    if (number != kCommandControlHit) {
        RView::ProcessCommand(number, source, data);
        return;
    }
    auto* from = dynamic_cast<REventHandler*>(source);
    // Hits from any other control end here and are not passed to the base class.
    if (!from || !(from->Identifier() == RFourCharCode(kWizardMoreButtonId))) return;
    RView* opened = GetViewLoader().OpenWindowFromFile(file_, kWizardMoreInfoViewId, nullptr);
    RaiseIfNull(opened);
    auto* window = dynamic_cast<RWindow*>(opened);
    if (!window) {
        delete opened;
        RaiseError(kErrGeneral, 0);
    }
    // The panel makes its own copy of the text. If the panel is not found, the window still opens,
    // without the text.
    if (auto* panel = dynamic_cast<RTextPanel*>(window->FindViewById(RFourCharCode(kWizardInfoPanelId))))
        panel->SetText(text_.get(), length_);
    // PoseModally closes the window itself when it fails.
    window->PoseModally();
    window->Close();
}

// ---- RTextPanel -------------------------------------------------------------------------

RTextPanel::RTextPanel() { std::fill(std::begin(widths_), std::end(widths_), kUnmeasured); }

void RTextPanel::SetText(const char* bytes, std::int32_t length) {
    text_ = CopyBytes(bytes, length);
    length_ = std::max(length, 0);
}

RPort* RTextPanel::PanelPort() {
    RPort* port = nullptr;
    // A panel in no window, on a platform that gives no port, has none.
    RGuarded([&] { port = DrawingPort(); },
             [&](RFailureFrame& failure) {
                 // Only a nil pointer error is read as having no port; other failures go on to the
                 // caller.
                 if (failure.error != kErrNilPointer) RaiseError(failure.error, failure.message);
             });
    return port;
}

std::int16_t RTextPanel::CharWidth(std::uint8_t character) {
    if (widths_[character] != kUnmeasured) return static_cast<std::int16_t>(widths_[character]);
    RPort* port = PanelPort();
    // The 0 is not remembered, so the character is measured properly once a port is available.
    if (!port) return 0;
    RString15 one;
    one.AssignBytes(&character, 1);
    const std::int16_t width = port->TextWidth(one);
    widths_[character] = static_cast<std::uint16_t>(width < 0 ? 0 : width);
    return static_cast<std::int16_t>(widths_[character]);
}

void RTextPanel::DrawContent(const RRect&) {
    RPort* port = PanelPort();
    if (!port) return;
    port->ResetPen();
    // Short text fits one string and is left to the port to lay out; longer text is broken into
    // lines by DrawWrapped.
    if (length_ <= kMaxWholeText) {
        RString255 whole;
        whole.AssignBytes(text_.get(), length_);
        port->DrawTextInRect(LocalToPortRect({0, 0, Size().v, Size().h}), whole, 0, 8);
        return;
    }
    DrawWrapped(*port);
}

void RTextPanel::DrawWrapped(RPort& port) {
    const RRect& margins = Margins();
    const std::int32_t available = Size().h - margins.left - margins.right;
    const std::int32_t lineHeight = TextStyle().Size() + 4;
    std::int32_t top = margins.top;
    RString255 line;
    std::int64_t lineWidth = 0;
    char word[kMaxWord];
    std::int32_t wordLength = 0;
    std::int64_t wordWidth = 0;
    const std::int16_t spaceWidth = CharWidth(' ');

    auto drawLine = [&] {
        const RRect rect{top, margins.left, top + lineHeight, margins.left + available};
        port.DrawTextInRect(LocalToPortRect(rect), line, 0, 8);
        top += lineHeight;
        line.AssignBytes("", 0);
        lineWidth = 0;
    };
    // The pending word goes onto the line with one space, starting a new
    // line first when it does not fit (a line that is still empty keeps it:
    // breaking there would only add a blank line above it).
    auto placeWord = [&] {
        // With 100 available and 70 used, a word of 40 starts a new line, while one of 30 just
        // fits. The space after a word is added to the width only afterwards, so it never pushes
        // its own word over the edge.
        if (lineWidth + wordWidth > available && lineWidth > 0) drawLine();
        // A full line takes no more bytes; their widths still count.
        RString31 piece;
        piece.AssignBytes(word, wordLength);
        line.Append(piece);
        line.Append(" ");
        lineWidth += wordWidth + spaceWidth;
        wordLength = 0;
        wordWidth = 0;
    };

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.get());
    for (std::int32_t i = 0; i < length_; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte != ' ' && byte != '\n' && byte != '\r') {
            // Bytes beyond kMaxWord are not kept, but their widths still count, so an overlong
            // word takes up its full measure when lines are broken.
            if (wordLength < kMaxWord) word[wordLength++] = static_cast<char>(byte);
            wordWidth += CharWidth(byte);
            continue;
        }
        // Also runs when no word is pending, as for a line break directly after another; then only
        // a space is added, and the break below draws a blank line.
        placeWord();
        if (byte == '\n' || byte == '\r') drawLine();
        while (i + 1 < length_ && bytes[i + 1] == ' ') ++i;
    }
    // Text that does not end in a separator still has a word pending. The line being built has not
    // been drawn either, since only breaks draw lines, so both are finished here.
    if (wordLength > 0 || wordWidth > 0) placeWord();
    drawLine();
}
