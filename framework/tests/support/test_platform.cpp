/*
 * Gives tests a platform layer of in-memory ports, images, windows, dialogs and a shell, driven by
 * scripted answers and recorded in logs, with files that work on real paths. Constructing
 * RTestPlatform overrides the seams; the functions behind them look it up through Current at each
 * call, while its dialogs, shell and windows keep a reference and must not outlive it. Drawing
 * goes from RTestPort into the attached RTestImage, whose pixels can be read back.
 * RTestDocumentServices works apart from this: it fills the document window and menu slots with
 * lambdas over its own records and restores the old slots at its end.
 */
#include "framework/tests/support/test_platform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "framework/documents/document.h"
#include "framework/documents/document_services.h"
#include "framework/documents/mac_dialog.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/platform/file_types.h"
#include "framework/platform/polygon.h"
#include "platform/winapi/winapi.h"

namespace {

// The attribute makes the compiler check the arguments against the format. The result is cut at
// 511 characters, so a log line with a very long path can end early.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The platform constructed last, null outside any. Each one restores its predecessor when
// destroyed, so nested platforms must end in reverse order.
RTestPlatform* gCurrentPlatform = nullptr;

}  // namespace

// ---- RTestImage ------------------------------------------------------------------

void RTestImage::Allocate(std::int16_t depth, std::int32_t width, std::int32_t height, bool) {
    // Counted before the checks below, so refused allocations are included.
    if (RTestPlatform* platform = RTestPlatform::Current()) ++platform->imageAllocations;
    if (depth == 0) depth = 32;  // compatible with the screen, which is a 32-bit surface
    if (depth != 1 && depth != 8 && depth != 32) RaisePortUnsupported();
    // The strips of icon caches are tall: the limit is on bytes, not on rows.
    if (width < 0 || height < 0 || width > 4096 || std::int64_t{(width * depth + 31) / 32 * 4} * height > (64 << 20))
        RaiseError(kErrNoMemory, 0);
    // The members change only from here on, so a request refused above leaves the previous image
    // intact.
    depth_ = depth;
    width_ = width;
    height_ = height;
    // Rows are padded to a multiple of 4 bytes: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8
    // bytes, and 10 pixels of 8 bits give 12. The width is at most 4096 by now, so the product
    // stays small.
    stride_ = (width * depth + 31) / 32 * 4;
    pixels_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0);
    colors_.clear();
    if (depth == 1) {
        // Entry 0 is white, so the zero fill above makes a fresh 1-bit image white, whereas a
        // fresh 32-bit one is black.
        colors_ = {RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, RColorRGB16{}};
    } else if (depth == 8) {
        RColorRGB16 table[256];
        // Without clut 8 in the resource chain (most tests have none) the
        // table stays black.
        if (RTryCatch([&] { seam::GetStandardColorTable(table); }) != 0)
            for (RColorRGB16& entry : table)
                entry = RColorRGB16{};
        colors_.assign(table, table + 256);
    }
}

// Replaces the whole table, so its length follows count. A count of zero or less empties it, and
// ColorAt then gives black for each pixel of an indexed image.
void RTestImage::SetColorTable(const RColorRGB16* colors, std::int16_t count) {
    colors_.assign(colors, colors + (count > 0 ? count : 0));
}

// On entry count is the room in the caller's array, on return the number of entries copied: a
// table of 256 with room for 16 gives 16.
void RTestImage::GetColorTable(RColorRGB16* colors, std::int16_t& count) {
    const std::int16_t n = static_cast<std::int16_t>(colors_.size()) < count ? static_cast<std::int16_t>(colors_.size())
                                                                             : count;
    for (std::int16_t i = 0; i < n; ++i)
        colors[i] = colors_[static_cast<std::size_t>(i)];
    count = n;
}

void RTestImage::GetColorEntry(RColorRGB16& color, std::int16_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= colors_.size()) RaiseError(kErrGeneral, 0);
    color = colors_[static_cast<std::size_t>(index)];
}

void RTestImage::SetColorEntry(std::int16_t index, const RColorRGB16& color) {
    if (index < 0 || static_cast<std::size_t>(index) >= colors_.size()) RaiseError(kErrGeneral, 0);
    colors_[static_cast<std::size_t>(index)] = color;
}

// lockCount goes up here and down in UnlockPixels, so it is zero again when the calls were paired.
// The pointer holds until the next Allocate, which may move the pixels.
std::uint8_t* RTestImage::LockPixels(std::int32_t& rowStride) {
    ++lockCount;
    rowStride = stride_;
    return pixels_.data();
}

void RTestImage::UnlockPixels() { --lockCount; }

void RTestImage::Dimensions(std::int32_t& width, std::int32_t& height, std::int16_t& depth) {
    width = width_;
    height = height_;
    depth = depth_;
}

// Byte offsets within a 32-bit pixel. ValueAt and SetColorAt address the bytes in this same order,
// so the three have to change together.
void RTestImage::PixelOrder(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue, std::uint8_t& spare) {
    red = 2;
    green = 1;
    blue = 0;
    spare = 3;
}

std::uint32_t RTestImage::ValueAt(std::int32_t h, std::int32_t v) const {
    if (h < 0 || v < 0 || h >= width_ || v >= height_) return 0;
    const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(v) * static_cast<std::size_t>(stride_);
    switch (depth_) {
        case 1:
            // The leftmost pixel is the highest bit: h = 10 reads byte 1, bit 7 - 2 = 5.
            return (row[h / 8] >> (7 - h % 8)) & 1;
        case 8:
            return row[h];
        default:
            // Joins the bytes to 0xRRGGBB, the form ColorAt takes apart, and leaves out the spare
            // byte.
            return std::uint32_t(row[4 * h]) | std::uint32_t(row[4 * h + 1]) << 8 |
                   std::uint32_t(row[4 * h + 2]) << 16;
    }
}

// A point outside the image reads as black at 32 bits, but as the colour of entry 0 at the other
// depths, because ValueAt answers 0 for it.
RColorRGB16 RTestImage::ColorAt(std::int32_t h, std::int32_t v) const {
    const std::uint32_t value = ValueAt(h, v);
    if (depth_ != 32) return value < colors_.size() ? colors_[value] : RColorRGB16{};
    // Repeats the byte in both halves, so 0x80 becomes 0x8080 and 0xFF the full 0xFFFF. SetColorAt
    // keeps the high byte, so a colour read here can be written back without change.
    auto wide = [](std::uint32_t byte) { return static_cast<std::uint16_t>(byte << 8 | byte); };
    return RColorRGB16{wide((value >> 16) & 0xFF), wide((value >> 8) & 0xFF), wide(value & 0xFF)};
}

void RTestImage::SetColorAt(std::int32_t h, std::int32_t v, const RColorRGB16& color) {
    // Pixels outside the image are dropped, which is why the port's drawing methods do no clipping
    // of their own.
    if (h < 0 || v < 0 || h >= width_ || v >= height_) return;
    std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(v) * static_cast<std::size_t>(stride_);
    if (depth_ == 32) {
        row[4 * h] = static_cast<std::uint8_t>(color.blue >> 8);
        row[4 * h + 1] = static_cast<std::uint8_t>(color.green >> 8);
        row[4 * h + 2] = static_cast<std::uint8_t>(color.red >> 8);
        return;
    }
    // Takes the first entry that ColorsEqual accepts. There is no search for the nearest colour,
    // so one that is missing from the table is written as entry 0.
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < colors_.size(); ++i)
        if (ColorsEqual(colors_[i], color)) {
            index = static_cast<std::uint8_t>(i);
            break;
        }
    if (depth_ == 8) {
        row[h] = index;
    } else {
        // Matches the bit order of ValueAt: h = 10 gives 0x80 >> 2 = 0x20 in byte 1. The other
        // seven pixels of the byte keep their values.
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (h % 8));
        row[h / 8] = static_cast<std::uint8_t>(index & 1 ? row[h / 8] | bit : row[h / 8] & ~bit);
    }
}

// ---- RTestPort -----------------------------------------------------------------------

bool RTestPort::PixelAt(RColorRGB16& color, std::int16_t h, std::int16_t v) {
    if (!target_) return false;
    // The origin is the port point that falls on the image's top left pixel: with origin (100,
    // 50), port point (103, 52) is pixel (3, 2). A point beyond the image still answers true, with
    // the colour ColorAt gives there.
    color = target_->ColorAt(h - origin_.h, v - origin_.v);
    return true;
}

void RTestPort::SetPen(std::int16_t mode, std::int16_t style, std::int16_t width, std::uint16_t red,
                       std::uint16_t green, std::uint16_t blue) {
    StorePenState(mode, style, width, red, green, blue);
    Log(Format("SetPen %d %d %d %04x %04x %04x", mode, style, width, red, green, blue));
}

void RTestPort::ResetPen() {
    StorePenState(4, 0, 1, 0, 0, 0);
    RPort::ResetPen();
    Log("ResetPen");
}

void RTestPort::Plot(std::int32_t h, std::int32_t v) {
    if (target_) target_->SetColorAt(h - origin_.h, v - origin_.v, PenColor());
}

// Walks from one end to the other with Bresenham's integer error term. The end point is not
// plotted: a line from (0, 0) to (3, 0) sets pixels 0 to 2, and one without length sets none.
// Joined lines therefore do not plot the shared point twice.
void RTestPort::Line(std::int32_t fromH, std::int32_t fromV, std::int32_t toH, std::int32_t toV) {
    const std::int32_t dh = std::abs(toH - fromH);
    // Kept negative so that one error sum serves both axes and any slope.
    const std::int32_t dv = -std::abs(toV - fromV);
    const std::int32_t sh = fromH < toH ? 1 : -1;
    const std::int32_t sv = fromV < toV ? 1 : -1;
    std::int32_t error = dh + dv;
    std::int32_t h = fromH;
    std::int32_t v = fromV;
    while (h != toH || v != toV) {
        Plot(h, v);
        // Both tests use the error as it was before either step, so one pass can move along both
        // axes, as a diagonal needs.
        const std::int32_t twice = 2 * error;
        if (twice >= dv) {
            error += dv;
            h += sh;
        }
        if (twice <= dh) {
            error += dh;
            v += sv;
        }
    }
}

void RTestPort::DrawLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV) {
    Log(Format("DrawLine %d %d %d %d", fromH, fromV, toH, toV));
    Line(fromH, fromV, toH, toV);
    // The pen rests at the end point, from which DrawLineTo goes on.
    pen_ = RPoint16{toH, toV};
}

void RTestPort::MovePen(std::int16_t h, std::int16_t v) {
    Log(Format("MovePen %d %d", h, v));
    pen_ = RPoint16{h, v};
}

void RTestPort::DrawLineTo(std::int16_t h, std::int16_t v) {
    Log(Format("DrawLineTo %d %d", h, v));
    Line(pen_.h, pen_.v, h, v);
    pen_ = RPoint16{h, v};
}

void RTestPort::OutlineRect(const RRect16& rect) {
    Log(Format("OutlineRect %d %d %d %d", rect.top, rect.left, rect.bottom, rect.right));
    // An empty rectangle is logged but plots nothing. Right and bottom lie one past the last
    // pixel, hence the - 1 in the loops below.
    if (rect.IsEmpty()) return;
    for (std::int32_t h = rect.left; h < rect.right; ++h) {
        Plot(h, rect.top);
        Plot(h, rect.bottom - 1);
    }
    for (std::int32_t v = rect.top; v < rect.bottom; ++v) {
        Plot(rect.left, v);
        Plot(rect.right - 1, v);
    }
}

// Only logged, no pixels change. The points are gathered in a string because their number could
// exceed the fixed buffer of Format.
void RTestPort::FillPolygon(const RPolygon& polygon, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    std::string line = "FillPolygon";
    for (std::int32_t i = 0; i < polygon.PointCount(); ++i)
        line += " " + std::to_string(polygon.Points()[i].h) + " " + std::to_string(polygon.Points()[i].v);
    Log(line + Format(" %04x %04x %04x", red, green, blue));
}

void RTestPort::ResetBrush() { Log("ResetBrush"); }

// Only logged, as are CopyFromPort, the rounded rectangles and DrawTextInRect, so tests of these
// have to read the log and not the image.
void RTestPort::GrayArea(const RRect16& rect) {
    Log(Format("GrayArea %d %d %d %d", rect.top, rect.left, rect.bottom, rect.right));
}

void RTestPort::CopyFromPort(RPort&, const RRect16& rect) {
    Log(Format("CopyFromPort %d %d %d %d", rect.top, rect.left, rect.bottom, rect.right));
}

void RTestPort::FillRectColor(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    Log(Format("FillRectColor %d %d %d %d %04x %04x %04x", rect.top, rect.left, rect.bottom, rect.right, red, green,
               blue));
    if (!target_) return;
    // The right and bottom edges are left out: a rectangle from 2 to 5 covers pixels 2, 3 and 4.
    for (std::int32_t v = rect.top; v < rect.bottom; ++v)
        for (std::int32_t h = rect.left; h < rect.right; ++h)
            target_->SetColorAt(h - origin_.h, v - origin_.v, RColorRGB16{red, green, blue});
}

void RTestPort::FillRoundedRect(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                                std::int16_t corner) {
    Log(Format("FillRoundedRect %d %d %d %d %04x %04x %04x %d", rect.top, rect.left, rect.bottom, rect.right, red,
               green, blue, corner));
}

void RTestPort::OutlineRoundedRect(const RRect16& rect, std::int16_t corner) {
    Log(Format("OutlineRoundedRect %d %d %d %d %d", rect.top, rect.left, rect.bottom, rect.right, corner));
}

void RTestPort::DrawTextInRect(const RRect16& rect, const RString& text, std::int16_t justification,
                               std::int16_t options) {
    Log(Format("DrawTextInRect %d %d %d %d \"%s\" %d %d", rect.top, rect.left, rect.bottom, rect.right, text.CStr(),
               justification, options));
}

// Each byte has the same width, half the font size and one more in bold: three bytes at size 12
// measure 18, or 21 in bold. Text layout in tests thus does not depend on real fonts, and long
// texts are clamped to 16 bits.
std::int16_t RTestPort::MetricWidth(std::int32_t bytes) const {
    const std::int32_t each = font_.Size() / 2 + ((font_.Style() & RTextStyle::kBold) ? 1 : 0);
    return ClampToShort(bytes * each);
}

std::int16_t RTestPort::TextWidth(const RString& text) { return MetricWidth(text.Length()); }

void RTestPort::SetFont(const RTextStyle& style) {
    font_ = style;
    Log(Format("SetFont \"%s\" %d %d", style.FontName(), style.Size(), style.Style()));
}

void RTestPort::DrawImage(RImage& image, const RRect16& source, const RRect16& destination, std::int16_t mode) {
    Log(Format("DrawImage %d %d %d %d -> %d %d %d %d mode %d", source.top, source.left, source.bottom, source.right,
               destination.top, destination.left, destination.bottom, destination.right, mode));
    // Pixels move only in mode 0 and only from another RTestImage; other calls leave just the log
    // line.
    const auto* from = dynamic_cast<const RTestImage*>(&image);
    if (!target_ || !from || mode != 0) return;
    // A plain copy, one pixel to one pixel, of the part both rectangles share.
    const std::int32_t width = std::min(source.right - source.left, destination.right - destination.left);
    const std::int32_t height = std::min(source.bottom - source.top, destination.bottom - destination.top);
    std::vector<RColorRGB16> colors;  // read first: the source may be the target
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) colors.push_back(from->ColorAt(source.left + x, source.top + y));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            target_->SetColorAt(destination.left + x - origin_.h, destination.top + y - origin_.v,
                                colors[static_cast<std::size_t>(y * width + x)]);
}

RImage* RTestPort::AttachImage(RImage* image, std::int16_t originH, std::int16_t originV) {
    RImage* previous = AttachedImage();
    target_ = dynamic_cast<RTestImage*>(image);
    // A null image detaches, after which drawing is only logged. An image of another class is
    // refused, because the port needs ColorAt and SetColorAt.
    if (image && !target_) RaisePortUnsupported();
    origin_ = RPoint16{originH, originV};
    SetAttachedImage(image);
    return previous;
}

bool RTestPort::HasImage() { return target_ != nullptr; }

void RTestPort::PutPixel(std::int16_t h, std::int16_t v, const RColorRGB16& color) {
    if (target_) target_->SetColorAt(h - origin_.h, v - origin_.v, color);
}

// ---- RTestDialogTemplate ---------------------------------------------------------------

std::int16_t RTestDialogTemplate::Run(bool modal) {
    record_.log.push_back(modal ? "run modal" : "run modeless");
    // The texts are taken before any answer or failure is looked at, so a test can read what the
    // dialog offered even when this call raises.
    record_.itemTexts.clear();
    for (std::int16_t i = 1; i <= dialog_.ItemCount(); ++i)
        record_.itemTexts.emplace_back(dialog_.Item(i)->text.CStr());
    if (platform_.dialogRunFailure != 0) {
        const std::int16_t error = platform_.dialogRunFailure;
        // Cleared before RaiseError leaves the function, so the scripted failure hits one dialog
        // only and the next one runs normally.
        platform_.dialogRunFailure = 0;
        RaiseError(error, 0);
    }
    // A modeless run takes nothing from the script. A modal one without a script answers 1.
    if (!modal) return 0;
    if (platform_.dialogAnswers.empty()) return 1;
    const std::int16_t answer = platform_.dialogAnswers.front();
    platform_.dialogAnswers.pop_front();
    return answer;
}

void RTestDialogTemplate::Close() { record_.log.push_back("close"); }

void RTestDialogTemplate::SetItemText(std::int16_t item, const RString& text) {
    record_.log.push_back(Format("set %d %s", item, text.CStr()));
    // The list is filled by Run, so a text set before the first Run reaches only the log.
    if (item >= 1 && static_cast<std::size_t>(item) <= record_.itemTexts.size())
        record_.itemTexts[static_cast<std::size_t>(item) - 1] = text.CStr();
}

// ---- RTestFile ---------------------------------------------------------------------------

std::int32_t RTestFile::NameStart() const {
    // Both kinds of separator count and the last one decides: "/tmp/a.b/song.mid" gives 9, the
    // index of the 's'. A path without a separator gives 0.
    for (std::int32_t i = path_.Length(); i > 0; --i)
        if (path_.CStr()[i - 1] == '/' || path_.CStr()[i - 1] == '\\') return i;
    return 0;
}

std::int32_t RTestFile::DotAt() const {
    // Stops at the name, so the dot of a folder such as "a.b" is not taken for an extension. With
    // no dot it answers the path's length, which makes the extension empty without a special case
    // in the callers.
    for (std::int32_t i = path_.Length() - 1; i >= NameStart(); --i)
        if (path_.CStr()[i] == '.') return i;
    return path_.Length();
}

void RTestFile::SetPath(const RString& path, bool folder) {
    path_ = path;
    SetFolderFlag(folder);
}

// The getters of RFile are not const, hence the cast. An open stream and the permission are not
// carried over.
void RTestFile::Assign(const RFile& other) {
    auto& from = const_cast<RFile&>(other);
    from.GetFullPath(path_);
    tag_ = from.GetTag();
    SetFolderFlag(from.IsFolder());
}

void RTestFile::CloseStream() { stream_.reset(); }

void RTestFile::Create() {
    if (CreateEmptyFile(path_.CStr()) != 0) RaiseError(kErrIO, 0);
}

void RTestFile::Delete() {
    // A file that is already gone counts as deleted; the error is raised only if it can still be
    // opened after the attempt.
    if (!DeleteFileA(path_.CStr()) && Exists()) RaiseError(kErrIO, 0);
}

RFileStream* RTestFile::OpenStream(std::int32_t bufferSize, std::int16_t access) {
    // An open stream is handed out again whatever buffer size and access are asked for, so
    // CloseStream has to come first to change them. The file keeps ownership of the stream.
    if (stream_) return stream_.get();
    // Access 3 reads and writes, 2 writes, and any other value reads. Only the reading mode
    // carries kModeNoCreate.
    std::uint32_t mode = access == 3 ? RStream::kModeRead | RStream::kModeWrite
                         : access == 2 ? RStream::kModeWrite
                                       : RStream::kModeRead | RStream::kModeNoCreate;
    // Whatever error the stream raises while opening, the caller sees kErrIO.
    RGuarded([&] { stream_ = std::make_unique<RFileStream>(path_.CStr(), mode, bufferSize); },
             [&](RFailureFrame&) { RaiseError(kErrIO, 0); });
    return stream_.get();
}

// Tests by opening, so a file that is there but cannot be opened counts as missing.
bool RTestFile::Exists() {
    HANDLE handle = nullptr;
    if (OpenFileHandle(path_.CStr(), 1, &handle) != 0) return false;
    CloseFileHandle(handle);
    return true;
}

std::int32_t RTestFile::GetSize() {
    HANDLE handle = nullptr;
    std::int32_t size = 0;
    if (OpenFileHandle(path_.CStr(), 1, &handle) != 0) RaiseError(kErrIO, 0);
    const std::int16_t error = GetFileSizeOf(handle, &size);
    // The handle is closed before the error is looked at, because RaiseError would leave the
    // function with it open.
    CloseFileHandle(handle);
    if (error != 0) RaiseError(kErrIO, 0);
    return size;
}

std::int32_t RTestFile::GetSizeOrZero() { return Exists() ? GetSize() : 0; }

void RTestFile::GetName(RString& name) { name = path_.CStr() + NameStart(); }

// The separator stays at the end, so a name can be appended directly: "/tmp/a.b/song.mid" gives
// "/tmp/a.b/". SetBaseName depends on this.
void RTestFile::GetFolderPath(RString& path) { path.AssignBytes(path_.CStr(), NameStart()); }

void RTestFile::GetBaseName(RString& name) { name.AssignBytes(path_.CStr() + NameStart(), DotAt() - NameStart()); }

void RTestFile::SetBaseName(const RString& name) {
    RString255 folder;
    GetFolderPath(folder);
    // Starts at the dot, so the extension brings its own dot along, or is empty if the name has
    // none.
    RString255 extension(path_.CStr() + DotAt());
    // Joined in a longer string, since folder, name and extension together can exceed what one
    // RString255 holds.
    RString1023 joined = ConcatStrings(ConcatStrings(folder, name), extension);
    path_ = joined;
}

void RTestFile::SetExtension(const RString& extension) {
    RString255 stem(path_.CStr(), DotAt());
    // An empty extension removes the dot too, so "song.mid" becomes "song". Others are passed
    // without a dot: "DTA" gives "song.DTA".
    if (!extension.IsEmpty()) stem.Append(".");
    stem.Append(extension);
    path_ = stem;
}

bool RTestFile::SameFile(RFile& other) {
    RString255 theirs;
    other.GetFullPath(theirs);
    return PathsMatch(path_, theirs);
}

void RTestFile::Rename(const RString& path) {
    // Replaces a file that already has the new path. The stored path changes only after the move
    // has worked, so a failure leaves this object naming the old file.
    if (!MoveFileExA(path_.CStr(), path.CStr(), MOVEFILE_REPLACE_EXISTING)) RaiseError(kErrIO, 0);
    path_ = path;
}

std::uint32_t RTestFile::ExtensionCode() {
    const std::int32_t dot = DotAt();
    if (dot >= path_.Length()) return 0;
    // Takes at most three characters after the last dot: "song.midi" gives the code of "mid".
    const std::int32_t n = path_.Length() - dot - 1 < 3 ? path_.Length() - dot - 1 : 3;
    return TextToExtensionCode(RString15(path_.CStr() + dot + 1, n));
}

void RTestFile::SetExtensionCode(std::uint32_t code) {
    char text[4];
    ExtensionCodeToText(code, text);
    SetExtension(RString15(text));
}

// The caller owns the new object. This one keeps its path: for "song.mid" the copy names
// "song.DTA" in the same folder.
RFile* RTestFile::NewDataFileSpec() {
    auto* copy = new RTestFile;
    copy->Assign(*this);
    copy->SetExtension(RString15("DTA"));
    return copy;
}

// ---- Documents' files -------------------------------------------------------------------

bool RTestFile::CreateNew() {
    // CREATE_NEW tests for the name and takes it in one step, so of two callers only one can
    // succeed. No sharing is allowed while the handle is open.
    HANDLE handle = CreateFileA(path_.CStr(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // False means that the name is taken. The second test also covers a path that exists
        // although the call failed with another error code; other failures raise.
        if (GetLastError() == ERROR_FILE_EXISTS || GetFileAttributesA(path_.CStr()) != INVALID_FILE_ATTRIBUTES)
            return false;
        RaiseError(kErrIO, 0);
    }
    if (!CloseHandle(handle)) {
        // The name was taken for nothing: it is given back.
        DeleteFileA(path_.CStr());
        RaiseError(kErrIO, 0);
    }
    return true;
}

void RTestFile::SetPermission(std::int16_t mode) {
    // A path whose attributes cannot be read passes, so a file that does not exist yet can be
    // given a writing mode.
    const DWORD attributes = GetFileAttributesA(path_.CStr());
    // A read-only file stays read-only: the mode that would write it is refused.
    if ((mode & 2) != 0 && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        RaiseError(kErrPermissionRefused, 0);
    permission_ = mode;
}

std::uint32_t RTestFile::BytesPerSector() {
    RTestPlatform* platform = RTestPlatform::Current();
    return platform ? platform->sectorSize : 512;
}

// Counts sectors of the size BytesPerSector answers. Without a platform the two defaults make 512
// bytes times 1,048,576, or 512 MB.
std::uint32_t RTestFile::FreeSectors() {
    RTestPlatform* platform = RTestPlatform::Current();
    return platform ? platform->freeSectors : 1u << 20;
}

// ---- RTestPlatform -------------------------------------------------------------------------

namespace {

RDialogTemplate* NewTestDialog(RMacDialog& dialog) {
    RTestPlatform* platform = RTestPlatform::Current();
    if (!platform || platform->refuseDialogs) return nullptr;
    // The dialog writes into this record, which belongs to the platform, so a test can still read
    // it after the dialog object is gone.
    platform->dialogs.emplace_back();
    return new RTestDialogTemplate(*platform, dialog, platform->dialogs.back());
}

// Ports, images and files are made even without a current platform; only the count is then left
// out.
RPort* NewTestPort() {
    if (RTestPlatform* platform = RTestPlatform::Current()) ++platform->portsMade;
    return new RTestPort;
}

RImage* NewTestImage() {
    if (RTestPlatform* platform = RTestPlatform::Current()) ++platform->imagesMade;
    return new RTestImage;
}

RFile* NewTestFile() {
    if (RTestPlatform* platform = RTestPlatform::Current()) ++platform->filesMade;
    return new RTestFile;
}

std::uint16_t TestModifierKeys() {
    RTestPlatform* platform = RTestPlatform::Current();
    return platform ? platform->modifierKeys : 0;
}

bool TestButton() {
    RTestPlatform* platform = RTestPlatform::Current();
    return platform && platform->buttonDown;
}

// Each read moves on to the next scripted position, and once the script is used up the last one
// stays. Code that polls the mouse during a drag thus sees each scripted point once.
void TestMouse(RPoint16& position) {
    RTestPlatform* platform = RTestPlatform::Current();
    if (platform && !platform->mouseScript.empty()) {
        platform->mousePosition = platform->mouseScript.front();
        platform->mouseScript.pop_front();
    }
    position = platform ? platform->mousePosition : RPoint16{};
}

bool TestStillDown() {
    RTestPlatform* platform = RTestPlatform::Current();
    if (!platform) return false;
    // Only this function advances the script: true, true, false ends a drag at the third poll. The
    // last value stays in buttonDown, which TestButton reads too.
    if (!platform->buttonScript.empty()) {
        platform->buttonDown = platform->buttonScript.front();
        platform->buttonScript.pop_front();
    }
    return platform->buttonDown;
}

void TestShowTip(RPoint16 position, const RString& text, const RTextStyle*) {
    if (RTestPlatform* platform = RTestPlatform::Current())
        platform->toolTipLog.push_back(Format("show %d %d %s", position.h, position.v, text.CStr()));
}

void TestHideTip() {
    if (RTestPlatform* platform = RTestPlatform::Current()) platform->toolTipLog.push_back("hide");
}

// For the seam functions, which have no shell object at hand. RTestShell::Log writes to the same
// list, so the order between the two kinds of calls is kept.
void LogShell(const std::string& line) {
    if (RTestPlatform* platform = RTestPlatform::Current()) platform->shellLog.push_back(line);
}

RShell* NewTestShell(RApplication*) {
    RTestPlatform* platform = RTestPlatform::Current();
    if (!platform || platform->refuseShell) return nullptr;
    return new RTestShell(*platform);
}

void TestSetCursor(std::int16_t id) { LogShell(Format("cursor %d", id)); }
void TestShowHelp(std::int16_t command, std::int32_t contextId) {
    LogShell(contextId ? Format("help %d %d", command, contextId) : Format("help %d", command));
}
void TestMissingDataFile(const RString& path) { LogShell(Format("missing %s", path.CStr())); }

RFile* TestCommandLineDocument() {
    RTestPlatform* platform = RTestPlatform::Current();
    if (!platform || platform->commandLineDocument.empty()) return nullptr;
    auto* file = new RTestFile;
    file->SetPath(RString1023(platform->commandLineDocument.c_str()), false);
    // Cleared so that the document is handed over once; a second call answers null.
    platform->commandLineDocument.clear();
    return file;
}

// The tick goes up by one at each read, so a loop that waits for time to pass ends after a known
// number of reads. RSteppingTicks resets the read count but not the tick, which goes on from where
// the last user left it.
std::uint32_t gSteppingTick = 0;
std::uint32_t gSteppingReads = 0;
std::uint32_t SteppingTicks() {
    ++gSteppingReads;
    return gSteppingTick++;
}

}  // namespace

RTestPlatform::RTestPlatform()
    : dialog_(seam::NewPlatformDialog, NewTestDialog),
      port_(seam::NewPlatformPort, NewTestPort),
      image_(seam::NewPlatformImage, NewTestImage),
      file_(seam::NewPlatformFileSpec, NewTestFile),
      modifiers_(seam::GetModifierKeys, TestModifierKeys),
      leftButton_(seam::IsLeftButtonDown, TestButton),
      stillDown_(seam::IsButtonStillDown, TestStillDown),
      mouse_(seam::GetMouseScreenPosition, TestMouse),
      showTip_(seam::ShowToolTip, TestShowTip),
      hideTip_(seam::HideToolTip, TestHideTip),
      shell_(seam::NewPlatformShell, NewTestShell),
      cursor_(seam::SetCursorById, TestSetCursor),
      help_(seam::ShowHelp, TestShowHelp),
      missing_(seam::ShowMissingDataFileMessage, TestMissingDataFile),
      commandLine_(seam::TakeCommandLineDocument, TestCommandLineDocument),
      previous_(gCurrentPlatform) {
    gCurrentPlatform = this;
}

RTestPlatform::~RTestPlatform() {
    // FetchEvent takes an event off the list before handing it on, so only events that were not
    // fetched are deleted here.
    for (REvent* event : events)
        delete event;
    if (!temporaryFolder_.empty()) {
        std::error_code ignored;
        // The form with an error code does not throw on a file system error, such as when files
        // cannot be removed, and so suits a destructor.
        std::filesystem::remove_all(temporaryFolder_, ignored);
    }
    gCurrentPlatform = previous_;
}

// Made at the first request, so a test that needs no folder creates none. The destructor removes
// it with its contents.
const std::string& RTestPlatform::TemporaryFolder() {
    if (temporaryFolder_.empty()) {
        // mkdtemp writes the real name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kestrin-platform-XXXXXX";
        if (!mkdtemp(pattern)) RaiseError(kErrIO, 0);
        temporaryFolder_ = pattern;
    }
    return temporaryFolder_;
}

// ---- RTestShell ------------------------------------------------------------------

RTestShell::RTestShell(RTestPlatform& platform) : platform_(platform) { ++platform_.shellsMade; }
RTestShell::~RTestShell() { ++platform_.shellsDeleted; }

void RTestShell::Log(const std::string& line) { platform_.shellLog.push_back(line); }

void RTestShell::FrameResized(const RRect16& insets) {
    Log(Format("frame resized %d %d %d %d", insets.top, insets.left, insets.bottom, insets.right));
}

namespace {

// No answer left, or one without a path, means that the user cancelled; file and type then keep
// their values. A chosen answer with type 0 changes the path only.
bool AnswerFileDialog(std::deque<RTestPlatform::RFileAnswer>& answers, RFile& file, RFourCharCode& type) {
    if (answers.empty()) return false;
    const RTestPlatform::RFileAnswer answer = answers.front();
    answers.pop_front();
    if (answer.path.empty()) return false;
    file.SetPath(RString1023(answer.path.c_str()), false);
    if (answer.type) type = RFourCharCode(answer.type);
    return true;
}

// The highest byte comes first: 0x54455854 gives "TEXT".
std::string CodeText(RFourCharCode code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.push_back(static_cast<char>((code.code >> shift) & 0xFF));
    return text;
}

}  // namespace

bool RTestShell::OpenFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type, bool,
                                std::int16_t, void*, std::int16_t) {
    // Logged before the answer is applied, so the line shows the type the caller offered and not
    // the one chosen.
    Log(Format("open dialog %d, %d types, offering %s", number, types ? types->Count() : 0, CodeText(type).c_str()));
    return AnswerFileDialog(platform_.openAnswers, file, type);
}

bool RTestShell::SaveFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type,
                                RSaveOptionsHook optionsHook, void* optionsData, RSaveItemHook itemHook,
                                void* itemData) {
    // Read before the answer replaces the path, so the log shows the proposed name.
    RString255 name;
    file.GetName(name);
    Log(Format("save dialog %d %s", number, name.CStr()));
    // The options hook runs whether or not the dialog is then cancelled, and its result is only
    // logged.
    if (optionsHook)
        Log(Format("save options %d", optionsHook(2, number, reinterpret_cast<std::intptr_t>(types),
                                                  static_cast<std::intptr_t>(type.code), optionsData)));
    const bool chosen = AnswerFileDialog(platform_.saveAnswers, file, type);
    // The item hook runs only once a file was chosen and sees the new path. Its answer is logged
    // too, but does not undo the choice.
    if (chosen && itemHook) {
        RString255 path;
        file.GetPath(path);
        Log(Format("save item %d", itemHook(1, reinterpret_cast<std::intptr_t>(path.CStr()), itemData) ? 1 : 0));
    }
    return chosen;
}

REvent* RTestShell::FetchEvent(std::int16_t wait) {
    platform_.waits.push_back(wait);
    Log(Format("fetch %d", wait));
    if (platform_.events.empty()) {
        // Running out of scripted events asks the application to quit, so its event loop ends with
        // the script instead of running on.
        if (RApplication* application = Application()) application->SetQuitting(true);
        return nullptr;
    }
    REvent* event = platform_.events.front();
    // From here on the platform no longer deletes the event; that is up to the receiver.
    platform_.events.pop_front();
    return event;
}

void RTestShell::WindowMenuCommand(std::int16_t number) { Log(Format("window menu %d", number)); }
void RTestShell::Init() { Log("init"); }
void RTestShell::SystemColorsChanged() { Log("colors"); }
void RTestShell::Shutdown() { Log("shutdown"); }
bool RTestShell::MayStart() {
    Log("may start");
    return platform_.mayStart;
}
void RTestShell::FillLookAndFeel(RLookAndFeel&) { Log("look and feel"); }
void RTestShell::ShowFrame() { Log("show frame"); }
void RTestShell::LayoutFrame(const RRect16& rect, bool flag) {
    // GetFrameNormalRect answers this rectangle, so a layout can be read back; the client
    // rectangle is a separate value that is not derived from it.
    platform_.frameRect = rect;
    Log(Format("layout frame %d %d %d %d %d", rect.top, rect.left, rect.bottom, rect.right, flag ? 1 : 0));
}
void RTestShell::GetFrameNormalRect(RRect16& rect) { rect = platform_.frameRect; }
void RTestShell::GetFrameClientRect(RRect16& rect) { rect = platform_.frameClientRect; }
void RTestShell::SetFrameState(std::int16_t state) { platform_.frameState = state; }
std::int16_t RTestShell::FrameState() { return platform_.frameState; }

RFile* RTestShell::ProgramFileSpec() {
    // Made at the first request and then kept, so callers share one object and a later change of
    // programPath has no effect on it. The default names a file in the temporary folder without
    // creating it.
    if (!program_) {
        const std::string path =
            platform_.programPath.empty() ? platform_.TemporaryFolder() + "/kestrin.exe" : platform_.programPath;
        program_ = std::make_unique<RTestFile>();
        program_->SetPath(RString1023(path.c_str()), false);
    }
    return program_.get();
}

RFile* RTestShell::WorkingFileSpec() {
    // Gives the very object of ProgramFileSpec, not a copy, so a change made through one is seen
    // through the other.
    if (platform_.workingPath.empty()) return ProgramFileSpec();
    if (!working_) {
        working_ = std::make_unique<RTestFile>();
        working_->SetPath(RString1023(platform_.workingPath.c_str()), false);
    }
    return working_.get();
}

void RTestShell::VersionNumbers(std::int16_t& major, std::int16_t& minor) {
    major = 1;
    minor = 0;
}
void RTestShell::VersionString(RString& text) { text = "1.0"; }

std::int16_t RTestShell::MemoryStatus(bool starting) {
    Log(Format("memory status %d", starting ? 1 : 0));
    return starting ? platform_.startMemoryStatus : platform_.memoryStatus;
}

void RTestShell::DispatchPlatformEvent(REvent& event) { Log(Format("platform event %d", event.character)); }
void RTestShell::NotifyOne(std::intptr_t) { Log("window removed"); }

RTestPlatform* RTestPlatform::Current() { return gCurrentPlatform; }

RSteppingTicks::RSteppingTicks() : ticks_(seam::CurrentTicks, SteppingTicks) { gSteppingReads = 0; }

std::uint32_t RSteppingTicks::Reads() const { return gSteppingReads; }

// ---- Native windows --------------------------------------------------------------

namespace {

std::string RectText(const RRect16& r) { return Format("%d %d %d %d", r.top, r.left, r.bottom, r.right); }

}  // namespace

void RTestPort::ClearArea(const RRect16& rect) { Log("ClearArea " + RectText(rect)); }
void RTestPort::InvertArea(const RRect16& rect) { Log("InvertArea " + RectText(rect)); }

// No window order is kept: both methods answer the window set in the platform, and BringToFront
// only logs.
RWindow* RTestShell::FrontmostWindow() { return platform_.frontWindow; }
RWindow* RTestShell::FrontWindow() { return platform_.frontWindow; }

RTestNativeWindow::RTestNativeWindow(RTestPlatform& platform, const RWindowAttributes& attributes, RWindow& owner)
    : RNativeWindow(attributes), window(owner), platform_(platform) {
    title_ = attributes.title;
    ++platform_.windowsMade;
    // The list does not own the windows. The destructor takes this one out again, so
    // NativeWindowOf finds only live ones.
    platform_.nativeWindows.push_back(this);
}

RTestNativeWindow::~RTestNativeWindow() {
    ++platform_.windowsDeleted;
    auto& live = platform_.nativeWindows;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void RTestNativeWindow::ScrollArea(const RRect16& rect, std::int16_t dh, std::int16_t dv) {
    // Neither the update area nor the clip moves with the scroll.
    Log("scroll " + RectText(rect) + Format(" %d %d", dh, dv));
}

// Port rectangles are taken into the window's coordinates through the drawing origin.
RRect16 RTestNativeWindow::ToWindow(const RRect16& rect) const {
    // With origin h 10 and v 20, a rectangle starting at left 15 and top 30 starts at left 5 and
    // top 10 in the window. The origin in force at the time of the call counts.
    RRect16 r = rect;
    r.Offset(static_cast<std::int16_t>(-origin.h), static_cast<std::int16_t>(-origin.v));
    return r;
}

void RTestNativeWindow::MarkDirty(const RRect16& rect) {
    const RRect16 r = ToWindow(rect);
    Log("dirty " + RectText(r));
    // The update area is a single enclosing rectangle, so two separate dirty parts also cover the
    // space between them. An empty area is replaced and not joined, which keeps its own corners
    // out of the result.
    if (!r.IsEmpty()) update = update.IsEmpty() ? r : update.Enclosing(r);
}

void RTestNativeWindow::MarkClean(const RRect16& rect) {
    const RRect16 r = ToWindow(rect);
    Log("clean " + RectText(r));
    // A single rectangle cannot have a hole, so cleaning a part of the update area leaves it
    // whole; only a rectangle that covers all of it empties it.
    if (r.ContainsRect(update)) update = {};
}

void RTestNativeWindow::SetDrawingOrigin(std::int16_t h, std::int16_t v) {
    origin = {h, v};
    Log(Format("origin %d %d", h, v));
}

void RTestNativeWindow::SetShowState(bool show, bool activate) {
    visible = show;
    Log(Format("show %d %d", show ? 1 : 0, activate ? 1 : 0));
}

void RTestNativeWindow::ContentRect(RRect16& rect) {
    // The content is as large as the bounds and starts at (0, 0): bounds from top 40, left 30 to
    // bottom 340, right 430 give height 300 and width 400. Nothing is taken off for a title or
    // border.
    const RPoint16 size = Attributes().bounds.Size();
    rect = {0, 0, size.v, size.h};
}

void RTestNativeWindow::MoveAndSize(const RRect16& rect) {
    Attributes().bounds = rect;
    Log("move " + RectText(rect));
}

void RTestNativeWindow::SetTitle(const RString& text) {
    title_ = text;
    Log(std::string("title ") + text.CStr());
}

void RTestNativeWindow::GetTitle(RString& text) { text = title_; }
void RTestNativeWindow::BringToFront() { Log("front"); }

// Replaces the clip just as SetClipRect does; the two differ only in their log lines. ExcludeRect
// and OffsetClip are logged without changing it.
void RTestNativeWindow::ClipToRect(const RRect16& rect) {
    clip = rect;
    Log("clip " + RectText(rect));
}

void RTestNativeWindow::ExcludeRect(const RRect16& rect) { Log("exclude " + RectText(rect)); }
void RTestNativeWindow::OffsetClip(RPoint16 offset) { Log(Format("offset clip %d %d", offset.h, offset.v)); }

void RTestNativeWindow::SetClipRect(const RRect16& rect) {
    clip = rect;
    Log("set clip " + RectText(rect));
}

void RTestNativeWindow::UpdateNow() { Log("update now"); }
void RTestNativeWindow::BeginRepaint() { Log("begin paint"); }

void RTestNativeWindow::EndRepaint() {
    // Clears the whole area, including parts marked dirty since BeginRepaint.
    update = {};
    Log("end paint");
}

void RTestNativeWindow::DrawGrowBox(const RRect16& rect) { Log("grow box " + RectText(rect)); }

void RTestNativeWindow::ScreenToLocal(RPoint16& point) {
    // screenOrigin is the screen point of local (0, 0): with h 200 and v 100, screen point (210,
    // 130) becomes (10, 30). LocalToScreen is the exact reverse.
    point = {static_cast<std::int16_t>(point.h - screenOrigin.h), static_cast<std::int16_t>(point.v - screenOrigin.v)};
}

void RTestNativeWindow::LocalToScreen(RPoint16& point) {
    point = {static_cast<std::int16_t>(point.h + screenOrigin.h), static_cast<std::int16_t>(point.v + screenOrigin.v)};
}

void RTestNativeWindow::SetFloatingState(bool floating) { Log(Format("floating %d", floating ? 1 : 0)); }
void RTestNativeWindow::SwitchParent(bool toFrame) { Log(toFrame ? "parent frame" : "parent desktop"); }

RNativeWindow* RTestPlatform::NewTestWindow(const RWindowAttributes& attributes, RWindow& window) {
    RTestPlatform* platform = Current();
    if (!platform || platform->refuseWindows) return nullptr;
    return new RTestNativeWindow(*platform, attributes, window);
}

void RTestPlatform::TestDesktopBounds(RRect16& rect) {
    rect = Current() ? Current()->desktopRect : RRect16{0, 0, 768, 1024};
}

void RTestPlatform::TestMDIClientRect(RRect16& rect) {
    rect = Current() ? Current()->mdiClientRect : RRect16{0, 0, 768, 1024};
}

RTestNativeWindow* RTestPlatform::NativeWindowOf(const RWindow& window) const {
    for (RTestNativeWindow* native : nativeWindows)
        if (&native->window == &window) return native;
    return nullptr;
}

// ---- Documents: windows and menus ------------------------------------------------------------

struct RSavedDocumentSlots {
    RDocumentWindowSlots windows;
    RDocumentMenuSlots menus;
};

namespace {

RTestDocumentServices* gCurrentDocumentServices = nullptr;

// The window pointers NewWindow gives out are really addresses of records, and this turns one
// back. They serve as handles for the slots: no RWindow member may be used through them, and a
// real window must not be passed here.
RTestDocumentWindow& WindowRecord(RWindow& window) { return *reinterpret_cast<RTestDocumentWindow*>(&window); }

void LogWindow(const char* what, RWindow& window, const std::string& extra = std::string()) {
    if (RTestDocumentServices* services = RTestDocumentServices::Current())
        services->log.push_back(Format("%s %d", what, WindowRecord(window).number) + extra);
}

std::vector<RTestMenuItem>* TestMenu(std::int16_t menuId) {
    RTestDocumentServices* services = RTestDocumentServices::Current();
    // The subscript creates an empty menu for an id not seen before, so even asking for an item
    // count adds an entry to menus.
    return services ? &services->menus[menuId] : nullptr;
}

}  // namespace

RTestDocumentServices* RTestDocumentServices::Current() { return gCurrentDocumentServices; }

RTestDocumentServices::RTestDocumentServices()
    : previous_(gCurrentDocumentServices), saved_(std::make_unique<RSavedDocumentSlots>()) {
    // Both tables are copied whole before a slot is overwritten, so the destructor can put back
    // each slot, whichever ones are filled below.
    saved_->windows = DocumentWindowSlots();
    saved_->menus = DocumentMenuSlots();
    gCurrentDocumentServices = this;
    // The lambdas capture nothing: the window slots work on the record behind the window, while
    // the menu slots and the log find these services through Current at each call.
    RDocumentWindowSlots& w = DocumentWindowSlots();
    w.show = [](RWindow& window) {
        WindowRecord(window).visible = true;
        LogWindow("show", window);
    };
    w.close = [](RWindow& window) {
        RTestDocumentWindow& record = WindowRecord(window);
        // Marked and logged before the document is told, so whatever RemoveWindow does finds the
        // window already closed. The record itself stays in windows_ and can still be read by the
        // test.
        record.closed = true;
        record.visible = false;
        LogWindow("close", window);
        // A real window deletes itself, and its destruction tells its document.
        if (RDocument* document = record.document) document->RemoveWindow(&window);
    };
    w.select = [](RWindow& window) { LogWindow("select", window); };
    w.isVisible = [](RWindow& window) { return WindowRecord(window).visible; };
    w.showsOnOpen = [](RWindow& window) { return WindowRecord(window).showsOnOpen; };
    w.setTitle = [](RWindow& window, const RString& title) {
        WindowRecord(window).title = title.CStr();
        LogWindow("title", window, std::string(" ") + title.CStr());
    };
    w.documentOf = [](RWindow& window) { return WindowRecord(window).document; };
    w.redraw = [](RWindow& window) { LogWindow("redraw", window); };
    w.isActive = [](RWindow& window) { return WindowRecord(window).active; };
    w.setWindowMenuItem = [](RWindow& window, std::int16_t item) { WindowRecord(window).windowMenuItem = item; };
    w.forget = [](RWindow& window) { LogWindow("forget", window); };

    RDocumentMenuSlots& m = DocumentMenuSlots();
    // A command counts as enabled while it is in the set, so one that was not mentioned yet is
    // disabled.
    m.enableCommand = [](std::int32_t command, bool enable) {
        if (RTestDocumentServices* services = Current()) {
            if (enable)
                services->enabledCommands.insert(command);
            else
                services->enabledCommands.erase(command);
        }
    };
    // Items are numbered from 1, which leaves 0 free to mean that there is none. If several carry
    // the command, the first is taken.
    m.itemOfCommand = [](std::int16_t menuId, std::int32_t command) -> std::int16_t {
        std::vector<RTestMenuItem>* menu = TestMenu(menuId);
        if (!menu) return 0;
        for (std::size_t i = 0; i < menu->size(); ++i)
            if ((*menu)[i].command == command) return static_cast<std::int16_t>(i + 1);
        return 0;
    };
    m.itemCount = [](std::int16_t menuId) -> std::int16_t {
        std::vector<RTestMenuItem>* menu = TestMenu(menuId);
        return menu ? static_cast<std::int16_t>(menu->size()) : 0;
    };
    m.insertItem = [](std::int16_t menuId, std::int16_t after, const RString& text, bool separator) {
        std::vector<RTestMenuItem>* menu = TestMenu(menuId);
        if (!menu) return;
        // The new item goes behind the item numbered after: with three items, 2 makes it the
        // third. Zero or less puts it first, and a number that is too large appends it.
        const std::size_t at = after < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(after), menu->size());
        RTestMenuItem item;
        item.text = separator ? "-" : text.CStr();
        item.separator = separator;
        menu->insert(menu->begin() + static_cast<std::ptrdiff_t>(at), item);
    };
    m.deleteItem = [](std::int16_t menuId, std::int16_t item) {
        std::vector<RTestMenuItem>* menu = TestMenu(menuId);
        // A number outside the menu is ignored. The items behind the deleted one each move down by
        // one number.
        if (menu && item >= 1 && static_cast<std::size_t>(item) <= menu->size())
            menu->erase(menu->begin() + (item - 1));
    };
    m.enableItem = [](std::int16_t menuId, std::int16_t item, bool enable) {
        std::vector<RTestMenuItem>* menu = TestMenu(menuId);
        if (menu && item >= 1 && static_cast<std::size_t>(item) <= menu->size())
            (*menu)[static_cast<std::size_t>(item - 1)].enabled = enable;
    };
}

RTestDocumentServices::~RTestDocumentServices() {
    DocumentWindowSlots() = saved_->windows;
    DocumentMenuSlots() = saved_->menus;
    // Like the slot tables, this returns to what was current before, so nested services have to be
    // destroyed in reverse order.
    gCurrentDocumentServices = previous_;
}

RWindow* RTestDocumentServices::NewWindow(RDocument* document, bool visible) {
    windows_.emplace_back();
    // The address of this element becomes the window pointer, so windows_ has to keep its elements
    // in place when more are added.
    RTestDocumentWindow& record = windows_.back();
    record.number = static_cast<std::int32_t>(windows_.size());
    record.visible = visible;
    record.document = document;
    auto* window = reinterpret_cast<RWindow*>(&record);
    // The record has its number and document before AddWindow runs, so a slot called from there
    // finds them set.
    if (document) {
        document->AddWindow(window);
        RString255 name;
        document->GetName(name);
        if (!name.IsEmpty()) record.title = name.CStr();
    }
    return window;
}

RTestDocumentWindow& RTestDocumentServices::Record(RWindow* window) { return WindowRecord(*window); }

std::vector<std::string> RTestDocumentServices::MenuTexts(std::int16_t menuId) const {
    std::vector<std::string> texts;
    // Uses find because the method is const; an id without a menu gives an empty list and adds no
    // entry.
    auto it = menus.find(menuId);
    if (it != menus.end())
        for (const RTestMenuItem& item : it->second) texts.push_back(item.text);
    return texts;
}
