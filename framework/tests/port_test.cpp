// The port's portable bodies and stubs, and the abstract classes' stubs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/rstring.h"
#include "framework/platform/devices.h"
#include "framework/platform/file.h"
#include "framework/platform/image.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/port.h"
#include "framework/tests/support/test_platform.h"

namespace {

class RBarePort final : public RPort {};
class RBareControl final : public RNativeControl {};
class RBareWindow final : public RNativeWindow {
public:
    RBareWindow() : RNativeWindow(RWindowAttributes{}) {}
};
class RBareTextEdit final : public RTextEdit {};
class RBarePrinter final : public RPrinter {};
class RBareImage final : public RImage {};

TEST(AbstractPlatformClasses, StubsRaiseMinusThreeAndThePortMinus30010) {
    std::int32_t message = -1;
    RBareControl control;
    EXPECT_EQ(RTryCatch([&] { control.Show(); }, &message), -3);
    EXPECT_EQ(message, 0);
    EXPECT_EQ(RTryCatch([&] { control.ProcessCommand(38); control.Activate(true); }), 0);
    RBareWindow window;
    EXPECT_EQ(RTryCatch([&] { window.UpdateNow(); }), -3);
    RColorRGB16 white = window.BackgroundColor();
    EXPECT_EQ(white.red & white.green & white.blue, 0xFFFF);
    EXPECT_EQ(window.SetZoomState(2), 2);
    EXPECT_EQ(window.ZoomState(), 2);
    std::int32_t out = 7;
    window.QueryOne(out);
    EXPECT_EQ(out, 0);
    RBareTextEdit edit;
    EXPECT_EQ(RTryCatch([&] { edit.Hide(); edit.Show(); edit.HideCaret(); }), 0);
    EXPECT_EQ(RTryCatch([&] { edit.BlinkCaret(); }), -3);
    RBarePrinter printer;
    EXPECT_EQ(RTryCatch([&] { printer.HasPrinter(); }), -3);
    RBareImage image;
    EXPECT_EQ(RTryCatch([&] { image.SetFlags(1); image.Realize(); }), 0);
    EXPECT_FALSE(image.SetBackgroundFollowsPort(true));

    RBarePort port;
    EXPECT_FALSE(port.HasImage());
    EXPECT_EQ(RTryCatch([&] { port.TraceLine(0, 0, 5, 5, RTraceLineCallback{}); }), 0);
    EXPECT_EQ(RTryCatch([&] { port.SetPen(4, 0, 1, 0, 0, 0); }, &message), -30010);
    EXPECT_EQ(message, 0);
    // Rectangle regions draw through the port's own operations.
    RRectPort& regions = port;
    EXPECT_EQ(RTryCatch([&] { regions.FrameRect(RRect16{0, 0, 4, 4}); }), -30010);
    port.SetForeColor(RColorRGB16{1, 2, 3});
    port.ResetPen();
    EXPECT_EQ(port.ForeColor().red + port.ForeColor().green + port.ForeColor().blue, 0);
    EXPECT_EQ(port.Preset(0), -1);
}

// A recording of 16-bit values in host byte order.
std::vector<std::uint8_t> Recording(std::initializer_list<std::int16_t> values) {
    std::vector<std::uint8_t> bytes(values.size() * 2);
    std::size_t at = 0;
    for (std::int16_t value : values) {
        std::memcpy(bytes.data() + at, &value, 2);
        at += 2;
    }
    return bytes;
}

std::vector<std::string> Play(std::vector<std::uint8_t> bytes) {
    RTestPort port;
    RMemoryStream stream(bytes.empty() ? nullptr : bytes.data(), static_cast<std::int32_t>(bytes.size()),
                         RStream::kModeRead);
    // The replay starts from the beginning whatever the position.
    if (!bytes.empty()) {
        char skip = 0;
        stream.Read(&skip, 1);
    }
    port.PlayLineRecording(stream);
    return port.log;
}

TEST(PlayLineRecording, Streams) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(Play({}), Lines{});
    EXPECT_EQ(Play(Recording({0, 0x1234, -1, 0, 2, 5, 6, 3, 15, 16, 4, 1, 2, 3, 4, 1, -1, 2, 9, 9})),
              (Lines{"SetPen 4 0 1 1234 ffff 0000", "MovePen 5 6", "DrawLineTo 15 16", "DrawLine 1 2 3 4",
                     "ResetPen"}));
    // Unknown opcodes have no operands; a stream without -1 stops at its end.
    EXPECT_EQ(Play(Recording({7, 2, 1, 1, 99})), (Lines{"MovePen 1 1"}));
    // Data that ends inside an operand list makes no call with half a value.
    EXPECT_EQ(Play(Recording({2, 3, 4, 4, 10, 20, 30})), (Lines{"MovePen 3 4"}));
    std::vector<std::uint8_t> odd = Recording({3, 8});
    odd.push_back(0x01);
    EXPECT_EQ(Play(odd), Lines{});
}

// The fixed metric of the test port: 6 pixels a byte at 12 points, 7 in bold.
TEST(FitTextToWidth, CutsInTheMiddleOrAtTheEnd) {
    const struct {
        const char* text;
        std::int16_t maxWidth;
        std::uint16_t flags;
        bool bold;
        const char* fitted;
    } cases[] = {
        {"abcdef", 30, 0, false, "abcdef"},     // neither flag
        {"abcdef", 37, 4, false, "abcdef"},     // 36 is below the maximum
        {"abcdef", 36, 4, false, "a...ef"},      // middle outwards: c, d, b go
        {"abcdef", 36, 8, false, "abc..."},     // from the end
        {"abcdef", 40, 4, true, "a...f"},       // 7 a byte in bold
        {"abcdef", 1, 8, false, "a..."},        // one character is kept
        {"abcdefgh", 42, 4, false, "ab...gh"},  // d, e, c, f go
    };
    for (const auto& c : cases) {
        RTestPort port;
        port.SetFont(RTextStyle("A", 12, c.bold ? RTextStyle::kBold : 0));
        RString255 text(c.text);
        port.FitTextToWidth(text, c.maxWidth, c.flags);
        EXPECT_STREQ(text.CStr(), c.fitted) << c.text << " in " << c.maxWidth << " flags " << c.flags;
    }
}

TEST(DrawImage, AtAPointAndAligned) {
    RTestPort port;
    RTestImage image;
    image.Allocate(8, 10, 6, false);
    port.DrawImageAt(image, RPoint16{3, 4}, 1);
    port.DrawImageAligned(image, RRect16{0, 0, 6, 10}, RRect16{10, 20, 21, 41}, 1, 2);
    port.DrawImageAligned(image, RRect16{5, 7, 11, 17}, RRect16{}, 0, 3);
    EXPECT_EQ(port.log, (std::vector<std::string>{"DrawImage 0 0 6 10 -> 4 3 10 13 mode 1",
                                                  "DrawImage 0 0 6 10 -> 12 25 18 35 mode 2",
                                                  "DrawImage 0 0 6 10 -> 5 7 11 17 mode 3"}));
    EXPECT_EQ(RTryCatch([&] { port.DrawImageAligned(image, RRect16{}, RRect16{}, 2, 0); }), -1);
}

// The test port draws into 1-, 8- and 32-bit images with the pixel rules of Windows.
TEST(TestPort, DrawsIntoAnAttachedImage) {
    const RColorRGB16 red{0xFFFF, 0, 0};
    for (std::int16_t depth : {1, 8, 32}) {
        SCOPED_TRACE(depth);
        RTestImage image;
        image.Allocate(depth, 8, 8, false);
        const RColorRGB16 table[2] = {RColorRGB16{}, red};
        image.SetColorTable(table, 2);
        RTestPort port;
        EXPECT_EQ(port.AttachImage(&image, 0, 0), nullptr);
        EXPECT_TRUE(port.HasImage());
        port.SetPen(4, 0, 1, red.red, red.green, red.blue);
        port.DrawLine(1, 1, 5, 1);
        EXPECT_TRUE(ColorsEqual(image.ColorAt(1, 1), red));
        EXPECT_TRUE(ColorsEqual(image.ColorAt(4, 1), red));
        EXPECT_FALSE(ColorsEqual(image.ColorAt(5, 1), red));  // the last pixel is left out
        port.FillRectColor(RRect16{3, 3, 5, 5}, red.red, red.green, red.blue);
        RColorRGB16 seen;
        EXPECT_TRUE(port.PixelAt(seen, 4, 4));
        EXPECT_TRUE(ColorsEqual(seen, red));
        EXPECT_FALSE(ColorsEqual(image.ColorAt(5, 5), red));  // right and bottom excluded
        EXPECT_EQ(port.AttachImage(nullptr, 0, 0), &image);
    }
}

}  // namespace
