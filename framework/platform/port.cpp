/*
 * Provides the platform-independent part of a drawing port. Most primitive operations raise the
 * unsupported error until a platform port overrides them, while playback of recorded lines, text
 * shortening and image placement are worked out here and handed to those primitives. Playback
 * drives the pen and line calls, text shortening measures with TextWidth, and the image helpers
 * end in DrawImage. A port therefore has to override these primitives before the helpers built on
 * them can work.
 */
#include "framework/platform/port.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "core/stream.h"
#include "framework/platform/image.h"

RPoint gDefaultPortPoint;

// Must leave by raising: PixelAt, TextWidth and others that answer a value have no return after
// the call.
void RaisePortUnsupported() { RaiseError(kErrUnsupported, 0); }

RPort::RPort() : viewPoint_(gDefaultPortPoint) {}
RPort::~RPort() = default;

bool RPort::PixelAt(RColorRGB16&, std::int16_t, std::int16_t) { RaisePortUnsupported(); }
void RPort::SetPen(std::int16_t, std::int16_t, std::int16_t, std::uint16_t, std::uint16_t, std::uint16_t) {
    RaisePortUnsupported();
}
// This body resets the foreground colour alone; the stored pen mode, style, width and `penColor_`
// keep their values.
void RPort::ResetPen() { SetForeColor(RColorRGB16{}); }
void RPort::SetBrush(std::int16_t, std::uint16_t, std::uint16_t, std::uint16_t) { RaisePortUnsupported(); }
void RPort::ResetBrush() { RaisePortUnsupported(); }
void RPort::DrawLine(std::int16_t, std::int16_t, std::int16_t, std::int16_t) { RaisePortUnsupported(); }
void RPort::MovePen(std::int16_t, std::int16_t) { RaisePortUnsupported(); }
void RPort::DrawLineTo(std::int16_t, std::int16_t) { RaisePortUnsupported(); }
void RPort::ClearArea(const RRect16&) { RaisePortUnsupported(); }
void RPort::InvertArea(const RRect16&) { RaisePortUnsupported(); }
void RPort::OutlineRect(const RRect16&) { RaisePortUnsupported(); }
void RPort::FillRectColor(const RRect16&, std::uint16_t, std::uint16_t, std::uint16_t) { RaisePortUnsupported(); }
void RPort::PaintRect(const RRect16&) { RaisePortUnsupported(); }
void RPort::GrayArea(const RRect16&) { RaisePortUnsupported(); }
void RPort::OutlineRoundedRect(const RRect16&, std::int16_t) { RaisePortUnsupported(); }
void RPort::FillRoundedRect(const RRect16&, std::uint16_t, std::uint16_t, std::uint16_t, std::int16_t) {
    RaisePortUnsupported();
}
void RPort::PaintRoundedRect(const RRect16&, std::int16_t) { RaisePortUnsupported(); }
void RPort::OutlineEllipse(const RRect16&) { RaisePortUnsupported(); }
void RPort::FillEllipse(const RRect16&, std::uint16_t, std::uint16_t, std::uint16_t) { RaisePortUnsupported(); }
void RPort::DrawEllipse(const RRect16&) { RaisePortUnsupported(); }
void RPort::OutlineArc(const RRect16&, RFixed, RFixed) { RaisePortUnsupported(); }
void RPort::OutlinePolygon(const RPolygon&) { RaisePortUnsupported(); }
void RPort::FillPolygon(const RPolygon&, std::uint16_t, std::uint16_t, std::uint16_t) { RaisePortUnsupported(); }
void RPort::PaintPolygon(const RPolygon&) { RaisePortUnsupported(); }
void RPort::DrawTextInRect(const RRect16&, const RString&, std::int16_t, std::int16_t) { RaisePortUnsupported(); }
std::int16_t RPort::TextWidth(const RString&) { RaisePortUnsupported(); }
void RPort::SetFont(const RTextStyle&) { RaisePortUnsupported(); }
// Stores the colour instead of raising, which is what lets the default ResetPen succeed.
void RPort::SetForeColor(const RColorRGB16& color) { foreColor_ = color; }
void RPort::SetBackColor(const RColorRGB16&) { RaisePortUnsupported(); }
void RPort::DrawImage(RImage&, const RRect16&, const RRect16&, std::int16_t) { RaisePortUnsupported(); }
void RPort::CopyFromPort(RPort&, const RRect16&) { RaisePortUnsupported(); }
void RPort::NearestColor(const RColorRGB16&, RColorRGB16&) { RaisePortUnsupported(); }
RImage* RPort::AttachImage(RImage*, std::int16_t, std::int16_t) { RaisePortUnsupported(); }
bool RPort::HasImage() { return false; }
// The callback is not called at all, so a caller sees a line without points.
void RPort::TraceLine(std::int16_t, std::int16_t, std::int16_t, std::int16_t, const RTraceLineCallback&) {}
void RPort::PutPixel(std::int16_t, std::int16_t, const RColorRGB16&) { RaisePortUnsupported(); }
bool RPort::FillAreaAt(std::int16_t, std::int16_t, const RColorRGB16&, const RColorRGB16&) {
    RaisePortUnsupported();
}

namespace {

// Reads n 16-bit values in host byte order; false, with nothing stored, when
// the data ends before the last of them.
bool ReadShorts(RStream& stream, std::int16_t* values, std::int32_t n) {
    // Room for four values, so `n` must not exceed 4; the callers below pass 1 to 4.
    std::uint8_t bytes[8];
    stream.Read(bytes, 2 * n);
    // Three values need 6 bytes, so a read that delivers 5 fails and `values` keeps its contents.
    if (stream.LastCount() < 2 * n) return false;
    std::memcpy(values, bytes, static_cast<std::size_t>(2 * n));
    return true;
}

}  // namespace

void RPort::PlayLineRecording(RStream& stream) {
    // Playback does not depend on where the stream was left, so a recording can be played again.
    stream.Seek(0, 0);
    for (;;) {
        std::int16_t opcode = 0;
        // Data that runs out ends playback just as the -1 mark does. The values 2, 10, 20, 3, 30,
        // 40, -1 move the pen to (10, 20), draw to (30, 40) and stop.
        if (!ReadShorts(stream, &opcode, 1) || opcode == -1) return;
        std::int16_t v[4] = {};
        switch (opcode) {
            case 0:
                // When an operand is cut short, its operation is not carried out, but what was
                // drawn before it stays.
                if (!ReadShorts(stream, v, 3)) return;
                // Colour components are read as signed values and the casts restore them: 0xFFFF
                // arrives as -1 and goes on as 0xFFFF.
                SetPen(4, 0, 1, static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]),
                       static_cast<std::uint16_t>(v[2]));
                break;
            case 1:
                ResetPen();
                break;
            case 2:
                if (!ReadShorts(stream, v, 2)) return;
                MovePen(v[0], v[1]);
                break;
            case 3:
                if (!ReadShorts(stream, v, 2)) return;
                DrawLineTo(v[0], v[1]);
                break;
            case 4:
                if (!ReadShorts(stream, v, 4)) return;
                DrawLine(v[0], v[1], v[2], v[3]);
                break;
            // An unknown opcode is passed over alone, and the value after it is taken as the next
            // opcode. A new opcode with operands therefore needs a case that reads them.
            default:
                break;
        }
    }
}

// Records the pen without drawing. Negative arguments wrap in the unsigned fields: a mode of -1 is
// kept as 0xFFFFFFFF, a width of -1 as 0xFFFF.
void RPort::StorePenState(std::int16_t mode, std::int16_t style, std::int16_t width, std::uint16_t red,
                          std::uint16_t green, std::uint16_t blue) {
    penMode_ = static_cast<std::uint32_t>(mode);
    penStyle_ = static_cast<std::uint32_t>(style);
    penWidth_ = static_cast<std::uint16_t>(width);
    penColor_ = RColorRGB16{red, green, blue};
}

void RPort::FitTextToWidth(RString& text, std::int16_t maxWidth, std::uint16_t flags) {
    // Flag 4 cuts in the middle and flag 8 at the end; 4 wins when both are set, and with neither
    // the text is left alone.
    const bool middle = (flags & 4) != 0;
    if (!middle && (flags & 8) == 0) return;
    if (TextWidth(text) < maxWidth) return;
    const RString15 dots("...");
    const std::int32_t dotsWidth = TextWidth(dots);
    // Holds the 1-based position of the latest removal, where the dots will go; 0 means that
    // nothing was removed.
    std::int32_t at = 0;
    auto removeOne = [&] {
        at = middle ? (text.CharCount() + 1) / 2 : text.CharCount();
        text.Delete(at, 1);
    };
    // At least one character is kept, however narrow the space. With characters 10 wide, dots 30
    // wide and a limit of 80, nine characters shrink to five, as 50 + 30 fits. Middle cuts take
    // positions 5, 4, 4 and 3, so the dots go in at 3, with two characters before them and three
    // after.
    while (text.CharCount() > 1 && TextWidth(text) + dotsWidth > maxWidth)
        removeOne();
    // A single character that is too wide ends up here and stays without dots.
    if (at == 0) return;
    // The dots must fit the string too: a text at its capacity gives up one
    // more character for them.
    while (text.Length() + dots.Length() > text.Capacity() && text.CharCount() > 1)
        removeOne();
    if (text.Length() + dots.Length() > text.Capacity()) return;
    // After an end cut from eight characters `at` is 8 and seven remain, so the dots are appended.
    // The limit keeps the position at most one past the last character.
    text.Insert(dots, at > text.CharCount() + 1 ? text.CharCount() + 1 : at);
}

void RPort::DrawImageAt(RImage& image, RPoint16 point, std::int16_t mode) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t depth = 0;
    image.Dimensions(width, height, depth);
    const RRect16 source{0, 0, ClampToShort(height), ClampToShort(width)};
    // The sums are formed in 32 bits, since 32000 + 1000 already exceeds the 16-bit maximum of
    // 32767.
    const RRect16 destination{point.v, point.h, ClampToShort(std::int32_t(point.v) + height),
                              ClampToShort(std::int32_t(point.h) + width)};
    DrawImage(image, source, destination, mode);
}

void RPort::DrawImageAligned(RImage& image, const RRect16& rect, const RRect16& frame, std::int16_t alignment,
                             std::int16_t mode) {
    // Only the top left corner of `rect` counts here: the whole image is drawn at its own size and
    // `frame` is ignored.
    if (alignment == 0) {
        DrawImageAt(image, RPoint16{rect.left, rect.top}, mode);
        return;
    }
    // Any alignment but 0 and 1 raises before anything is drawn.
    if (alignment != 1) RaiseError(kErrGeneral, 0);
    const std::int32_t width = std::int32_t(rect.right) - rect.left;
    const std::int32_t height = std::int32_t(rect.bottom) - rect.top;
    // A 20-wide rectangle in a frame from 0 to 100 starts at 40. One 120 wide starts at -10 and
    // sticks out equally on both sides.
    const std::int32_t left = frame.left + (std::int32_t(frame.right) - frame.left - width) / 2;
    const std::int32_t top = frame.top + (std::int32_t(frame.bottom) - frame.top - height) / 2;
    const RRect16 centred{ClampToShort(top), ClampToShort(left), ClampToShort(top + height),
                          ClampToShort(left + width)};
    // `rect` is also the source, so it selects the part of the image to draw; the destination has
    // the same size unless clamping cuts it.
    DrawImage(image, rect, centred, mode);
}
