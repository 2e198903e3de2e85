// The type-ahead and Tab behaviors: the prefix and its timeout, the keys that
// pass, and Tab cycling through fields with disabled, grouped and dimmed ones
// and a subtree that keeps Tab out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/controls/static_text.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_behaviors.h"
#include "framework/windows/application_tab_behavior.h"

namespace view_behaviors_tests {

using window_testing::RWindowBed;

// A view that records the prefixes handed to it.
class RPrefixView final : public RView {
public:
    void ExtraHook(void* value) override { prefixes.emplace_back(static_cast<RString*>(value)->CStr()); }
    std::vector<std::string> prefixes;
};

void Key(REvent& event, std::uint16_t character, std::uint32_t time = 0) {
    event.kind = REventKind::kKeyDown;
    event.character = character;
    event.time = time;
}

TEST(TypeAhead, ThePrefixGrowsUntilTheTimeoutAndOtherKeysPass) {
    struct Step {
        std::uint16_t character;
        std::uint32_t time;
        bool alt;
        bool taken;
        const char* prefix;
    };
    const Step steps[] = {
        {'a', 1000, false, true, "a"},   {'b', 1059, false, true, "ab"},  // within 60 ticks
        {'c', 1119, false, true, "c"},                                    // 60 after the last: anew
        {13, 1120, false, false, "c"},   {9, 1121, false, false, "c"},    // below 32: passed on
        {'d', 1122, true, false, "c"},                                    // Alt: passed on
        {200, 1123, false, false, "c"},  {'d', 1124, false, true, "cd"},
    };
    RPrefixView owner;
    auto* behavior = new RTypeAheadBehavior;
    owner.AddBehavior(behavior);
    for (const Step& s : steps) {
        REvent event;
        Key(event, s.character, s.time);
        event.altKey = s.alt;
        const std::size_t before = owner.prefixes.size();
        EXPECT_EQ(behavior->ProcessKeyDown(event) && owner.prefixes.size() > before, s.taken) << s.time;
        EXPECT_STREQ(behavior->Prefix().CStr(), s.prefix) << s.time;
    }
    EXPECT_EQ(owner.prefixes, (std::vector<std::string>{"a", "ab", "c", "cd"}));
    // The prefix stops at 63 characters.
    behavior->SetTimeout(1000000);
    for (int i = 0; i < 80; ++i) {
        REvent event;
        Key(event, 'x', 2000);
        behavior->ProcessKeyDown(event);
    }
    EXPECT_EQ(behavior->Prefix().Length(), 63);
}

class TabNavigation : public ::testing::Test {
protected:
    TabNavigation() {
        bed.window->Show();
        // Three fields in list order, then a group that keeps Tab out, then the last field.
        for (int i = 0; i < 3; ++i) fields.push_back(MakeField(bed.window, 10 + 30 * i));
        group = new RView;
        group->Init(nullptr, bed.window, {100, 10}, {50, 200}, kSizeKept, kSizeKept);
        grouped = MakeField(group, 0);
        last = MakeField(bed.window, 170);
        bed.window->AddBehavior(behavior);
    }
    REditText* MakeField(RView* parent, std::int32_t v) {
        auto* field = new REditText;
        field->Initialize(parent, {v, 10}, {16, 80}, 20);
        field->SetCanBeTarget(true);
        return field;
    }
    void Tab(bool shift = false) {
        REvent event;
        Key(event, 9);
        event.shiftKey = shift;
        EXPECT_TRUE(behavior->ProcessKeyDown(event));
    }
    REventHandler* Target() { return bed.application.GetTarget(); }

    RWindowBed bed;
    std::vector<REditText*> fields;
    RView* group = nullptr;
    REditText* grouped = nullptr;
    REditText* last = nullptr;
    RViewTabBehavior* behavior = new RViewTabBehavior;
};

TEST_F(TabNavigation, TabAndShiftTabCycleOverTheCandidates) {
    // The group's field is a candidate while Tab may enter the group.
    ASSERT_TRUE(fields[1]->MakeTarget());
    struct Step {
        bool shift;
        REditText* expected;
    };
    const std::vector<Step> steps = {{false, fields[2]}, {false, grouped}, {false, last}, {false, fields[0]},
                                     {true, last},       {true, grouped},  {true, fields[2]}};
    for (const Step& s : steps) {
        Tab(s.shift);
        EXPECT_EQ(Target(), s.expected);
    }
}

TEST_F(TabNavigation, DisabledHiddenDimmedAndClosedSubtreesAreSkipped) {
    group->SetTabsIntoSubviews(false);
    fields[1]->SetDimmed(true, false, true);
    ASSERT_TRUE(fields[0]->MakeTarget());
    Tab();
    EXPECT_EQ(Target(), fields[2]);
    Tab();
    EXPECT_EQ(Target(), last);
    fields[0]->REventHandler::SetEnabled(false);
    fields[2]->SetShown(false, false);
    Tab();
    EXPECT_EQ(Target(), last);
    // Other keys go on.
    REvent other;
    Key(other, 'a');
    behavior->ProcessKeyDown(other);
    EXPECT_EQ(Target(), last);
}

TEST_F(TabNavigation, WithoutATargetTheFirstCandidateIsTaken) {
    bed.application.SetTarget(&bed.application);
    Tab();
    EXPECT_EQ(Target(), fields[0]);
    // The application's own Tab behavior searches the front window when no window holds the target.
    bed.application.SetTarget(&bed.application);
    bed.platform.frontWindow = bed.window;
    RApplicationTabBehavior applicationTab;
    applicationTab.MoveTarget(true);
    EXPECT_EQ(Target(), last);
    applicationTab.MoveTarget(false);
    EXPECT_EQ(Target(), fields[0]);
}

}  // namespace view_behaviors_tests
