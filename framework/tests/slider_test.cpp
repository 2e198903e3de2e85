// Sliders: clamping and the range, the value keys, steps with Shift, the
// value text's markers, the logarithmic mappings, dragging (deferred or not),
// degenerate ranges and tracks, and the track's drawing in both looks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/slider.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace slider_tests {

using window_testing::MakeLoggingView;
using window_testing::RLoggingView;
using window_testing::RWindowBed;

const char* const kSliderSource = R"(
    resource 'STR#' 700 { strings = [ "Size ~ pt", "Opacity *", "Width ^ pt", "Plain" ] }
    resource 'STR#' 2004 { strings = [ "^ mm" ] }
    resource 'STR#' 2008 { strings = [ "Zoom ^" ] }
    resource 'View' 700 {
        root = RView {
            size = (200, 300)
            subviews = [
                TSlider { identifier = 'plan'  size = (18, 200)  value = 50  maximum = 100 },
                TSlider { identifier = 'size'  location = (20, 0)  size = (18, 200)  title_list = 700
                          value = 12  maximum = 72 },
                TSlider { identifier = 'opac'  location = (40, 0)  size = (18, 200)  title_list = 700
                          title_index = 2  value = 0x8000  maximum = 0x10000 },
                TSlider { identifier = 'wdth'  location = (60, 0)  size = (18, 200)  title_list = 700
                          title_index = 3  value = 0x28000  maximum = 0x100000 },
                TSlider { identifier = 'mm  '  location = (80, 0)  size = (18, 200)  user_long = 2004
                          value = 0x28000  maximum = 0x100000 },
                TLogSlider { identifier = 'log1'  location = (100, 0)  size = (18, 200)  maximum = 100 },
                TLogSlider { identifier = 'log2'  location = (120, 0)  size = (18, 200)  maximum = 100
                             user_long = 2008 },
                TOldLogSlider { identifier = 'old '  location = (140, 0)  size = (18, 200)  maximum = 100 },
                TSlider { identifier = 'flat'  location = (160, 0)  size = (18, 200)  value = 7  minimum = 7
                          maximum = 7 },
            ]
        }
    }
)";

class Sliders : public ::testing::Test {
protected:
    Sliders() {
        bed.window->Show();
        window_testing::gLog = &log;
        parent = MakeLoggingView(bed.window, "prnt", {10, 20, 210, 320});
        root = GetViewLoader().NewView(nullptr, parent, 700, {}, true);
    }
    ~Sliders() override {
        window_testing::gLog = nullptr;
        InitLookAndFeel();
    }
    TSlider* Find(const char* id) {
        const std::uint32_t code = std::uint32_t(std::uint8_t(id[0])) << 24 | std::uint32_t(std::uint8_t(id[1])) << 16 |
                                   std::uint32_t(std::uint8_t(id[2])) << 8 | std::uint8_t(id[3]);
        return dynamic_cast<TSlider*>(root->FindViewById(RFourCharCode(code)));
    }
    // The commands that reached the parent, as "1601" and "1600".
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind("command prnt ", 0) == 0) out.push_back(line.substr(13, 4));
        return out;
    }
    bool Key(TSlider* slider, std::uint16_t character) {
        REvent event;
        event.kind = REventKind::kKeyDown;
        event.character = character;
        return slider->ProcessKeyDown(event);
    }
    // A click at the port point of the slider, the mouse then at each port
    // point (the button held), released after the last.
    void Drag(TSlider* slider, RPoint16 click, const std::vector<std::int16_t>& path) {
        RRect frame;
        slider->GetFrameRect(frame);
        const RPoint origin = parent->LocalToWindow({frame.top, frame.left});
        bed.platform.mouseScript.clear();
        for (std::int16_t h : path)
            bed.platform.mouseScript.push_back({static_cast<std::int16_t>(origin.h + h),
                                                static_cast<std::int16_t>(origin.v + click.v)});
        bed.platform.buttonScript.assign(path.size(), true);
        bed.platform.buttonScript.push_back(false);
        REvent event;
        event.clickCount = 1;
        slider->ClickHook(slider->PortToLocal(click), &event, {});
    }

    std::vector<std::string> log;
    RWindowBed bed;
    RTemporaryResourceFile file{kSliderSource};
    RLoggingView* parent = nullptr;
    RView* root = nullptr;
};

TEST_F(Sliders, ReadingClampingAndTheRange) {
    ASSERT_NE(root, nullptr);
    TSlider* slider = Find("plan");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->TypeCode(), kSliderTypeCode);
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_EQ(slider->Maximum(), 100);
    EXPECT_EQ(slider->TrackHeight(), 6);
    EXPECT_TRUE(slider->CanBeTarget());
    EXPECT_FALSE(slider->ShowsValue());
    slider->SetValue(150, false);
    EXPECT_EQ(slider->GetValue(), 100);
    slider->SetValue(-4, false);
    EXPECT_EQ(slider->GetValue(), 0);
    // SetRange moves the value to the minimum without drawing.
    slider->SetValue(60, false);
    bed.Native()->port.log.clear();
    slider->SetRange(10, 20);
    EXPECT_EQ(slider->GetValue(), 10);
    EXPECT_TRUE(bed.Native()->port.log.empty());
    EXPECT_TRUE(Find("size")->ShowsValue());
}

TEST_F(Sliders, ValueKeysSetTenthsAndEndsAndSendBothCommands) {
    TSlider* slider = Find("plan");
    slider->SetRange(0, 250);
    struct Case {
        std::uint16_t key;
        std::int32_t value;
    };
    const Case cases[] = {{'3', 75}, {'0', 250}, {1, 0}, {4, 250}, {11, 0}, {12, 250}, {'9', 225}, {'1', 25}};
    for (const Case& c : cases) {
        log.clear();
        EXPECT_TRUE(Key(slider, c.key));
        EXPECT_EQ(slider->GetValue(), c.value) << c.key;
        EXPECT_EQ(Sent(), (std::vector<std::string>{"1601", "1600"})) << c.key;
    }
    // The value it has already: nothing is sent.
    log.clear();
    EXPECT_TRUE(Key(slider, '1'));
    EXPECT_TRUE(Sent().empty());
    // Another key goes on to the view.
    EXPECT_EQ(slider->GetValue(), 25);
    Key(slider, 'x');
    EXPECT_EQ(slider->GetValue(), 25);
}

TEST_F(Sliders, ArrowsStepAndShiftStepsTenSendingOnlyTheCompletedChange) {
    TSlider* slider = Find("plan");
    slider->SetValue(50, false);
    slider->SetStep(2);
    struct Case {
        std::uint16_t key;
        std::uint16_t modifiers;
        std::int32_t value;
    };
    const Case cases[] = {{29, 0, 52}, {30, 0, 54}, {43, 0, 56}, {28, 0, 54}, {31, 0, 52},
                          {45, 0, 50}, {29, 8, 70}, {28, 8, 50}, {29, 8, 70}, {29, 8, 90}, {29, 8, 100}};
    for (const Case& c : cases) {
        log.clear();
        bed.platform.modifierKeys = c.modifiers;
        EXPECT_TRUE(Key(slider, c.key));
        EXPECT_EQ(slider->GetValue(), c.value) << c.key << " " << c.modifiers;
        EXPECT_EQ(Sent(), std::vector<std::string>{"1600"});
    }
}

TEST_F(Sliders, TheValueTextTakesTheNumberAtTheMarker) {
    struct Case {
        const char* id;
        std::int32_t value;
        const char* text;
        std::int32_t step;
        std::int32_t scale;
    };
    const Case cases[] = {
        {"size", 12, "Size 12 pt", 1, 0x10000},
        {"opac", 0x8000, "Opacity 50", 655, 100 * 0x10000},
        {"wdth", 0x28000, "Width 3 pt", 655, 0x10000},
        {"wdth", 0x27FFF, "Width 2 pt", 655, 0x10000},
        // userLong 2004: the title from STR# 2004, whole steps.
        {"mm  ", 0x28000, "3 mm", 0x10000, 0x10000},
        // userLong 2008: two decimals.
        {"log2", 0x18000, "Zoom 1.50", 655, 0x10000},
        {"plan", 40, "", 1, 0x10000},
    };
    for (const Case& c : cases) {
        RHeapString text;
        RFixed scale;
        const std::int32_t step = Find(c.id)->FormatValue(c.value, text, scale);
        EXPECT_STREQ(text.CStr(), c.text) << c.id;
        EXPECT_EQ(step, c.step) << c.id;
        EXPECT_EQ(scale.value, c.scale) << c.id;
    }
    // Drawing shows the text at the right end and takes the step.
    TSlider* opacity = Find("opac");
    opacity->DrawNow();
    EXPECT_EQ(opacity->StepSize(), 655);
}

TEST_F(Sliders, LogarithmicSlidersMapDecadesAndCubes) {
    struct Case {
        const char* id;
        std::int32_t position;
        std::int32_t value;
    };
    const Case cases[] = {{"log1", 0, 10},   {"log1", 50, 100},   {"log1", 100, 1000},
                          {"log2", 0, 1},    {"log2", 50, 100},   {"log2", 100, 10000},
                          {"old ", 50, 0xC8000}, {"old ", 100, 100 << 16}, {"old ", 0, 0}};
    for (const Case& c : cases) {
        TSlider* slider = Find(c.id);
        slider->TSlider::SetValue(c.position, false);
        EXPECT_EQ(slider->GetValue(), c.value) << c.id << " " << c.position;
    }
    // Back from values to positions; 0 and negative values go to the minimum.
    TSlider* log1 = Find("log1");
    const std::pair<std::int32_t, std::int32_t> back[] = {{1000, 100}, {100, 50}, {10, 0}, {0, 0}, {-3, 0}, {5, 0}};
    for (const auto& [value, position] : back) {
        log1->SetValue(99, false);
        log1->SetValue(value, false);
        EXPECT_EQ(log1->Position(), position) << value;
    }
    TSlider* old = Find("old ");
    old->SetValue(-0x10000, false);
    EXPECT_EQ(old->Position(), 0);
    old->SetValue(0x10000 * 100, false);
    EXPECT_EQ(old->Position(), 100);
}

TEST_F(Sliders, DraggingSendsMovesUnlessDeferredAndTheChangeOnRelease) {
    TSlider* slider = Find("plan");
    // Track 3..197 (194 wide); the thumb of 50 lies at 100.
    ASSERT_EQ(slider->ThumbPosition(), 100);
    // Grabbed 2 right of the thumb's centre: the offset stays.
    Drag(slider, {102, 9}, {102, 199, 199});
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"1601", "1600"}));
    EXPECT_FALSE(slider->IsHilited());
    // From the minimum: grabbed 3 right of the thumb's centre (at 3).
    log.clear();
    slider->SetValue(0, false);
    Drag(slider, {6, 9}, {53, 103});
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"1601", "1601", "1600"}));
    // Deferred: only the completed change.
    log.clear();
    slider->SetDeferred(true);
    Drag(slider, {100, 9}, {60, 120, 150});
    EXPECT_EQ(slider->GetValue(), 75);
    EXPECT_EQ(Sent(), std::vector<std::string>{"1600"});
    // A click on the track jumps there at once: (52 - 3) * 100 / 194.
    log.clear();
    slider->SetDeferred(false);
    Drag(slider, {52, 9}, {52});
    EXPECT_EQ(slider->GetValue(), 25);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"1601", "1600"}));
    // Outside the thumb and the track nothing happens.
    log.clear();
    Drag(slider, {150, 17}, {10});
    EXPECT_EQ(slider->GetValue(), 25);
    EXPECT_TRUE(Sent().empty());
    // No movement, no change: nothing is sent on release.
    slider->SetValue(50, false);
    log.clear();
    Drag(slider, {100, 9}, {100, 100});
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Sliders, DegenerateRangesAndTracksChangeNothing) {
    TSlider* flat = Find("flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetValue(), 7);
    EXPECT_EQ(flat->ThumbPosition(), flat->TrackRect().left);
    for (std::uint16_t key : {29, 28, 1, 4, int('5'), int('0')}) {
        EXPECT_TRUE(Key(flat, key));
        EXPECT_EQ(flat->GetValue(), 7);
    }
    Drag(flat, {flat->ThumbPosition(), 9}, {150, 190});
    EXPECT_EQ(flat->GetValue(), 7);
    EXPECT_TRUE(Sent().empty());
    // The default range 0..0 and a maximum below the minimum.
    TSlider plain;
    EXPECT_EQ(plain.ThumbPosition(), plain.TrackRect().left);
    plain.SetRange(5, 2);
    EXPECT_EQ(plain.GetValue(), 5);
    // A track without width: a slider 6 wide.
    TSlider* narrow = Find("plan");
    narrow->MoveResize({0, 0, 18, 6}, false);
    EXPECT_EQ(narrow->TrackRect().left, narrow->TrackRect().right);
    narrow->SetValue(30, false);
    EXPECT_EQ(narrow->ThumbPosition(), 3);
    Drag(narrow, {3, 9}, {40, 90});
    EXPECT_EQ(narrow->GetValue(), 30);
    EXPECT_TRUE(Sent().empty());
    // Log sliders without a centre answer their position.
    TLogSlider log0;
    EXPECT_EQ(log0.GetValue(), 0);
    log0.SetValue(10, false);
    EXPECT_EQ(log0.Position(), 0);
    TOldLogSlider old0;
    EXPECT_EQ(old0.GetValue(), 0);
}

// The colour of the shared off-screen image at a port point of the slider.
RColorRGB16 Drawn(TSlider* slider, std::int16_t h, std::int16_t v) {
    const RRect16 extent = slider->PortExtentRect();
    auto* image = dynamic_cast<RTestImage*>(ROffscreenDrawing::SharedImage());
    if (!image) return {};
    return image->ColorAt(h - extent.left, v - extent.top);
}
bool Same(const RColorRGB16& a, const RColorRGB16& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST_F(Sliders, TheTrackIsWhiteIn3DAndFilledUpToTheThumbWhenFlat) {
    RLookAndFeel& look = LookAndFeel();
    look.buttonFace = {0xC0C0, 0xC0C0, 0xC0C0};
    look.bevelShadow = {0x2222, 0x2222, 0x2222};
    const RColorRGB16 white{0xFFFF, 0xFFFF, 0xFFFF};
    TSlider* slider = Find("plan");
    // The track's inside: rows 7 to 10 (the frame takes the outer lines), columns 4 to 196.
    for (std::int32_t value : {0, 50, 100}) {
        look.threeD = 1;
        slider->SetValue(value, false);
        slider->DrawNow();
        EXPECT_TRUE(Same(Drawn(slider, 10, 9), white)) << value;
        EXPECT_TRUE(Same(Drawn(slider, 190, 9), white)) << value;
        look.threeD = 0;
        slider->DrawNow();
        const std::int16_t thumb = slider->ThumbPosition();
        if (value == 0) {
            // At the minimum nothing is filled.
            EXPECT_TRUE(Same(Drawn(slider, 4, 9), look.buttonFace));
        } else {
            EXPECT_TRUE(Same(Drawn(slider, 4, 9), look.bevelShadow)) << value;
            EXPECT_TRUE(Same(Drawn(slider, thumb, 9), look.bevelShadow)) << value;
        }
        EXPECT_TRUE(value == 100 || Same(Drawn(slider, thumb + 2, 9), look.buttonFace)) << value;
        // The white line one pixel below the track's top, right of the fill.
        EXPECT_TRUE(value == 100 || Same(Drawn(slider, thumb + 2, 7), white)) << value;
    }
    EXPECT_FALSE(ROffscreenDrawing::SharedInUse());
}

// A slider whose value cannot be read while it draws.
class RFailingSlider final : public TSlider {
public:
    std::int32_t GetValue() override {
        RaiseError(kErrGeneral, 0);
        return 0;
    }
};

TEST_F(Sliders, AFailureWhileDrawingEndsTheOffscreenDrawing) {
    auto* slider = new RFailingSlider;
    slider->Initialize(parent, {0, 0}, {18, 200}, kSizeKept, kSizeKept, kNoTextList, 0);
    slider->SetText(RString31("~"), false);
    slider->AfterTreeRead(nullptr);
    EXPECT_EQ(RaisedBy([&] { slider->DrawNow(); }), kErrGeneral);
    EXPECT_FALSE(ROffscreenDrawing::SharedInUse());
    // Its port is the window's again.
    EXPECT_EQ(slider->DrawingPort(), &bed.Native()->port);
}

}  // namespace slider_tests
