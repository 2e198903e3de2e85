// Time fields: the time and its sub-fields at 25 and 30 frames per second, a
// change of rate, a field without a rate, stepping with wrap-around inside the
// time window, the keys (two typed digits, the ends, the selection), clicks,
// the arrows and the drawing of the sub-fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/number_fields.h"
#include "framework/controls/time_field.h"
#include "framework/tests/number_fields_testing.h"
#include "framework/tests/resource_fixture.h"
#include "framework/views/view_loader.h"

namespace time_field_tests {

using number_fields_testing::FindField;
using number_fields_testing::RFieldBed;

const char* const kTimeSource = R"(
    resource 'View' 700 {
        root = RView {
            size = (200, 300)
            subviews = [ REditTime { identifier = 'time'  location = (10, 10)  size = (20, 120)  command = 1601 } ]
        }
    }
)";

constexpr std::int32_t Time(std::int32_t minutes, std::int32_t seconds, std::int32_t frames, std::int32_t rate) {
    return (minutes * 60 + seconds) * 1800 + frames * (1800 / rate);
}

class TimeFields : public ::testing::Test {
protected:
    TimeFields() {
        root = GetViewLoader().NewView(nullptr, fields.parent, 700, {}, true);
        time = FindField<REditTime>(root, "time");
    }
    // A key to the selected sub-field; true when the field took it.
    bool Key(std::uint16_t character) {
        REvent event;
        event.kind = REventKind::kKeyDown;
        event.character = character;
        return time->ProcessKeyDown(event);
    }
    std::vector<std::int16_t> Values() const {
        return {time->SubFieldValue(0), time->SubFieldValue(1), time->SubFieldValue(2)};
    }

    RFieldBed fields;
    RTemporaryResourceFile file{kTimeSource};
    RView* root = nullptr;
    REditTime* time = nullptr;
};

TEST_F(TimeFields, ReadingGivesAFrameArrowsAndTheTarget) {
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->TypeCode(), kStaticTextTypeCode);
    EXPECT_TRUE(time->CanBeTarget());
    ASSERT_NE(time->Arrows(), nullptr);
    ASSERT_NE(time->Drawers(), nullptr);
    bool insideFrame = false;
    for (const RDrawerList::Entry& entry : time->Drawers()->Entries())
        insideFrame = insideFrame || (entry.drawer->TypeCode() == FourCharCode("fram") && entry.drawer->Pass() == 1);
    EXPECT_TRUE(insideFrame);
    // The arrows are placed when the field is first drawn: at the content's right edge, without a grip.
    time->DrawNow();
    RRect frame;
    time->Arrows()->GetFrame(frame);
    EXPECT_EQ(frame, (RRect{0, 108, 20, 120}));
    EXPECT_FALSE(time->Arrows()->HasDragZone());
}

TEST_F(TimeFields, TimesAndSubFieldsAt25And30FramesASecond) {
    struct Case {
        std::int16_t rate;
        std::int32_t time;
        std::vector<std::int16_t> values;
    };
    const Case cases[] = {
        {25, Time(1, 2, 20, 25), {1, 2, 20}},
        {30, Time(1, 2, 29, 30), {1, 2, 29}},
        {25, Time(59, 59, 24, 25), {59, 59, 24}},
        // Minutes wrap at an hour.
        {30, Time(61, 0, 3, 30), {1, 0, 3}},
        {25, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        time->SetFrameRate(0, false);
        time->SetFrameRate(c.rate, false);
        time->SetTime(c.time, false);
        EXPECT_EQ(Values(), c.values) << c.time;
        EXPECT_EQ(time->GetTime(), c.time % (3600 * 1800)) << c.time;
    }
    // 25 to 30 frames a second: frame 20 becomes 24; back again it becomes 20.
    time->SetFrameRate(0, false);
    time->SetFrameRate(25, false);
    time->SetTime(Time(0, 5, 20, 25), false);
    time->SetFrameRate(30, true);
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 24);
    EXPECT_EQ(time->GetFrameRate(), 30);
    time->SetFrameRate(25, false);
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 20);
}

TEST_F(TimeFields, WithoutAFrameRateThereAreNoFrames) {
    // The time still reads, with no frames term.
    ASSERT_TRUE(time->MakeTarget());
    EXPECT_EQ(time->Selected(), kSubFieldFrames);
    EXPECT_EQ(time->GetTime(), 0);
    // Frames take no value: stepping and typing leave them, and nothing is announced.
    fields.log.clear();
    EXPECT_TRUE(Key(30));
    EXPECT_TRUE(Key('5'));
    EXPECT_TRUE(Key(1));
    time->Step(true);
    EXPECT_EQ(Values(), (std::vector<std::int16_t>{0, 0, 0}));
    EXPECT_TRUE(fields.Commands().empty());
    // Minutes and seconds still step.
    EXPECT_TRUE(Key(28));
    EXPECT_TRUE(Key(30));
    EXPECT_EQ(time->SubFieldValue(kSubFieldSeconds), 1);
    EXPECT_EQ(time->GetTime(), 1800);
    // SetTime needs a rate and changes nothing without one.
    EXPECT_EQ(RaisedBy([&] { time->SetTime(Time(2, 0, 0, 25), false); }), kErrNilPointer);
    EXPECT_EQ(Values(), (std::vector<std::int16_t>{0, 1, 0}));
    // A rate so high that a frame is shorter than a time unit counts as none.
    time->SetFrameRate(2000, false);
    EXPECT_EQ(RaisedBy([&] { time->SetTime(0, false); }), kErrNilPointer);
    EXPECT_EQ(time->GetTime(), 1800);
}

TEST_F(TimeFields, StepsWrapInsideTheirRangeAndStayInTheWindow) {
    time->SetFrameRate(25, false);
    ASSERT_TRUE(time->MakeTarget());
    struct Case {
        std::int16_t subField;
        std::int16_t from;
        bool up;
        std::int16_t to;
    };
    const Case cases[] = {
        {kSubFieldFrames, 24, true, 0}, {kSubFieldFrames, 0, false, 24}, {kSubFieldSeconds, 59, true, 0},
        {kSubFieldMinutes, 0, false, 59}, {kSubFieldFrames, 3, true, 4},
    };
    for (const Case& c : cases) {
        time->SetTime(0, false);
        while (time->Selected() != c.subField) Key(29);
        for (std::int16_t i = 0; i < c.from; ++i) time->Step(true);
        fields.log.clear();
        time->Step(c.up);
        EXPECT_EQ(time->SubFieldValue(c.subField), c.to) << c.subField << " from " << c.from;
        // The change is announced with the command number, then 1500.
        ASSERT_FALSE(fields.Commands().empty());
        EXPECT_EQ(fields.Commands().front(), "command prnt 1601 from time");
        EXPECT_NE(std::find(fields.Commands().begin(), fields.Commands().end(), "command prnt 1500 from time"),
                  fields.Commands().end());
    }
    // A step that leaves the window is put back, without 1500.
    time->SetTime(Time(0, 10, 0, 25), false);
    time->SetTimeWindow(Time(0, 10, 0, 25), Time(0, 10, 5, 25));
    while (time->Selected() != kSubFieldSeconds) Key(29);
    fields.log.clear();
    time->Step(true);
    EXPECT_EQ(time->SubFieldValue(kSubFieldSeconds), 10);
    for (const std::string& line : fields.Commands()) EXPECT_EQ(line.find("1500"), std::string::npos) << line;
    // Page Up sets the maximum, which the window refuses too; End the minimum, inside it.
    Key(29);
    Key(11);
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 0);
    Key(4);
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 0);
    Key(30);
    Key(30);
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 2);
}

TEST_F(TimeFields, TwoTypedDigitsFormAValue) {
    time->SetFrameRate(25, false);
    ASSERT_TRUE(time->MakeTarget());
    Key(28);  // the seconds
    ASSERT_EQ(time->Selected(), kSubFieldSeconds);
    struct Case {
        const char* typed;
        std::int16_t seconds;
    };
    // Each row continues from the last digit of the one before.
    const Case cases[] = {
        {"1", 1},
        {"2", 12},
        {"75", 5},  // 27 is kept, then 75 is beyond 59, so the 5 alone
        {"9", 59},
        {"9", 9},   // 99 is beyond 59
    };
    for (const Case& c : cases) {
        for (const char* p = c.typed; *p; ++p) EXPECT_TRUE(Key(static_cast<std::uint16_t>(*p)));
        EXPECT_EQ(time->SubFieldValue(kSubFieldSeconds), c.seconds) << c.typed;
    }
    // In the frames at 25 a second, 29 is out of range and 9 is kept.
    Key(29);
    Key('2');
    Key('9');
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 9);
    // A digit that fits neither way beeps and changes nothing: at 5 frames a second 97 and 7 are both beyond 4.
    time->SetFrameRate(0, false);
    time->SetFrameRate(5, false);
    time->SetTime(0, false);
    Key('7');
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 0);
    // An accepted digit consumes its key.
    REvent event;
    event.character = '3';
    time->ProcessKeyDown(event);
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 3);
    EXPECT_EQ(event.character, 0);
}

TEST_F(TimeFields, TheSelectionMovesWithTheKeysAndClicksAndEndsWithReturn) {
    time->SetFrameRate(25, false);
    // Without a selection keys go to the view.
    EXPECT_EQ(time->Selected(), kNoSubField);
    ASSERT_TRUE(time->MakeTarget());
    EXPECT_EQ(time->Selected(), kSubFieldFrames);
    Key(29);
    EXPECT_EQ(time->Selected(), kSubFieldMinutes);
    Key(28);
    EXPECT_EQ(time->Selected(), kSubFieldFrames);
    Key(28);
    EXPECT_EQ(time->Selected(), kSubFieldSeconds);
    // Return ends the selection and sends the command number with the key.
    fields.log.clear();
    EXPECT_TRUE(Key(13));
    EXPECT_EQ(time->Selected(), kNoSubField);
    EXPECT_EQ(fields.Commands(), std::vector<std::string>{"command prnt 1601 from time"});
    // A click selects the sub-field under it, or none.
    time->DrawNow();
    const RRect minutes = time->SubFieldRect(kSubFieldMinutes);
    time->ClickHook({minutes.top + 1, minutes.left + 1}, nullptr, {});
    EXPECT_EQ(time->Selected(), kSubFieldMinutes);
    time->ClickHook({1, 100}, nullptr, {});
    EXPECT_EQ(time->Selected(), kNoSubField);
    // Leaving the target clears the selection.
    time->ClickHook({minutes.top + 1, minutes.left + 1}, nullptr, {});
    fields.bed.application.SetTarget(&fields.bed.application);
    EXPECT_EQ(time->Selected(), kNoSubField);
}

TEST_F(TimeFields, TheArrowsStepTheSelectedSubField) {
    time->SetFrameRate(30, false);
    ASSERT_TRUE(time->MakeTarget());
    time->ProcessCommand(kArrowPartUp, time->Arrows(), nullptr);
    time->ProcessCommand(kArrowPartUp, time->Arrows(), nullptr);
    time->ProcessCommand(kArrowPartDown, time->Arrows(), nullptr);
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 1);
    // From anyone else they are dropped.
    time->ProcessCommand(kArrowPartUp, fields.parent, nullptr);
    EXPECT_EQ(time->SubFieldValue(kSubFieldFrames), 1);
}

TEST_F(TimeFields, TheSubFieldsDrawAsTwoDigitsBetweenColons) {
    time->SetFrameRate(25, false);
    time->SetTime(Time(3, 7, 12, 25), false);
    fields.bed.Native()->port.log.clear();
    time->DrawNow();
    std::vector<std::string> texts;
    for (const std::string& line : fields.bed.Native()->port.log)
        if (line.rfind("DrawTextInRect", 0) == 0) texts.push_back(line);
    ASSERT_EQ(texts.size(), 5u);
    const char* expected[] = {":", ":", "03", "07", "12"};
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_NE(texts[i].find(std::string("\"") + expected[i] + "\" 1 6"), std::string::npos) << texts[i];
}

}  // namespace time_field_tests
