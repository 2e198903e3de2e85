// The plug-in chooser: the list's rows are the records' kind names, a double
// click is command 1, which presses `ok  `, and the arrows move the selection
// within the list.
#include <gtest/gtest.h>

#include <vector>

#include "framework/handlers/commands.h"
#include "imaging/plugins/plugin_dialog.h"
#include "imaging/plugins/plugin_scan.h"
#include "imaging/tests/plugin_test_support.h"
#include "imaging/tests/process_test_support.h"

namespace {

// Stands for the dialog's OK button: its command number, and the commands
// it was given.
class RRecordingButton final : public RView {
public:
    // The tests look for 77 in `seen`, which tells a press of this button from the command 1 that
    // a double click sends.
    std::int32_t GetCommandNumber() override { return 77; }
    void ProcessCommand(std::int32_t number, RObject*, void*) override { seen.push_back(number); }
    std::vector<std::int32_t> seen;
};

class PlugInChooserTest : public ::testing::Test {
protected:
    // dialog_ must stay declared before bed_: members are initialised in declaration order, and
    // bed_ is built from the dialog_ pointer.
    PlugInChooserTest() : dialog_(new TPlugDialog), bed_(dialog_) {
        ScanPlugInFolder(records_.list, RString255(BuiltPlugInFolder().c_str()), RFourCharCode(kFormatModuleKind));
        list_ = new TPlugListView;
        list_->SetIdentifier(RFourCharCode(kPlugInListIdentifier));
        dialog_->AddSubview(list_);
        list_->MoveResize({0, 0, 100, 200}, false);
        // The list gets the address of the fixture's own records. The scan has to come first,
        // because the row count below is read from them.
        list_->SetPlugInList(&records_.list);
        list_->InsertColumns(1, 1, 200);
        list_->AppendRows(static_cast<std::int16_t>(records_.Count()));
        ok_ = new RRecordingButton;
        ok_->SetIdentifier(RFourCharCode(kPlugInOkIdentifier));
        dialog_->AddSubview(ok_);
    }
    // The key goes to the dialog and not to the list, so the arrow tests cover the dialog's part
    // too.
    void Key(std::uint16_t character) {
        REvent event;
        event.kind = REventKind::kKeyDown;
        event.character = character;
        dialog_->ProcessKeyDown(event);
    }

    RPlugInScanEnvironment env_;
    RPlugInList records_;
    TPlugDialog* dialog_;
    RProgressBed bed_;
    TPlugListView* list_ = nullptr;
    RRecordingButton* ok_ = nullptr;
};

TEST_F(PlugInChooserTest, RowsShowTheKindNames) {
    ASSERT_EQ(list_->Rows(), 6);
    RString255 text;
    list_->GetRowText(1, text);
    EXPECT_STREQ(text.CStr(), "BMP (VX)");
    list_->GetRowText(6, text);
    EXPECT_STREQ(text.CStr(), "TIFF (VX)");
    // Rows count from 1, so 7 is one past the last. The text still holds "TIFF (VX)" here, so the
    // call has to empty it.
    list_->GetRowText(7, text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(PlugInChooserTest, ADoubleClickPressesOk) {
    list_->SelectRow(2, false, false, true);
    REvent click;
    click.kind = REventKind::kMouseDown;
    click.clickCount = 2;
    list_->ClickHook({0, 0}, &click, {});
    EXPECT_EQ(ok_->seen, std::vector<std::int32_t>{77});
    // Given straight to the dialog, the command must press the button again without a click.
    dialog_->ProcessCommand(kPlugInChosenCommand, nullptr, nullptr);
    EXPECT_EQ(ok_->seen, (std::vector<std::int32_t>{77, 77}));
}

TEST_F(PlugInChooserTest, ArrowsMoveWithinTheList) {
    list_->SelectRow(1, false, false, true);
    Key(kPlugInUpKey);
    EXPECT_EQ(list_->FirstSelectedRow(), 1);
    Key(kPlugInDownKey);
    EXPECT_EQ(list_->FirstSelectedRow(), 2);
    // Row 6 is the last, so Down leaves it selected, as Up left row 1 above.
    list_->SelectRow(6, false, false, true);
    Key(kPlugInDownKey);
    EXPECT_EQ(list_->FirstSelectedRow(), 6);
    Key(kPlugInUpKey);
    EXPECT_EQ(list_->FirstSelectedRow(), 5);
}

}  // namespace
