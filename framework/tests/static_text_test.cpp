// Static and editable text: reading (justification, the STR# text, a bad
// justification), the parameter texts, the accelerator, the keys and the
// length check, the edit commands and their menu enabling, the validation
// when the field resigns the target, and the caret's idle time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "framework/controls/static_text.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace static_text_tests {

using window_testing::RWindowBed;

const std::string kTextSource = window_testing::kValidationAlertSource + R"(
    resource 'STR#' 700 { strings = [ "&Name:", "Second" ] }
    resource 'View' 700 {
        root = RView {
            size = (200, 300)
            subviews = [
                RStaticText { identifier = 'lft1'  size = (16, 80)  justification = system  title_list = 700 },
                RStaticText { identifier = 'rgt '  size = (16, 80)  justification = right  title_list = 700
                              title_index = 2 },
                RStaticText { identifier = 'cen '  size = (16, 80)  justification = centre  title_list = 999 },
                REditText { identifier = 'one '  location = (40, 0)  size = (30, 80)  vertical = current
                            maximum_length = 4 },
                REditText { identifier = 'many'  location = (80, 0)  size = (40, 80)  maximum_length = 0
                            options = multi_line },
            ]
        }
    }
    resource 'View' 701 {
        root = RView { size = (10, 10)  subviews = [ RStaticText { size = (10, 10)  justification = 2 } ] }
    }
)";

class StaticTexts : public ::testing::Test {
protected:
    StaticTexts() {
        bed.window->Show();
        RegisterControlUnit();
    }
    ~StaticTexts() override {
        RStaticText::SetParameterTexts(gEmptyString, gEmptyString, gEmptyString, gEmptyString);
        InitLookAndFeel();
    }
    // The tree of View 700 in the window.
    RView* ReadTree() {
        RView* root = GetViewLoader().NewView(nullptr, nullptr, 700, {}, true);
        if (root) bed.window->AddSubview(root);
        return root;
    }
    static bool HasFrame(RView* view) {
        if (!view->Drawers()) return false;
        for (const RDrawerList::Entry& entry : view->Drawers()->Entries())
            if (entry.drawer->TypeCode() == FourCharCode("fram")) return true;
        return false;
    }
    template <class T>
    T* Find(RView* root, const char (&id)[5]) {
        return dynamic_cast<T*>(root->FindViewById(RFourCharCode(FourCharCode(id))));
    }
    std::vector<std::string> TextLines() {
        std::vector<std::string> lines;
        for (const std::string& line : bed.Native()->port.log)
            if (line.rfind("DrawTextInRect", 0) == 0) lines.push_back(line);
        return lines;
    }
    static void Key(REvent& event, std::uint16_t character) {
        event.kind = REventKind::kKeyDown;
        event.character = character;
    }

    RWindowBed bed;
    RTemporaryResourceFile file{kTextSource};
};

TEST_F(StaticTexts, JustificationsTextsAndABadJustification) {
    RView* root = ReadTree();
    ASSERT_NE(root, nullptr);
    auto* left = Find<RStaticText>(root, "lft1");
    auto* right = Find<RStaticText>(root, "rgt ");
    auto* centre = Find<RStaticText>(root, "cen ");
    ASSERT_TRUE(left && right && centre);
    EXPECT_EQ(left->Justification(), kJustifyLeft);
    EXPECT_EQ(right->Justification(), kJustifyRight);
    EXPECT_EQ(centre->Justification(), kJustifyCentre);
    EXPECT_STREQ(left->StoredText().CStr(), "&Name:");
    EXPECT_EQ(left->Accelerator(), 'N');
    EXPECT_STREQ(right->StoredText().CStr(), "Second");
    // A missing list gives an empty text.
    EXPECT_TRUE(centre->StoredText().IsEmpty());
    EXPECT_EQ(left->TypeCode(), kStaticTextTypeCode);
    // Justification 2 is no resource value: the read fails and leaves nothing.
    const std::int32_t made = bed.platform.controls.textEditsMade;
    EXPECT_EQ(RaisedBy([&] { GetViewLoader().NewView(nullptr, nullptr, 701, {}, true); }), kErrGeneral);
    EXPECT_EQ(bed.platform.controls.textEditsMade, made);
}

TEST_F(StaticTexts, ParametersArePutInOncePerMarker) {
    struct Case {
        const char* text;
        const char* expanded;
    };
    RStaticText::SetParameterTexts(RString31("file^0.txt"), RString31("^2"), RString31("two"), RString31(""));
    const Case cases[] = {
        {"plain", "plain"},
        {"Open ^0?", "Open file^0.txt?"},
        {"^0^0", "file^0.txtfile^0.txt"},
        // ^1 puts in ^2, which the later pass for ^2 expands; ^3 is empty.
        {"[^1|^3]", "[two|]"},
        {"^", "^"},
        {"^9", "^9"},
    };
    RStaticText text;
    for (const Case& c : cases) {
        RHeapString value(c.text);
        text.ExpandParameters(value);
        EXPECT_STREQ(value.CStr(), c.expanded) << c.text;
    }
    // Drawing uses them, in the justification and options of the field.
    auto* shown = new RStaticText;
    shown->Initialize(bed.window, {10, 10}, {20, 100}, kSizeKept, kSizeKept, kNoTextList, 0);
    EXPECT_FALSE(shown->REventHandler::IsEnabled());
    shown->SetText(RString31("Name: ^0"), false);
    shown->SetJustification(kJustifyRight, false);
    shown->SetWraps(false, false);
    bed.Native()->port.log.clear();
    shown->DrawNow();
    ASSERT_EQ(TextLines().size(), 1u);
    EXPECT_NE(TextLines()[0].find("Name: file^0.txt"), std::string::npos) << TextLines()[0];
    EXPECT_NE(TextLines()[0].find(" 2 14"), std::string::npos) << TextLines()[0];
}

TEST_F(StaticTexts, TheAcceleratorMovesTheTargetToTheControlInside) {
    RView* root = ReadTree();
    ASSERT_NE(root, nullptr);
    auto* label = Find<RStaticText>(root, "lft1");
    auto* field = new REditText;
    field->Initialize(label, {0, 0}, {16, 40}, 10);
    EXPECT_TRUE(label->TryAccelerator('N'));
    EXPECT_EQ(bed.application.GetTarget(), field);
    EXPECT_FALSE(label->TryAccelerator('X'));
    field->SetDimmed(true, false, false);
    bed.application.SetTarget(&bed.application);
    EXPECT_FALSE(label->TryAccelerator('N'));
    EXPECT_EQ(bed.application.GetTarget(), &bed.application);
}

TEST_F(StaticTexts, AFieldMadeWhileReadWithItsHeightLengthAndLines) {
    bed.platform.controls.caretBlinkTicks = 33;
    RView* root = ReadTree();
    ASSERT_NE(root, nullptr);
    auto* one = Find<REditText>(root, "one ");
    auto* many = Find<REditText>(root, "many");
    ASSERT_TRUE(one && many);
    ASSERT_NE(one->TextEdit(), nullptr);
    EXPECT_FALSE(bed.platform.controls.TextEditOf(one)->multiLine);
    EXPECT_TRUE(bed.platform.controls.TextEditOf(many)->multiLine);
    EXPECT_EQ(one->GetMaximumLength(), 4);
    EXPECT_EQ(many->GetMaximumLength(), 32767);
    // Vertical determiner 2: the standard height, centred where it was placed; flat insets of 2.
    EXPECT_EQ(one->Size().v, 16);
    EXPECT_EQ(one->Location().v, 47);
    EXPECT_EQ(one->Margins(), (RRect{2, 2, 2, 2}));
    // Single-line fields get a frame; multi-line ones do not.
    EXPECT_TRUE(HasFrame(one));
    EXPECT_FALSE(HasFrame(many));
    EXPECT_EQ(one->IdleFrequency(), 16);
    // The caret blinks in phase 1 when the field shows.
    one->Idle(kIdleContinues);
    EXPECT_EQ(bed.platform.controls.TextEditOf(one)->blinks, 1);
    // Without a text edit every operation does nothing.
    bed.platform.controls.refuseTextEdits = true;
    auto* bare = new REditText;
    bare->Initialize(bed.window, {150, 0}, {16, 50}, 5);
    EXPECT_EQ(bare->TextEdit(), nullptr);
    RHeapString out("kept");
    bare->GetText(out);
    EXPECT_STREQ(out.CStr(), "kept");
    REvent key;
    Key(key, 'a');
    EXPECT_TRUE(bare->ProcessKeyDown(key));
    EXPECT_TRUE(bare->ProcessMenuCommand(kCommandPaste));
    EXPECT_EQ(bare->ValidateBeforeResign(), kValid);
}

TEST_F(StaticTexts, KeysTheLengthCheckAndTheViewsKeys) {
    RView* root = ReadTree();
    ASSERT_NE(root, nullptr);
    auto* one = Find<REditText>(root, "one ");
    auto* many = Find<REditText>(root, "many");
    RTestTextEdit& edit = *bed.platform.controls.TextEditOf(one);
    // Made while the tree was read, outside any window; from here on every call is attached.
    edit.callsWhileParked = 0;
    one->SetText(RString31("abcd"), false);
    ASSERT_TRUE(one->MakeTarget());
    struct Case {
        std::int16_t start;
        std::int16_t end;
        std::uint16_t character;
        const char* after;
        bool refused;
    };
    // Maximum length 4, holding "abcd".
    const Case cases[] = {
        {4, 4, 'e', "abcd", true},   // nothing selected: refused
        {4, 4, ' ', "abcd", true},   // a space counts like any character
        {1, 3, 'x', "axd", false},   // two selected: accepted
        {3, 3, 8, "ax", false},      // a backspace inserts nothing
    };
    for (const Case& c : cases) {
        one->SetSelection(c.start, c.end, false);
        const auto queued = bed.application.QueuedCount();
        REvent key;
        Key(key, c.character);
        EXPECT_TRUE(one->ProcessKeyDown(key));
        EXPECT_EQ(edit.text, c.after) << c.character;
        EXPECT_EQ(bed.application.QueuedCount() > queued, c.refused) << c.character;
    }
    // Return, Enter, Tab and Escape go to the view; Return is text in a multi-line field.
    for (std::uint16_t c : {3, 9, 13, 27}) {
        REvent key;
        Key(key, c);
        one->ProcessKeyDown(key);
    }
    EXPECT_EQ(edit.text, "ax");
    RTestTextEdit& lines = *bed.platform.controls.TextEditOf(many);
    REvent ret;
    Key(ret, 13);
    ASSERT_TRUE(many->MakeTarget());
    many->ProcessKeyDown(ret);
    EXPECT_EQ(lines.text, "\r");
    // Every call reached the text edit while it was attached.
    EXPECT_EQ(edit.callsWhileParked, 0);
    EXPECT_EQ(edit.window, nullptr);
}

// A field that takes digits only.
class RDigitsField final : public REditText {
public:
    std::int16_t FindInvalidCode() override {
        RHeapString text;
        GetText(text);
        for (std::int32_t i = 0; i < text.Length(); ++i)
            if (text.CharAt(i) < '0' || text.CharAt(i) > '9') return kInvalidNotANumber;
        return REditText::FindInvalidCode();
    }
};

TEST_F(StaticTexts, ResigningValidatesReportsAndKeepsTheTarget) {
    struct Case {
        const char* typed;
        const char* clipboard;
        const char* message;
    };
    const Case cases[] = {
        {"12", "345678", "too long"},  // pasted beyond the maximum of 5
        {"12", "ab", "number"},        // letters where the field takes digits
        {"12", "3", nullptr},          // valid: the target moves on
    };
    for (const Case& c : cases) {
        auto* field = new RDigitsField;
        field->Initialize(bed.window, {10, 10}, {16, 80}, 5);
        auto* other = new REditText;
        other->Initialize(bed.window, {40, 10}, {16, 80}, 5);
        field->SetText(RString31(c.typed), false);
        ASSERT_TRUE(field->MakeTarget());
        bed.platform.controls.clipboard = c.clipboard;
        EXPECT_TRUE(field->ProcessMenuCommand(kCommandPaste));
        const bool moved = other->MakeTarget();
        EXPECT_EQ(moved, c.message == nullptr) << c.clipboard;
        if (c.message) {
            EXPECT_EQ(bed.application.GetTarget(), field);
            // The last accepted text comes back.
            EXPECT_EQ(bed.platform.controls.TextEditOf(field)->text, c.typed);
            while (bed.application.QueuedCount() > 0) bed.application.ProcessNextCommand();
            ASSERT_FALSE(bed.platform.dialogs.empty());
            ASSERT_FALSE(bed.platform.dialogs.back().itemTexts.empty());
            EXPECT_NE(bed.platform.dialogs.back().itemTexts.back().find(c.message), std::string::npos);
        } else {
            // Resigning kept the edit (the paste replaced the text, all selected on activation).
            EXPECT_STREQ(field->StoredText().CStr(), "3");
        }
        bed.application.SetTarget(&bed.application);
        delete field;
        delete other;
    }
}

TEST_F(StaticTexts, EditCommandsAnnounceTheChangeAndEnableTheirItems) {
    auto* field = new REditText;
    field->Initialize(bed.window, {10, 10}, {16, 80}, 20);
    field->SetText(RString31("hello"), false);
    RTestTextEdit& edit = *bed.platform.controls.TextEditOf(field);
    field->SetSelection(1, 3, false);
    EXPECT_TRUE(field->ProcessMenuCommand(kCommandCut));
    EXPECT_EQ(edit.text, "hlo");
    EXPECT_EQ(bed.platform.controls.clipboard, "el");
    EXPECT_TRUE(field->ProcessMenuCommand(kUndoCommand));
    EXPECT_EQ(edit.text, "hello");
    EXPECT_TRUE(field->ProcessMenuCommand(kCommandSelectAll));
    std::int16_t start = 0;
    std::int16_t end = 0;
    field->GetSelection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    EXPECT_TRUE(field->ProcessMenuCommand(kCommandClear));
    EXPECT_EQ(edit.text, "");
    EXPECT_FALSE(field->ProcessMenuCommand(77));
    // The commands' items are enabled while the field sets up the menus.
    RTestDocumentServices services;
    field->ProcessSetupMenus();
    for (std::int32_t command : {101, 103, 104, 105, 106, 110})
        EXPECT_EQ(services.enabledCommands.count(command), 1u) << command;
}

}  // namespace static_text_tests
