// The wizard views on their own: registration by name, the grid's geometry
// from the prototype, selection by item and the follow button's title, the
// icon cache, drawing through the prototype, the highlight frames, clicks,
// the more-information dialog, and the text panel's wrapping.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/object.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/icon_view.h"
#include "framework/controls/scroll_bar.h"
#include "framework/controls/static_text.h"
#include "framework/platform/icon_suites.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/wizard.h"

namespace wizard_tests {

using window_testing::RWindowBed;

std::vector<std::string> Lines(const std::vector<std::string>& log, const char* prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// Seven items, their flags (six-byte elements, the flag at offset 4: items 2
// and 5 have none) and a follow button.
class Wizard : public ::testing::Test {
protected:
    Wizard() : flags(6) {
        bed.window->Show();
        bed.window->Activate(true);
        RegisterControlUnit();
        for (int i = 0; i < 7; ++i) {
            items[i].title = ("Item " + std::to_string(i + 1)).c_str();
            items[i].number = static_cast<std::int16_t>(700 + i);
            data.items.push_back(&items[i]);
            std::uint8_t element[6] = {};
            const std::uint16_t flag = (i == 1 || i == 4) ? 0 : 1;
            std::memcpy(element + 4, &flag, 2);
            flags.Append(element);
        }
        follow = new RScrollBar;
        follow->Initialize(bed.window, {170, 10}, {16, 100}, kSizeKept, kSizeKept, kHorizontalBar, 0, 0, 10);
        context.followButton = follow;
        context.retitlesFollowButton = true;
    }
    // A grid `width` wide (its width stored, not the sum of its columns).
    TWizardGridView* MakeGrid(std::int32_t width) {
        auto* grid = new TWizardGridView;
        grid->InitTable(nullptr, bed.window, {0, 0}, {150, width}, kSizeStored, kSizeStored, 0, 0, 0, 0, false, false,
                        0, 0, true);
        return grid;
    }
    // A prototype of that size with a title text `TITL`.
    static std::unique_ptr<TWizardCell> Prototype(std::int32_t height, std::int32_t width) {
        auto cell = std::make_unique<TWizardCell>();
        cell->MoveResize({0, 0, height, width}, false);
        auto* title = new RStaticText;
        title->SetIdentifier(RFourCharCode(kWizardTitleId));
        cell->AddSubview(title);
        title->MoveResize({0, 0, 16, width}, false);
        cell->AfterTreeRead(nullptr);
        return cell;
    }
    std::string FollowTitle() {
        RString255 title;
        follow->GetTitle(title);
        return title.CStr();
    }

    RWindowBed bed;
    RProgramResourceFile program;
    TWizardItem items[7];
    TWizardData data;
    RArray flags;
    TWizardContext context;
    RScrollBar* follow = nullptr;
};

TEST_F(Wizard, TheFourClassesAreRegisteredByName) {
    for (const char* name : {"TWizardCell", "TWizardGridView", "RWizardMoreInfo", "RTextPanel"}) {
        RObject* object = NewObjectOfClass(name);
        EXPECT_NE(object, nullptr) << name;
        delete object;
    }
}

TEST_F(Wizard, TheGridTakesItsGeometryFromThePrototype) {
    TWizardGridView* grid = MakeGrid(300);
    context.retitlesFollowButton = false;
    grid->SetWizardData(Prototype(50, 100), true, &context, &data, &flags, 4);
    EXPECT_EQ(grid->Columns(), 3);
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->ItemOfCell({2, 2}), 4);  // item 5 (index 4) at column 2, row 2
    EXPECT_TRUE(grid->IsValidCell({1, 3}));
    EXPECT_FALSE(grid->IsValidCell({2, 3}));
    EXPECT_FALSE(grid->IsValidCell({3, 3}));
    RPoint16 selected;
    grid->FirstSelectedCell(selected);
    EXPECT_EQ(selected, (RPoint16{1, 2}));  // n = 4: row 2, column 1
    // Set again with a wider prototype: the old rows and columns go.
    grid->SetWizardData(Prototype(40, 150), false, &context, &data, &flags, 7);
    EXPECT_EQ(grid->Columns(), 2);
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->RowHeight(4), 40);
}

TEST_F(Wizard, NarrowGridsAndBadPrototypesAreRefused) {
    TWizardGridView* grid = MakeGrid(50);
    grid->SetWizardData(Prototype(50, 100), false, &context, &data, &flags, 1);
    EXPECT_EQ(grid->Columns(), 1);  // narrower than the prototype: still one column
    EXPECT_EQ(grid->Rows(), 7);
    EXPECT_EQ(RaisedBy([&] { grid->SetWizardData(Prototype(50, 0), false, &context, &data, &flags, 1); }), kErrGeneral);
    EXPECT_EQ(RaisedBy([&] { grid->SetWizardData(nullptr, false, &context, &data, &flags, 1); }), kErrNilPointer);
    EXPECT_EQ(RaisedBy([&] { grid->SetWizardData(Prototype(50, 100), false, &context, nullptr, &flags, 1); }),
              kErrNilPointer);
    EXPECT_EQ(grid->Rows(), 0);
    // Wider than the table's most columns: the rows follow the columns it took.
    TWizardData many;
    many.items.assign(32767, &items[0]);
    TWizardGridView* wide = MakeGrid(40000);
    wide->SetWizardData(Prototype(10, 1), false, nullptr, &many, nullptr, 32767);
    EXPECT_EQ(wide->Columns(), 32766);
    EXPECT_EQ(wide->Rows(), 2);
    RPoint16 selected;
    wide->FirstSelectedCell(selected);
    EXPECT_EQ(selected, (RPoint16{1, 2}));
}

TEST_F(Wizard, ArrowKeysStayOnTheItems) {
    TWizardGridView* grid = MakeGrid(300);
    grid->SetWizardData(Prototype(50, 100), true, &context, &data, &flags, 6);  // column 3, row 2
    REvent event;
    event.kind = REventKind::kKeyDown;
    event.character = 31;  // down, onto the cell after item 7
    EXPECT_EQ(RaisedBy([&] { EXPECT_TRUE(grid->ProcessKeyDown(event)); }), kNothingRaised);
    RPoint16 selected;
    grid->FirstSelectedCell(selected);
    EXPECT_EQ(selected, (RPoint16{3, 2}));
    event.character = 28;  // left, onto item 5
    grid->ProcessKeyDown(event);
    grid->FirstSelectedCell(selected);
    EXPECT_EQ(selected, (RPoint16{2, 2}));
    EXPECT_EQ(FollowTitle(), "&Finish");
}

TEST_F(Wizard, ASelectionRetitlesTheFollowButtonByTheItemsFlag) {
    TWizardGridView* grid = MakeGrid(300);
    grid->SetWizardData(Prototype(50, 100), true, &context, &data, &flags, 1);
    EXPECT_EQ(FollowTitle(), "&Next >");
    grid->SelectCell({2, 1}, false, false, true);  // item 2 has no flag
    EXPECT_EQ(FollowTitle(), "&Finish");
    grid->SelectCell({3, 1}, false, false, true);
    EXPECT_EQ(FollowTitle(), "&Next >");
    // Flags shorter than the items: -1, nothing read past them.
    RArray shortFlags(6);
    std::uint8_t element[6] = {0, 0, 0, 0, 1, 0};
    shortFlags.Append(element);
    grid->SetWizardData(Prototype(50, 100), true, &context, &data, &shortFlags, 1);
    EXPECT_EQ(RaisedBy([&] { grid->SelectCell({2, 2}, false, false, true); }), kErrGeneral);
    EXPECT_EQ(RaisedBy([&] { grid->SetWizardData(Prototype(50, 100), true, &context, &data, nullptr, 3); }),
              kErrGeneral);
    // With the flag test off every item gives the first title.
    grid->SetWizardData(Prototype(50, 100), false, &context, &data, nullptr, 5);
    EXPECT_EQ(FollowTitle(), "&Next >");
}

TEST_F(Wizard, TheIconCacheIsMadeOnceFromTheFirstPicture) {
    RResourceFile* programFile = gCurrentResourceFile;
    RTemporaryResourceFile file{R"(
        resource 'PICT' 700 { picture = { legend = [('a', (0, 0, 0))]  rows = ["aaa", "aaa"] } }
    )"};
    // The program's file behind it has the colour table that icons index.
    file.File()->SetNextFile(programFile);
    data.file = file.File();
    const std::int32_t id = WizardIconForItem(data, 0);
    EXPECT_EQ(id, (std::int32_t{file.File()->Id()} << 16) | 700);
    EXPECT_EQ(items[0].iconId, id);
    ASSERT_TRUE(data.iconCache);
    EXPECT_EQ(data.iconCache->Capacity(), 6);
    EXPECT_TRUE(data.iconCache->Dithers());
    RIconSuiteCache* cache = data.iconCache.get();
    EXPECT_EQ(WizardIconForItem(data, 3), (std::int32_t{file.File()->Id()} << 16) | 703);
    EXPECT_EQ(data.iconCache.get(), cache);
}

TEST_F(Wizard, CellsAreDrawnThroughThePrototypeAndFramedForStatesFourAndOne) {
    RResourceFile* programFile = gCurrentResourceFile;
    std::string pictures;
    for (int id = 700; id < 707; ++id)
        pictures += "resource 'PICT' " + std::to_string(id) +
                    " { picture = { legend = [('a', (0, 0, 0))]  rows = [\"aaa\", \"aaa\"] } }\n";
    RTemporaryResourceFile file{pictures};
    // The program's file behind it has the colour table that icons index.
    file.File()->SetNextFile(programFile);
    data.file = file.File();
    TWizardGridView* grid = MakeGrid(300);
    context.retitlesFollowButton = false;
    std::unique_ptr<TWizardCell> prototype = Prototype(50, 100);
    auto* picture = new RPicture;
    picture->SetIdentifier(RFourCharCode(kWizardPictureId));
    prototype->AddSubview(picture);
    picture->MoveResize({16, 0, 50, 100}, false);
    prototype->AfterTreeRead(nullptr);
    grid->SetWizardData(std::move(prototype), false, &context, &data, &flags, 1);
    bed.Native()->port.log.clear();
    grid->DrawNow();
    const std::vector<std::string> texts = Lines(bed.Native()->port.log, "DrawTextInRect");
    ASSERT_EQ(texts.size(), 7u);  // the two cells after item 7 draw nothing
    EXPECT_NE(texts[4].find("\"Item 5\""), std::string::npos) << texts[4];
    // Each item's picture, from the dithering cache.
    const std::vector<std::string> images = Lines(bed.Native()->port.log, "DrawImage");
    ASSERT_EQ(images.size(), 7u);
    EXPECT_NE(images[0].find("mode 5"), std::string::npos) << images[0];
    EXPECT_EQ(grid->Prototype()->Superview(), nullptr);
    RRectRegion cells;
    cells.AddRect({1, 1, 2, 2});
    struct Case {
        std::int16_t from;
        std::int16_t to;
        const char* pen;
    };
    const Case cases[] = {{1, 4, "SetPen 4 0 2 0000 0000 0000"}, {4, 1, "SetPen 4 0 2 ffff ffff ffff"}, {1, 2, nullptr},
                          {4, 3, nullptr}};
    for (const Case& c : cases) {
        bed.Native()->port.log.clear();
        grid->HiliteCells(cells, c.from, c.to);
        const std::vector<std::string> pens = Lines(bed.Native()->port.log, "SetPen");
        if (!c.pen) {
            EXPECT_TRUE(pens.empty()) << c.from << ">" << c.to;
            continue;
        }
        ASSERT_EQ(pens.size(), 1u);
        EXPECT_EQ(pens[0], c.pen);
        EXPECT_EQ(Lines(bed.Native()->port.log, "OutlineRect").size(), 1u);
    }
}

TEST_F(Wizard, DoubleClicksChooseOrGoBackWithAlt) {
    std::vector<std::string> log;
    window_testing::gLog = &log;
    auto* host = window_testing::MakeLoggingView(bed.window, "Host", {0, 0, 150, 300});
    auto* grid = new TWizardGridView;
    grid->InitTable(nullptr, host, {0, 0}, {150, 300}, kSizeStored, kSizeStored, 0, 0, 0, 0, false, false, 0, 0, true);
    grid->SetWizardData(Prototype(50, 100), false, nullptr, &data, nullptr, 2);
    auto* previous = window_testing::MakeLoggingView(bed.window, "Prev", {160, 0, 180, 60});
    previous->commandNumber = 7;
    REvent event;
    event.clickCount = 2;
    grid->ClickHook({25, 150}, &event, {});  // the selected cell, item 2
    EXPECT_EQ(log, (std::vector<std::string>{"command Host 34 from     "}));
    log.clear();
    event.altKey = true;
    grid->ClickHook({25, 150}, &event, {});
    EXPECT_EQ(log, (std::vector<std::string>{"command Prev 7 from Prev"}));
    // A double click on a cell that is not selected selects as a click does.
    log.clear();
    event.altKey = false;
    const std::int32_t queued = bed.application.QueuedCount();
    grid->ClickHook({25, 50}, &event, {});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(bed.application.QueuedCount(), queued + 1);
    window_testing::gLog = nullptr;
}

// A panel that keeps the last text it was given, and is found by the
// command that dismisses its dialog.
std::string gPanelText;
RView* gOpenPanel = nullptr;
class RRecordingPanel final : public RTextPanel {
public:
    RRecordingPanel() { gOpenPanel = this; }
    ~RRecordingPanel() override {
        gPanelText.assign(Text() ? Text() : "", static_cast<std::size_t>(TextLength()));
        gOpenPanel = nullptr;
    }
};
KESTRIN_REGISTER_CLASS(RRecordingPanel, "RRecordingPanel");

// Performed in the modal run: dismisses the front dialog.
class RDismissFront final : public RCommand {
public:
    RDismissFront() : RCommand(0, nullptr, false, false, nullptr) {}
    void Perform() override {
        RWindow* dialog = gOpenPanel ? gOpenPanel->OwningWindow() : nullptr;
        if (dialog && dialog->DialogBehavior()) dialog->DialogBehavior()->Dismiss(RFourCharCode(kOkButtonIdentifier), false);
        else Application()->SetQuitting(true);
    }
};

TEST_F(Wizard, MoreInformationOpensItsDialogWithTheText) {
    RTemporaryResourceFile file{R"(
        class RRecordingPanel : RTextPanel {}
        resource 'View' 9515 {
            root = RWindow {
                size = (100, 200)  kind_code = 1
                behaviors = [ RDialogBehavior { identifier = 'dlog'  modal = 1 } ]
                subviews = [ RRecordingPanel { identifier = 'INFO'  size = (80, 180) } ]
            }
        }
    )"};
    auto* more = new RWizardMoreInfo;
    more->Init(nullptr, bed.window, {}, {20, 20}, kSizeKept, kSizeKept);
    more->SetFile(file.File());
    more->SetText("A longer text", 13);
    RView* button = window_testing::MakeLoggingView(bed.window, "More", {30, 0, 50, 60});
    RView* other = window_testing::MakeLoggingView(bed.window, "Othr", {60, 0, 80, 60});
    const std::int32_t made = bed.platform.windowsMade;
    const std::int32_t deleted = bed.platform.windowsDeleted;
    more->ProcessCommand(kCommandControlHit, other, nullptr);
    EXPECT_EQ(bed.platform.windowsMade, made);
    gPanelText.clear();
    bed.application.QueueCommand(new RDismissFront);
    EXPECT_EQ(RaisedBy([&] { more->ProcessCommand(kCommandControlHit, button, nullptr); }), kNothingRaised);
    EXPECT_EQ(gPanelText, "A longer text");
    // Opened, posed and closed.
    EXPECT_EQ(bed.platform.windowsMade, made + 1);
    EXPECT_EQ(bed.platform.windowsDeleted, deleted + 1);
}

TEST_F(Wizard, TheProgramsDialogHoldsItsPanelAndTheTitles) {
    RView* dialog = GetViewLoader().NewView(nullptr, nullptr, kWizardMoreInfoViewId, {}, true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<RTextPanel*>(dialog->FindViewById(RFourCharCode(kWizardInfoPanelId))), nullptr);
    delete dialog;
    RString255 title;
    FetchListString(title, kWizardFollowTitlesId, 2);
    EXPECT_STREQ(title.CStr(), "&Finish");
}

class TextPanel : public ::testing::Test {
protected:
    TextPanel() {
        bed.window->Show();
        panel = new RTextPanel;
        panel->Init(nullptr, bed.window, {0, 0}, {200, 100}, kSizeKept, kSizeKept);
        // 12-point text measures 6 pixels a byte: 16 bytes fit between the margins.
        panel->SetMargins({2, 2, 2, 2}, false);
    }
    std::vector<std::string> Draw(const std::string& text) {
        panel->SetText(text.data(), static_cast<std::int32_t>(text.size()));
        bed.Native()->port.log.clear();
        panel->DrawContent(panel->Extent());
        return Lines(bed.Native()->port.log, "DrawTextInRect");
    }
    static std::string Padded(const std::string& text) { return text + std::string(256 - text.size(), ' '); }

    RWindowBed bed;
    RTextPanel* panel = nullptr;
};

TEST_F(TextPanel, ShortTextsAreDrawnWholeLongerOnesWrapped) {
    const std::string whole(255, 'a');
    std::vector<std::string> lines = Draw(whole);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "DrawTextInRect 0 0 200 100 \"" + whole + "\" 0 8");
    // 256 bytes: the panel breaks them into lines of 16 pixels, 96 wide.
    lines = Draw(Padded("one two three four five six seven"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "DrawTextInRect 2 2 18 98 \"one two three \" 0 8");
    EXPECT_EQ(lines[1], "DrawTextInRect 18 2 34 98 \"four five six \" 0 8");
    EXPECT_EQ(lines[2], "DrawTextInRect 34 2 50 98 \"seven \" 0 8");
}

TEST_F(TextPanel, LineEndsSpacesAndTheLastWord) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // LF then CR: the line ends and one empty line follows.
        {"ab\n\rcd " + std::string(250, ' '), {"ab ", " ", "cd "}},
        // Runs of spaces count as one.
        {"ab     cd " + std::string(250, ' '), {"ab cd "}},
        // The last word without a space after it still shows.
        {std::string(251, ' ') + "x end", {" x end "}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = Draw(c.text);
        std::vector<std::string> texts;
        for (const std::string& line : lines) {
            const std::size_t open = line.find('"');
            texts.push_back(line.substr(open + 1, line.rfind('"') - open - 1));
        }
        EXPECT_EQ(texts, c.lines) << c.text.substr(0, 12);
    }
}

TEST_F(TextPanel, LongWordsAndTextsAreCutNotOverrun) {
    // A word of 40 bytes is drawn with its first 31; a text of 100 KB ends.
    std::vector<std::string> lines = Draw(std::string(40, 'w') + " " + std::string(250, ' '));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"" + std::string(31, 'w') + " \""), std::string::npos) << lines[0];
    std::string big;
    while (big.size() < 100 * 1024) big += "word ";
    lines = Draw(big);
    EXPECT_EQ(lines.size(), (big.size() / 5 + 2) / 3);
}

TEST_F(TextPanel, EachCharacterIsMeasuredOnce) {
    EXPECT_EQ(panel->CharWidth('a'), 6);
    RTextStyle large("A", 20, 0);
    bed.Native()->port.SetFont(large);
    EXPECT_EQ(panel->CharWidth('a'), 6);   // from the cache
    EXPECT_EQ(panel->CharWidth('b'), 10);  // measured now, in the port's font
}

}  // namespace wizard_tests
