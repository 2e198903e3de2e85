// Radio clusters: exclusive radios whose selection the cluster records while
// 12 goes on to the window, the arrow-key walk and its wrap, and the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/controls/button.h"
#include "framework/controls/dialog_items.h"
#include "framework/controls/group_view.h"
#include "framework/controls/static_text.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace group_view_tests {

using window_testing::RLoggingWindow;
using window_testing::RWindowBed;

// Cluster 'clus' takes its title from the first string of list 920 and its radios take theirs from
// the second to the fourth. The radios share command 12, while the cluster has 5, so a logged 12
// comes from a radio. 'empt' has neither title nor user number and 'ulng' has only the number.
// Both lie at the same place, which does no harm because the frame test draws them one at a time.
const char* const kClusterSource = R"(
    resource 'STR#' 920 { strings = [ "Units", "One", "Two", "Three" ] }
    resource 'View' 920 {
        root = RView {
            size = (200, 300)
            subviews = [
                RGroupView {
                    identifier = 'clus'  size = (120, 200)  command = 5  title_list = 920  title_index = 1
                    subviews = [
                        RRadio { identifier = 'one '  location = (20, 10)  size = (16, 100)  command = 12  title_list = 920  title_index = 2 },
                        RRadio { identifier = 'two '  location = (40, 10)  size = (16, 100)  command = 12  on = 1  title_list = 920  title_index = 3 },
                        RRadio { identifier = 'thre'  location = (60, 10)  size = (16, 100)  command = 12  title_list = 920  title_index = 4 },
                    ]
                },
                RGroupView { identifier = 'empt'  location = (130, 0)  size = (40, 200) },
                RGroupView { identifier = 'ulng'  location = (130, 0)  size = (40, 200)  user_long = 1 },
            ]
        }
    }
)";

class Clusters : public ::testing::Test {
protected:
    // The members exist before this body runs, so the resource file is already open and the log
    // can be pointed at. The destructor body clears the global pointer before any member goes, so
    // it never outlives the vector.
    Clusters() : bed(new RLoggingWindow) {
        window_testing::gLog = &log;
        bed.window->Show();
        RegisterDialogItemUnit();
    }
    ~Clusters() override { window_testing::gLog = nullptr; }
    // Builds the whole tree of view 920 in the window and picks the cluster out of it. The result
    // is null when no root comes back or the view found is not an RGroupView, so callers assert it
    // before use.
    RGroupView* Read() {
        RView* root = GetViewLoader().NewView(nullptr, bed.window, 920, {}, true);
        return root ? dynamic_cast<RGroupView*>(root->FindViewById(Code("clus"))) : nullptr;
    }
    static RFourCharCode Code(const char (&id)[5]) { return RFourCharCode(FourCharCode(id)); }
    // Packs the first character into the highest byte: "one " gives 0x6F6E6520. The step through
    // uint8_t keeps a character above 127 from spreading its sign into the other bytes. The text
    // needs four characters, so short names are padded with spaces.
    static RFourCharCode Code(const std::string& id) {
        return RFourCharCode(std::uint32_t(std::uint8_t(id[0])) << 24 | std::uint32_t(std::uint8_t(id[1])) << 16 |
                             std::uint32_t(std::uint8_t(id[2])) << 8 | std::uint8_t(id[3]));
    }
    static RRadio* Radio(RView* cluster, const char (&id)[5]) {
        return dynamic_cast<RRadio*>(cluster->FindViewById(Code(id)));
    }
    // The identifiers of the radios that are on.
    static std::string OnRadios(RView* cluster) {
        // Joins the codes in subview order, so one comparison also proves exclusiveness: with two
        // radios on the result might be "one two ", and with none it is empty. Subviews count from
        // 1, and those that are not radios are passed over.
        std::string on;
        for (std::int32_t i = 1; i <= cluster->SubviewCount(); ++i)
            if (auto* radio = dynamic_cast<RRadio*>(cluster->SubviewAt(i)); radio && radio->IsOn())
                on += window_testing::CodeText(radio->Identifier().code);
        return on;
    }
    // Adds a radio to a cluster built in code, at vertical position v. Subviews follow the order
    // of these calls, and MoveSelection walks in that order, so a test sets up its neighbours by
    // the order in which it adds them.
    RRadio* AddRadio(RGroupView* cluster, const char (&id)[5], std::int32_t v) {
        auto* radio = new RRadio;
        radio->SetIdentifier(Code(id));
        radio->Initialize(cluster, {v, 10}, {16, 100}, kSizeKept, kSizeKept, RString31("r"), false);
        return radio;
    }

    // Declared before the bed so that it is destroyed after it, since the window in the bed logs
    // into it.
    std::vector<std::string> log;
    RWindowBed bed;
    RTemporaryResourceFile file{kClusterSource};
};

// Nothing is clicked or selected here: loading alone must make 'two ' the selection, through its
// on = 1, and must send its command 12 up to the window exactly once.
TEST_F(Clusters, TheRadioOnAtLoadIsTheSelection) {
    RGroupView* cluster = Read();
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster->Selected(), Code("two "));
    EXPECT_EQ(OnRadios(cluster), "two ");
    EXPECT_EQ(std::count(log.begin(), log.end(), "window 12 from two "), 1);
    RString63 title;
    cluster->GetTitle(title);
    EXPECT_STREQ(title.CStr(), "Units");
    EXPECT_EQ(cluster->TypeCode(), kGroupViewTypeCode);
}

TEST_F(Clusters, AClickedRadioTurnsTheOthersOffAndTwelveStillReachesTheWindow) {
    RGroupView* cluster = Read();
    ASSERT_NE(cluster, nullptr);
    // Loading has already logged a 12 from 'two '. Without this the comparison of the whole log
    // below would fail.
    log.clear();
    // The native radio reports the click by sending its command number.
    bed.platform.controls.trackScript.push_back({.parts = {}, .thumb = -1, .endPart = 0, .clicked = true});
    Radio(cluster, "thre")->ClickHook({4, 4}, nullptr, {});
    EXPECT_EQ(OnRadios(cluster), "thre");
    EXPECT_EQ(cluster->Selected(), Code("thre"));
    // The whole log is compared, so this also shows that 'two ' sends no command of its own when
    // it is turned off and that the cluster passes the click on once.
    EXPECT_EQ(log, std::vector<std::string>{"window 12 from thre"});
    // Select moves it from code.
    cluster->Select(Code("one "));
    EXPECT_EQ(OnRadios(cluster), "one ");
    EXPECT_EQ(cluster->Selected(), Code("one "));
}

TEST_F(Clusters, ArrowKeysWalkAndWrap) {
    RGroupView* cluster = Read();
    ASSERT_NE(cluster, nullptr);
    struct Case {
        const char* from;
        std::uint16_t key;
        const char* to;
    };
    // Down and right step forwards, up and left step backwards. Every case sets its own start, so
    // the rows do not depend on their order.
    const Case cases[] = {
        {"two ", 31, "thre"},  // down
        {"two ", 29, "thre"},  // right
        {"two ", 30, "one "},  // up
        {"two ", 28, "one "},  // left
        {"thre", 31, "one "},  // down on the last wraps to the first
        {"one ", 30, "thre"},  // up on the first wraps to the last
    };
    for (const Case& c : cases) {
        cluster->Select(Code(std::string(c.from)));
        // Select may report as well, so the log is emptied after it and the count of one below
        // covers the key alone.
        log.clear();
        REvent event;
        event.kind = REventKind::kKeyDown;
        event.character = c.key;
        EXPECT_TRUE(cluster->ProcessKeyDown(event)) << c.from << " " << c.key;
        EXPECT_EQ(window_testing::CodeText(cluster->Selected().code), c.to) << c.from << " " << c.key;
        EXPECT_EQ(OnRadios(cluster), c.to) << c.from << " " << c.key;
        // The selection is reported up the chain, and the radio takes the target.
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("window 12", 0) == 0; }), 1);
        EXPECT_EQ(log.back(), std::string("window 12 from ") + c.to) << c.from << " " << c.key;
        EXPECT_EQ(bed.application.GetTarget(), cluster->FindViewById(Code(std::string(c.to))));
    }
}

// The subviews are a, b, text, c in that order. The step forward from b looks only at the next
// subview: it finds the text, does not skip ahead to c, and starts again at the first radio, a.
TEST_F(Clusters, ANonRadioAfterTheSelectionWrapsToTheFirstRadio) {
    auto* cluster = new RGroupView;
    cluster->SetIdentifier(Code("clus"));
    cluster->Initialize(bed.window, {0, 0}, {150, 200}, kSizeKept, kSizeKept, 65535, 0);
    // The qualified call goes straight to the base class and so reads the handler's own enabled
    // state, whatever a derived class answers.
    EXPECT_FALSE(cluster->REventHandler::IsEnabled());
    AddRadio(cluster, "a   ", 10);
    AddRadio(cluster, "b   ", 30);
    auto* text = new RStaticText;
    text->SetIdentifier(Code("text"));
    text->Initialize(cluster, {50, 10}, {16, 100}, kSizeKept, kSizeKept, 65535, 0);
    AddRadio(cluster, "c   ", 70);
    cluster->Select(Code("b   "));
    cluster->MoveSelection(false);
    EXPECT_EQ(cluster->Selected(), Code("a   "));
    // Backwards from c the text is the neighbour and c starts the walk: no radio comes before it, so
    // the selection stays.
    cluster->Select(Code("c   "));
    log.clear();
    cluster->MoveSelection(true);
    EXPECT_EQ(cluster->Selected(), Code("c   "));
    EXPECT_EQ(OnRadios(cluster), "c   ");
    // A selection that stays where it is sends no second command 12.
    EXPECT_TRUE(log.empty());
}

TEST_F(Clusters, AClusterWithoutRadiosIgnoresTheArrows) {
    auto* cluster = new RGroupView;
    cluster->Initialize(bed.window, {0, 0}, {50, 200}, kSizeKept, kSizeKept, 65535, 0);
    log.clear();
    cluster->MoveSelection(false);
    cluster->MoveSelection(true);
    // Four spaces are the code a cluster gives when no radio has been selected.
    EXPECT_EQ(cluster->Selected(), Code("    "));
    EXPECT_TRUE(log.empty());
}

TEST_F(Clusters, AFrameOnlyForATitleOrAUserNumber) {
    RView* root = GetViewLoader().NewView(nullptr, bed.window, 920, {}, true);
    ASSERT_NE(root, nullptr);
    auto* titled = dynamic_cast<RGroupView*>(root->FindViewById(Code("clus")));
    auto* empty = dynamic_cast<RGroupView*>(root->FindViewById(Code("empt")));
    ASSERT_TRUE(titled && empty);
    RTestPort port;
    // The port lives on the stack and outlasts only this test, so each view is given it for one
    // drawing call and then has it taken away again.
    empty->SetOwnPort(&port);
    empty->DrawContent(empty->Extent());
    empty->SetOwnPort(nullptr);
    EXPECT_TRUE(port.log.empty());
    titled->SetOwnPort(&port);
    titled->DrawContent(titled->Extent());
    titled->SetOwnPort(nullptr);
    // Matches only the start of a line, so the checks below cover the top and left values and not
    // what follows them. It reads the port's log at the time of the call, so it can be used again
    // after the log is cleared.
    const auto has = [&](const std::string& prefix) {
        return std::any_of(port.log.begin(), port.log.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    // Flat look: the outline, 8 lower for the title, and the title 16 in.
    const RRect16 portRect = titled->LocalToPortRect(titled->Extent());
    // The outline sits 1 inside the content, and the title pushes its top down by 8 more: with the
    // content at top 130 and left 0 it would start at 139 and 1.
    EXPECT_TRUE(has("OutlineRect " + std::to_string(portRect.top + 1 + 8) + " " + std::to_string(portRect.left + 1)));
    EXPECT_TRUE(has("DrawTextInRect " + std::to_string(portRect.top) + " " + std::to_string(portRect.left + 16)));
    // A user number alone frames the whole content, with no title.
    auto* framed = dynamic_cast<RGroupView*>(root->FindViewById(Code("ulng")));
    ASSERT_NE(framed, nullptr);
    // Drops the title drawn for 'clus', which would otherwise make the last check fail.
    port.log.clear();
    framed->SetOwnPort(&port);
    framed->DrawContent(framed->Extent());
    framed->SetOwnPort(nullptr);
    const RRect16 framedRect = framed->LocalToPortRect(framed->Extent());
    EXPECT_TRUE(has("OutlineRect " + std::to_string(framedRect.top + 1) + " " + std::to_string(framedRect.left + 1)));
    EXPECT_FALSE(has("DrawTextInRect"));
}

}  // namespace group_view_tests
