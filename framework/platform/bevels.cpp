/*
 * Each public frame function picks a constant style that names four bevel colours by role.
 * DrawFrame looks those roles up in the current look-and-feel and hands the colours to DrawBevel,
 * which strokes four lines, or eight for a double bevel, through Line. Styles marked plainWhenFlat
 * become a simple outline when the 3D look is off. The port's pen is the shared state: bevel
 * strokes leave it changed, so the plain paths reset it first.
 */
#include "framework/platform/bevels.h"

#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"

namespace {

void Line(RPort& port, const RColorRGB16& color, std::int32_t fromH, std::int32_t fromV, std::int32_t toH,
          std::int32_t toV) {
    // The pen is set for every stroke, since neighbouring strokes differ in colour; it keeps the
    // last colour after the frame is done.
    port.SetPen(4, 0, 1, color.red, color.green, color.blue);
    port.DrawLine(ClampToShort(fromH), ClampToShort(fromV), ClampToShort(toH), ClampToShort(toV));
}

// Which bevel colour goes where.
enum class RBevelColor { kHighlight, kShadow, kDarkShadow, kLight };

const RColorRGB16& Color(RBevelColor which) {
    const RLookAndFeel& look = LookAndFeel();
    switch (which) {
        case RBevelColor::kHighlight:
            return look.bevelHighlight;
        case RBevelColor::kShadow:
            return look.bevelShadow;
        case RBevelColor::kDarkShadow:
            return look.bevelDarkShadow;
        case RBevelColor::kLight:
            break;
    }
    // kLight leaves the switch by its break, so this one return also covers a value outside the
    // enumeration.
    return look.bevelLight;
}

// Holds colour roles instead of colour values, so the styles can be compile-time constants while a
// change of look takes effect at the next draw.
struct RFrameStyle {
    RBevelColor c1, c2, c3, c4;
    bool openTop = false;
    bool plainWhenFlat = false;
};

constexpr RFrameStyle kSunken{RBevelColor::kShadow, RBevelColor::kDarkShadow, RBevelColor::kLight,
                              RBevelColor::kHighlight};
constexpr RFrameStyle kRaised{RBevelColor::kHighlight, RBevelColor::kLight, RBevelColor::kShadow,
                              RBevelColor::kDarkShadow};
constexpr RFrameStyle kDeepSunken{RBevelColor::kDarkShadow, RBevelColor::kShadow, RBevelColor::kLight,
                                  RBevelColor::kHighlight};
// Same four colours as kSunken; only the fallback to a plain outline in the flat look differs.
constexpr RFrameStyle kField{RBevelColor::kShadow, RBevelColor::kDarkShadow, RBevelColor::kLight,
                             RBevelColor::kHighlight, false, true};
// Shadow and highlight alternate from the outer line to the inner one on each side, which gives a
// groove instead of a step.
constexpr RFrameStyle kEtched{RBevelColor::kShadow, RBevelColor::kHighlight, RBevelColor::kShadow,
                              RBevelColor::kHighlight, false, true};
constexpr RFrameStyle kThinSunken{RBevelColor::kShadow, RBevelColor::kShadow, RBevelColor::kHighlight,
                                  RBevelColor::kHighlight, false, true};
constexpr RFrameStyle kTab{RBevelColor::kHighlight, RBevelColor::kLight, RBevelColor::kShadow,
                           RBevelColor::kDarkShadow, true, false};

void DrawFrame(RPort& port, const RRect16& rect, bool twoLines, const RFrameStyle& style) {
    if (style.plainWhenFlat && !LookAndFeel().threeD) {
        port.ResetPen();
        port.OutlineRect(rect);
        return;
    }
    DrawBevel(port, rect, twoLines, Color(style.c1), Color(style.c2), Color(style.c3), Color(style.c4),
              style.openTop);
}

}  // namespace

void DrawBevel(RPort& port, const RRect16& rect, bool twoLines, const RColorRGB16& c1, const RColorRGB16& c2,
               const RColorRGB16& c3, const RColorRGB16& c4, bool openTop) {
    // Widened to 32 bits so that the offsets below cannot wrap near the 16-bit limits; Line clamps
    // the results.
    const std::int32_t top = rect.top;
    const std::int32_t left = rect.left;
    const std::int32_t bottom = rect.bottom;
    const std::int32_t right = rect.right;
    if (!openTop) Line(port, c1, left, top, right - 1, top);
    Line(port, c1, left, top, left, bottom - 1);
    // For a rectangle with left 0, top 0, right 20 and bottom 10, this runs at height 9. It comes
    // after the c1 strokes, so c4 wins any corner pixel both touch.
    Line(port, c4, left, bottom - 1, right, bottom - 1);
    Line(port, c4, right - 1, top, right - 1, bottom);
    if (!twoLines) return;
    Line(port, c3, left + 1, bottom - 2, right - 1, bottom - 2);
    Line(port, c3, right - 2, top + 1, right - 2, bottom - 1);
    // Inside, the order is reversed: c2 is stroked after c3 and wins the shared corners.
    if (!openTop) Line(port, c2, left + 1, top + 1, right - 2, top + 1);
    Line(port, c2, left + 1, top + 1, left + 1, bottom - 2);
}

void DrawSunkenFrame(RPort& port, const RRect16& rect, bool twoLines) { DrawFrame(port, rect, twoLines, kSunken); }
void DrawRaisedFrame(RPort& port, const RRect16& rect, bool twoLines) { DrawFrame(port, rect, twoLines, kRaised); }
void DrawDeepSunkenFrame(RPort& port, const RRect16& rect) { DrawFrame(port, rect, true, kDeepSunken); }
void DrawDoubleRaisedFrame(RPort& port, const RRect16& rect) { DrawFrame(port, rect, true, kRaised); }
void DrawFieldFrame(RPort& port, const RRect16& rect) { DrawFrame(port, rect, true, kField); }
void DrawEtchedFrame(RPort& port, const RRect16& rect) { DrawFrame(port, rect, true, kEtched); }
void DrawThinSunkenFrame(RPort& port, const RRect16& rect) { DrawFrame(port, rect, false, kThinSunken); }

void DrawTabFrame(RPort& port, const RRect16& rect) {
    if (LookAndFeel().threeD) {
        DrawFrame(port, rect, true, kTab);
        return;
    }
    // The flat tab needs its own path because OutlineRect would close the top edge: down the left,
    // along the bottom, up the right.
    port.ResetPen();
    port.DrawLine(rect.left, rect.top, rect.left, rect.bottom);
    port.DrawLine(rect.left, rect.bottom, rect.right, rect.bottom);
    port.DrawLine(rect.right, rect.bottom, rect.right, rect.top);
}
