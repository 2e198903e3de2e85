// The drawing port of views, and the image it may draw into (see
// platform/shell.h for the rules of the abstract platform classes).
//
// The port is the one class whose unsupported operations raise -30010
// (kErrUnsupported) instead of -3, both with message 0. It implements
// core's RRectPort, so rectangle regions draw through it.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "core/rect.h"
#include "core/seams.h"

class RImage;
class RPolygon;
class RStream;
class RString;
class RTextStyle;

// The point a new port starts with (the views set their own).
extern RPoint gDefaultPortPoint;

// A port's callback for TraceLine: called for each point of the line.
struct RTraceLineCallback {
    void (*function)(std::int16_t h, std::int16_t v, void* data) = nullptr;
    void* data = nullptr;
};

class RPort : public RRectPort {
public:
    RPort();
    virtual ~RPort();
    RPort(const RPort&) = delete;
    RPort& operator=(const RPort&) = delete;

    // True when the pixel could be read.
    virtual bool PixelAt(RColorRGB16& color, std::int16_t h, std::int16_t v);
    // Mode 3 inverting, 4 copying; style 0 solid, 2 dotted; width 0 means 1.
    // Every body calls StorePenState first.
    virtual void SetPen(std::int16_t mode, std::int16_t style, std::int16_t width, std::uint16_t red,
                        std::uint16_t green, std::uint16_t blue);
    // The portable body sets the foreground colour to black (SetForeColor).
    virtual void ResetPen();
    virtual void SetBrush(std::int16_t kind, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    virtual void ResetBrush();
    virtual void DrawLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV);
    virtual void MovePen(std::int16_t h, std::int16_t v);
    virtual void DrawLineTo(std::int16_t h, std::int16_t v);
    virtual void ClearArea(const RRect16& rect);
    virtual void InvertArea(const RRect16& rect);
    virtual void OutlineRect(const RRect16& rect);
    virtual void FillRectColor(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    // With the current brush, no outline (also the region painter's fill).
    void PaintRect(const RRect16& rect) override;
    virtual void GrayArea(const RRect16& rect);
    virtual void OutlineRoundedRect(const RRect16& rect, std::int16_t corner);
    virtual void FillRoundedRect(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                                 std::int16_t corner);
    virtual void PaintRoundedRect(const RRect16& rect, std::int16_t corner);
    virtual void OutlineEllipse(const RRect16& rect);
    virtual void FillEllipse(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    virtual void DrawEllipse(const RRect16& rect);
    virtual void OutlineArc(const RRect16& rect, RFixed startAngle, RFixed arcAngle);
    virtual void OutlinePolygon(const RPolygon& polygon);
    virtual void FillPolygon(const RPolygon& polygon, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    virtual void PaintPolygon(const RPolygon& polygon);
    // Justification 0 left, 1 centre, 2 right; options 1 erase first, 2 one
    // line, 4 centred vertically (with 2), 8 "&" marks an accelerator.
    virtual void DrawTextInRect(const RRect16& rect, const RString& text, std::int16_t justification,
                                std::int16_t options);
    virtual std::int16_t TextWidth(const RString& text);
    virtual void SetFont(const RTextStyle& style);
    // The portable body stores the foreground colour.
    virtual void SetForeColor(const RColorRGB16& color);
    virtual void SetBackColor(const RColorRGB16& color);
    virtual void DrawImage(RImage& image, const RRect16& source, const RRect16& destination, std::int16_t mode);
    virtual void CopyFromPort(RPort& other, const RRect16& rect);
    virtual void NearestColor(const RColorRGB16& in, RColorRGB16& out);
    // Nil detaches; answers the image attached before.
    virtual RImage* AttachImage(RImage* image, std::int16_t originH, std::int16_t originV);
    // False by default.
    virtual bool HasImage();
    // Nothing by default.
    virtual void TraceLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV,
                           const RTraceLineCallback& callback);
    virtual void PutPixel(std::int16_t h, std::int16_t v, const RColorRGB16& color);
    virtual bool FillAreaAt(std::int16_t h, std::int16_t v, const RColorRGB16& areaColor,
                            const RColorRGB16& fillColor);
    // Replays a line recording from the stream's start: 16-bit opcodes and
    // operands in host byte order, up to the opcode -1 or the end of the data.
    // 0 red green blue: SetPen (4, 0, 1, colour); 1: ResetPen; 2 h v: MovePen;
    // 3 h v: DrawLineTo; 4 from-h from-v to-h to-v: DrawLine; any other
    // opcode has no operands and is skipped. Data that ends inside an
    // operand list ends the replay without that call.
    virtual void PlayLineRecording(RStream& stream);

    // ---- RRectPort: rectangle regions draw through the port.
    void FrameRect(const RRect16& rect) override { OutlineRect(rect); }

    // ---- Portable, non-virtual.
    // Records the pen in the fields.
    void StorePenState(std::int16_t mode, std::int16_t style, std::int16_t width, std::uint16_t red,
                       std::uint16_t green, std::uint16_t blue);
    // Shortens the text to fit maxWidth with "...": flag 4 cuts in the
    // middle, 8 at the end; neither, or a text narrower than maxWidth, leaves
    // it unchanged.
    void FitTextToWidth(RString& text, std::int16_t maxWidth, std::uint16_t flags);
    // The whole image with its top-left corner at the point.
    void DrawImageAt(RImage& image, RPoint16 point, std::int16_t mode);
    // Alignment 0: the image at the rect's top-left; 1: the rect of the image
    // centred in the frame; others raise -1.
    void DrawImageAligned(RImage& image, const RRect16& rect, const RRect16& frame, std::int16_t alignment,
                          std::int16_t mode);
    void SetViewPoint(RPoint point) { viewPoint_ = point; }

    bool DitherFlag() const { return dither_ != 0; }
    void SetDitherFlag(bool on) { dither_ = on ? 1 : 0; }
    RImage* AttachedImage() const { return image_; }
    const RColorRGB16& ForeColor() const { return foreColor_; }
    std::uint32_t PenStyle() const { return penStyle_; }
    std::uint32_t PenMode() const { return penMode_; }
    std::uint16_t PenWidth() const { return penWidth_; }
    const RColorRGB16& PenColor() const { return penColor_; }
    RPoint ViewPoint() const { return viewPoint_; }
    // The three words a new port presets to -1 (i = 0, 1, 2).
    std::int16_t Preset(int i) const { return presets_[i]; }

protected:
    void SetAttachedImage(RImage* image) { image_ = image; }

private:
    std::uint8_t dither_ = 0;
    std::int16_t presets_[3] = {-1, -1, -1};
    RImage* image_ = nullptr;
    RColorRGB16 foreColor_;
    std::uint32_t penStyle_ = 0;
    std::uint32_t penMode_ = 0;
    std::uint16_t penWidth_ = 0;
    RColorRGB16 penColor_;
    RPoint viewPoint_;
};

// Raises -30010 with message 0: the stub of a port's or an image's unsupported operation.
[[noreturn]] void RaisePortUnsupported();
