// Unit number fields: the pop-up made while reading and the layout around
// it, a unit chosen in the pop-up (the stored value stays), stepping and
// dragging by shown units, the program's units and factors, and factor
// resources that are missing or too short.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/resource_file.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/popup_view.h"
#include "framework/controls/unit_fields.h"
#include "framework/documents/menu_item_list.h"
#include "framework/tests/number_fields_testing.h"
#include "framework/tests/resource_fixture.h"
#include "framework/views/view_loader.h"
#include "tools/resource_compiler.h"

namespace unit_fields_tests {

using number_fields_testing::FindField;
using number_fields_testing::RFieldBed;
using number_fields_testing::RManualTicks;

const char* const kUnitSource = R"(
    resource 'MEAS' 0 { factor = 1.0 }
    resource 'MEAS' 1 { factor = 72.0 }
    resource 'MEAS' 2 { factor = 12.0 }
    resource 'CMNU' 1800 { menu_id = 118  title = "Units"  items = [ { text = "pt" }, { text = "in" }, { text = "pc" } ] }
    resource 'STR#' 1800 { strings = ["Units"] }
    resource 'View' 700 {
        root = RView {
            size = (200, 300)
            subviews = [
                TUnitNumberText { identifier = 'unit'  location = (10, 10)  size = (20, 200)  command = 1600
                                  value = 72.0 },
                TUnitNumberText { identifier = 'dim '  location = (40, 10)  size = (20, 200)  dimmed = 1 },
            ]
        }
    }
)";

constexpr RFixed Points(std::int32_t n) { return RFixed(n << 16); }

class UnitFields : public ::testing::Test {
protected:
    UnitFields() {
        RegisterControlUnit();
        root = GetViewLoader().NewView(nullptr, fields.parent, 700, {}, true);
        unit = FindField<TUnitNumberText>(root, "unit");
        dimmed = FindField<TUnitNumberText>(root, "dim ");
    }
    // The pop-up's native list chooses the unit, as a click on it would.
    void ChooseUnit(std::int16_t index) {
        RTestTrack track;
        track.thumb = index;
        track.clicked = true;
        fields.bed.platform.controls.trackScript.push_back(track);
        const RPoint at = unit->Popup()->LocalToWindow({5, 5});
        REvent event;
        ASSERT_TRUE(fields.bed.window->MouseDown(at, &event, {}));
        fields.RunQueue();
    }

    RFieldBed fields;
    RTemporaryResourceFile file{kUnitSource};
    RView* root = nullptr;
    TUnitNumberText* unit = nullptr;
    TUnitNumberText* dimmed = nullptr;
};

TEST_F(UnitFields, ThePopupAndTheLayoutFromTheRight) {
    ASSERT_TRUE(unit && dimmed);
    RPopupView* popup = unit->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Superview(), unit);
    RRect frame;
    popup->GetFrame(frame);
    EXPECT_EQ(frame, (RRect{0, 140, 20, 200}));
    EXPECT_EQ(popup->GetCommandNumber(), kCommandUnitChosen);
    EXPECT_EQ(popup->CountItems(), 3);
    EXPECT_EQ(popup->GetValue(), 1);
    EXPECT_STREQ(popup->Title().CStr(), "Units");
    EXPECT_EQ(popup->TextStyle().Size(), unit->TextStyle().Size());
    // The arrows sit left of a 5-pixel gap before the pop-up; the text left of the arrows.
    ASSERT_NE(unit->Arrows(), nullptr);
    unit->Arrows()->GetFrame(frame);
    EXPECT_EQ(frame, (RRect{0, 123, 20, 135}));
    RRect content;
    unit->ContentRect(content);
    EXPECT_EQ(content.right, 123);
    unit->GetContentRect(content);
    EXPECT_EQ(content.right, 135);
    EXPECT_TRUE(unit->HitTestPoint({5, 130}));
    EXPECT_FALSE(unit->HitTestPoint({5, 137}));
    EXPECT_TRUE(unit->HitTestPoint({5, 150}));
    // The gap shows the arrow.
    fields.bed.platform.shellLog.clear();
    unit->AdjustCursor({5, 137}, nullptr);
    EXPECT_EQ(fields.Cursors(), std::vector<std::string>{"cursor 1"});
    // In points the stored 72.0 shows as it is; a dimmed field's pop-up is dimmed too.
    EXPECT_EQ(fields.Shown(*unit), "72.00");
    EXPECT_TRUE(dimmed->Popup()->IsDimmed());
}

TEST_F(UnitFields, AChosenUnitShowsTheStoredValueInThatUnit) {
    ChooseUnit(2);
    EXPECT_EQ(unit->Popup()->GetValue(), 2);
    EXPECT_EQ(fields.Shown(*unit), "1.00");
    EXPECT_EQ(unit->GetFixedValue(), Points(72));
    EXPECT_EQ(unit->UnitScale(), Points(72));
    // The choice goes on up the chain.
    const std::vector<std::string> commands = fields.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "command prnt 1602 from     "), commands.end());
    ChooseUnit(3);
    EXPECT_EQ(fields.Shown(*unit), "6.00");
    // Typed text is in the unit shown.
    fields.Type(*unit, "2");
    EXPECT_EQ(unit->GetFixedValue(), Points(24));
}

TEST_F(UnitFields, TheArrowsStepAndDragByShownUnits) {
    RManualTicks ticks;
    ChooseUnit(2);
    EXPECT_EQ(unit->StepAmount(true), Points(72).value);
    unit->ProcessCommand(kArrowPartUp, unit->Arrows(), nullptr);
    EXPECT_EQ(unit->GetFixedValue(), Points(144));
    EXPECT_EQ(fields.Shown(*unit), "2.00");
    // Three pixels up from the grip: three inches more, snapped to whole inches.
    fields.Type(*unit, "1.5");
    RNumberArrows& arrows = *unit->Arrows();
    RPoint point{10, 6};
    RNumberArrowsTracker tracker(arrows, point);
    tracker.TrackStep(0, point, point, point, false);
    point = {7, 6};
    tracker.TrackStep(1, point, point, point, true);
    EXPECT_EQ(unit->GetFixedValue(), Points(4 * 72));
    EXPECT_EQ(fields.Shown(*unit), "4.00");
}

TEST_F(UnitFields, TheCurrentUnitAndTheAbstractSlots) {
    SetCurrentMeasureUnit(3);
    unit->ApplyCurrentUnit();
    SetCurrentMeasureUnit(1);
    EXPECT_EQ(unit->Popup()->GetValue(), 3);
    EXPECT_EQ(fields.Shown(*unit), "6.00");
    EXPECT_EQ(unit->UnitsMenuId(), 1800);
    EXPECT_EQ(unit->UnitResourceType(), FourCharCode("MEAS"));
    TUnitNumberBase base;
    EXPECT_EQ(RaisedBy([&] { base.CurrentUnit(); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { base.PopupWidth(); }), kErrAbstractCall);
    // The base reads its factors from MEAS too.
    EXPECT_DOUBLE_EQ(base.UnitFactor(2), 72.0);
}

TEST(UnitResources, TheProgramsUnitsAndFactors) {
    RTestPlatform platform;
    RProgramResourceFile program;
    TUnitNumberText field;
    const double factors[] = {1.0, 72.0, 72.0 / 25.4, 720.0 / 25.4, 12.0};
    for (std::int16_t unit = 1; unit <= 5; ++unit)
        EXPECT_NEAR(field.UnitFactor(unit), factors[unit - 1], 1.0 / 65536) << unit;
    RMenuItemList units(kUnitsMenuId);
    ASSERT_EQ(units.CountItems(), 5);
    EXPECT_STREQ(units.GetItemText(1).CStr(), "Points");
    EXPECT_STREQ(units.GetItemText(5).CStr(), "Picas");
    RString255 title;
    FetchListString(title, kUnitsTitleList, 1);
    EXPECT_FALSE(title.IsEmpty());
}

TEST(UnitResources, AMissingOrShortFactorDeletesTheField) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> factor;  // empty: no MEAS 0
        std::int16_t error;
    };
    const Case cases[] = {
        {"missing", {}, kErrNilPointer},
        {"short", {0x00, 0x01}, kErrGeneral},
    };
    for (const Case& c : cases) {
        RFieldBed fields;
        rescomp::RResourceCompiler compiler;
        compiler.AddStandardTemplates();
        compiler.AddSource(kUnitSource, "units.rdef");
        std::vector<rescomp::RResourceEntry> entries;
        for (rescomp::RResourceEntry& entry : compiler.Compile()) {
            if (entry.type == rescomp::FourCharCode("MEAS") && entry.id == 0) {
                if (c.factor.empty()) continue;
                entry.data = c.factor;
            }
            entries.push_back(std::move(entry));
        }
        RTemporaryResourceFile file(std::move(entries));
        EXPECT_EQ(RaisedBy([&] { GetViewLoader().NewView(nullptr, fields.parent, 700, {}, true); }), c.error)
            << c.name;
        EXPECT_EQ(fields.parent->SubviewCount(), 0) << c.name;
        // The pop-up went with the field, native list and all, and the field's text edit.
        const RTestControlDoubles& doubles = fields.bed.platform.controls;
        EXPECT_GT(doubles.controlsMade, 0) << c.name;
        EXPECT_EQ(doubles.controlsMade, doubles.controlsDeleted) << c.name;
        EXPECT_EQ(doubles.textEditsMade, doubles.textEditsDeleted) << c.name;
    }
}

}  // namespace unit_fields_tests
