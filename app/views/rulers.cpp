/*
 * Draws the tick scales along a drawing's edges and keeps a pointer line on them. A resize
 * recomputes where document zero falls; a repaint turns the exposed pixels into a document range,
 * picks steps that suit the zoom, draws the ticks and puts the pointer line back. TRulerView holds
 * that sequence, while the two subclasses supply the axis, one counting to the right and the other
 * upwards. Scale, unit, angle and page mode are read from the bound editing view at each use, but
 * origin_ is stored and goes stale until RecalcOrigin runs.
 */
#include "app/views/rulers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/views/main_view.h"
#include "core/object.h"
#include "editing/view/editing_view.h"
#include "framework/handlers/mouse_action.h"
#include "framework/platform/bevels.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/platform/text_style.h"
#include "framework/views/scroll_view.h"

namespace {

constexpr std::int16_t kRulerCursor = 1001;
constexpr std::int32_t kRulerScrollCommand = 1234;
// The range a ruler draws reaches this far beyond the area on each side.
constexpr double kRulerRangeMargin = 40.0;
constexpr double kMinorStepPixels = 4.0;
constexpr double kMajorStepPixels = 40.0;
constexpr double kMinorSteps[] = {0.1, 0.5, 1, 5, 10, 50};
constexpr double kMinorStepOtherwise = 100;
constexpr double kMajorSteps[] = {0.5, 1, 5, 10, 50, 100};
constexpr double kMajorStepOtherwise = 200;
// A major tick: the remainder adds nothing to this sum; a labelled one: the
// whole unit differs from the position by nothing relative to the second.
constexpr double kMajorAbsorption = 5.0e14;
constexpr double kLabelAbsorption = 5.0e12;
// The units in points, and the limits the box reads them by.
constexpr double kInch = 72.0;
constexpr double kCentimetre = 72.0 / 2.54;
constexpr double kPica = 12.0;
constexpr double kPoint = 1.0;
// The numbers' style: small enough for a 16-pixel ruler.
constexpr RTextStyle kRulerLabelStyle{"A", 9, 0};
constexpr std::int16_t kLabelOneLine = 2;

bool UsableRulerScale(double scale) { return std::isfinite(scale) && scale > 0.0; }

// Converting a double outside the range of int32 is undefined, so the value is first held within
// 2^31 - 128. NaN would pass through the clamp and becomes 0.
std::int32_t RulerTruncated(double x) {
    if (std::isnan(x)) return 0;
    constexpr double limit = 2147483520.0;
    return static_cast<std::int32_t>(std::clamp(x, -limit, limit));
}

// Rounded half away from zero.
double RulerRounded(double x) { return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

std::int16_t RulerShort(std::int32_t x) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(x, -32767, 32767)); }

}  // namespace

KESTRIN_REGISTER_CLASS(THRulerView, "THRulerView");
KESTRIN_REGISTER_CLASS(TVRulerView, "TVRulerView");
KESTRIN_REGISTER_CLASS(TRulerUnitsView, "TRulerUnitsView");
KESTRIN_REGISTER_CLASS(TRulerScroller, "TRulerScroller");

// ---- The shared ruler -------------------------------------------------------------------

void TRulerView::Bind(TEditingView* editing, RView* other) {
    // Only stores the pointers: origin_ still belongs to the previous editing view until
    // RecalcOrigin or SetSize runs.
    editing_ = editing;
    other_ = other;
}

std::int16_t TRulerView::CursorId() { return kRulerCursor; }

double TRulerView::TickScale() const { return editing_ ? editing_->xScale : 0.0; }

double TRulerView::Unit() const {
    if (!editing_) return kInch;
    // Negated so that NaN fails the test too. The repaired unit is stored back in the editing
    // view, although this method is const.
    if (!(editing_->rulerUnit >= 1.0)) editing_->rulerUnit = kInch;
    return editing_->rulerUnit;
}

bool TRulerView::LabelsShown() const {
    if (!editing_) return false;
    const bool rotated = editing_->angle != 0 && editing_->angle != kUnsetViewAngle;
    return !rotated && editing_->pageMode != 1;
}

void TRulerView::PaperSize(double& width, double& height) const {
    width = 1.0;
    height = 1.0;
    if (!editing_ || !editing_->CurrentPaperSize(&width, &height)) {
        width = 1.0;
        height = 1.0;
    }
}

void TRulerView::SetLengths(std::int32_t thickness) {
    // A thickness of 16 gives a base line at 14, major ticks of 10 and minor ticks of 4.
    baseLine_ = RulerShort(thickness - 2);
    majorLength_ = RulerShort(2 * thickness / 3);
    minorLength_ = RulerShort(thickness / 4);
}

// The lists ascend, so the first step that is wide enough is also the finest. At scale 1 in
// inches, 72 pixels per unit, 0.1 gives 7.2 pixels and becomes the minor step; 0.5 gives 36, too
// little, so the major step is 1. The results are 7.2 and 72 points.
void TRulerView::TickSteps(double pixelsPerUnit, double unit, double& minor, double& major) {
    minor = kMinorStepOtherwise;
    for (double step : kMinorSteps)
        if (pixelsPerUnit * step > kMinorStepPixels) {
            minor = step;
            break;
        }
    major = kMajorStepOtherwise;
    for (double step : kMajorSteps)
        if (pixelsPerUnit * step > kMajorStepPixels) {
            major = step;
            break;
        }
    minor *= unit;
    major *= unit;
}

std::string TRulerView::LabelOf(double p, double unit) {
    // Adding 0.1 keeps a quotient such as 2.9999999 from dropping to 2. Half an inch, 36 points,
    // floors to 0 and is off by 36, so it gets no label; 72 points gives "1".
    const double whole = std::floor(p / unit + 0.1) * unit;
    if ((whole - p) + kLabelAbsorption != kLabelAbsorption) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", std::floor(p / unit + 0.5));
    return text;
}

void TRulerView::DrawContent(const RRect& area) {
    DrawBackground(area);
    const double scale = TickScale();
    // A scale of 0 or not finite leaves the ruler blank: its range would
    // divide by it.
    if (UsableRulerScale(scale)) {
        const bool labels = LabelsShown();
        const double unit = Unit();
        double minor = 0.0;
        double major = 0.0;
        TickSteps(scale * unit, unit, minor, major);
        std::int32_t from = 0;
        std::int32_t to = 0;
        VisibleRange(area, from, to);
        // Starts on a multiple of the minor step, so ticks keep their places in the document
        // whichever part is repainted.
        const double start = std::ceil(from / minor) * minor;
        // No more ticks than the ruler has pixels, whatever the range says.
        const std::int64_t bound = std::max<std::int32_t>(Length(), 0) + 1;
        for (std::int64_t i = 0; i < bound; ++i) {
            // Multiplied out from start rather than summed, so rounding errors do not pile up
            // along the ruler and upset the test for major ticks.
            const double p = start + static_cast<double>(i) * minor;
            if (!(p < to)) break;
            const double k = RulerRounded(p / major);
            const bool isMajor = (p - k * major) + kMajorAbsorption == kMajorAbsorption;
            const std::string label = isMajor && labels ? LabelOf(p, unit) : std::string();
            // A major tick without a number is drawn short. At 144 pixels per inch the major step
            // is half an inch, so the tick at 36 points is major but has no label.
            if (!label.empty())
                DrawTick(p, true, label);
            else
                DrawTick(p, false, {});
        }
    }
    // The background has covered the marker line, so one stroke of the inverting pen at marker_
    // brings it back. A blank ruler needs this too, because the next move expects a line there to
    // remove.
    MoveMarker(marker_, false);
}

void TRulerView::ClickHook(RPoint point, REvent*, RPoint16) {
    // A drag in a ruler moves the drawing as the hand does: the canvas
    // scrolls, and the ruler follows it.
    RScrollView* scroller = TMainKestrinView::OfEditingView(editing_);
    if (!scroller) scroller = FindScroller(false);
    if (!scroller) return;
    PostCommand(new RScrollTracker(kRulerScrollCommand, this, this, scroller, point));
}

void TRulerView::MoveMarkerLine(std::int32_t position, bool show) {
    // Leaving early keeps marker_ unchanged, so it still names the place of the line on the
    // screen.
    if (!Focus(true)) return;
    RPort* port = DrawingPort();
    if (!port) return;
    port->SetPen(3, 0, 1, 0, 0, 0);
    // Toggles the line at the old place. With show false marker_ stays as it is, so a second such
    // call would bring the line back.
    DrawMarkerLine(*port, marker_);
    if (show) {
        DrawMarkerLine(*port, position);
        marker_ = position;
    }
    port->ResetPen();
}

// ---- The horizontal ruler ---------------------------------------------------------------

void THRulerView::AfterTreeRead(RDocument* document) {
    TRulerView::AfterTreeRead(document);
    // A later SetSize does not compute these lengths again; only the origin follows a resize.
    SetLengths(Size().v);
}

void THRulerView::SetSize(RPoint size, bool redraw) {
    TRulerView::SetSize(size, redraw);
    RecalcOrigin();
}

void THRulerView::RecalcOrigin() {
    double width = 1.0;
    double height = 1.0;
    PaperSize(width, height);
    // Centres the paper: 612 points at scale 1 in a ruler of 1000 pixels leave 194 at each end.
    // Paper longer than the ruler gives a negative origin. The 64-bit subtraction cannot overflow.
    origin_ = static_cast<std::int32_t>(
        (static_cast<std::int64_t>(Size().h) - RulerTruncated(TickScale() * width)) >> 1);
}

std::int32_t THRulerView::PixelOf(double p) const { return RulerTruncated(TickScale() * p) + origin_; }

void THRulerView::VisibleRange(const RRect& area, std::int32_t& from, std::int32_t& to) {
    const double scale = TickScale();
    // The inverse of PixelOf: with scale 1 and origin 194, an area from 0 to 1000 gives -234 to
    // 846. The scale must not be 0, which DrawContent checks before the call.
    from = RulerTruncated((area.left - origin_ - kRulerRangeMargin) / scale);
    to = RulerTruncated((area.right - origin_ + kRulerRangeMargin) / scale);
}

void THRulerView::DrawBackground(const RRect& area) {
    if (!Focus(true)) return;
    RPort* port = DrawingPort();
    const RLookAndFeel& look = LookAndFeel();
    const RRect16 box = LocalToPortRect(area);
    port->FillRectColor(box, look.buttonFace.red, look.buttonFace.green, look.buttonFace.blue);
    // The edge lines are placed by the whole extent, not by the area, so a partial repaint puts
    // them in the same rows.
    const RRect16 whole = PortExtentRect();
    RRect16 row{static_cast<std::int16_t>(whole.bottom - 3), box.left, static_cast<std::int16_t>(whole.bottom - 2),
                box.right};
    port->FillRectColor(row, look.bevelShadow.red, look.bevelShadow.green, look.bevelShadow.blue);
    row.top = static_cast<std::int16_t>(whole.bottom - 1);
    row.bottom = whole.bottom;
    port->FillRectColor(row, look.bevelDarkShadow.red, look.bevelDarkShadow.green, look.bevelDarkShadow.blue);
}

void THRulerView::DrawTick(double p, bool major, const std::string& label) {
    if (!Focus(true)) return;
    RPort* port = DrawingPort();
    const std::int16_t length = major ? majorLength_ : minorLength_;
    const RPoint16 at = LocalToPort(RPoint{0, PixelOf(p)});
    if (!label.empty()) {
        port->SetFont(kRulerLabelStyle);
        const RString255 text(label.c_str());
        const std::int16_t left = static_cast<std::int16_t>(at.h + 2);
        // The box ends one pixel above the minor ticks, which keeps the number clear of them: at
        // thickness 16 it is 14 - 4 - 1 = 9 pixels high.
        const RRect16 box{at.v, left, static_cast<std::int16_t>(at.v + baseLine_ - minorLength_ - 1),
                          static_cast<std::int16_t>(left + port->TextWidth(text) + 1)};
        port->DrawTextInRect(box, text, 0, kLabelOneLine);
    }
    port->DrawLine(at.h, static_cast<std::int16_t>(at.v + baseLine_ - length), at.h,
                   static_cast<std::int16_t>(at.v + baseLine_));
}

void THRulerView::DrawMarkerLine(RPort& port, std::int32_t position) {
    const RPoint16 from = LocalToPort(RPoint{0, position});
    port.DrawLine(from.h, from.v, from.h, static_cast<std::int16_t>(from.v + Size().v));
}

void THRulerView::MoveMarker(std::int32_t position, bool show) { MoveMarkerLine(position, show); }

// ---- The vertical ruler -----------------------------------------------------------------

void TVRulerView::AfterTreeRead(RDocument* document) {
    TRulerView::AfterTreeRead(document);
    SetLengths(Size().h);
}

void TVRulerView::SetSize(RPoint size, bool redraw) {
    TRulerView::SetSize(size, redraw);
    RecalcOrigin();
}

void TVRulerView::RecalcOrigin() {
    double width = 1.0;
    double height = 1.0;
    PaperSize(width, height);
    const double pages = editing_ && editing_->pageMode == 1 ? 2.0 : 1.0;
    const double yScale = editing_ ? editing_->yScale : 0.0;
    // Subtracts the other way round from the horizontal ruler, because PixelOf counts from the
    // bottom. With 792 points at scale 1 in 1000 pixels the origin is -104, so document 0 lies at
    // pixel 896 and 792 at pixel 104.
    origin_ = static_cast<std::int32_t>(
        (static_cast<std::int64_t>(RulerTruncated(yScale * height * pages)) - Size().v) >> 1);
}

std::int32_t TVRulerView::PixelOf(double p) const {
    // Document positions grow upwards and pixels downwards, hence the subtraction. The sum is
    // formed in 64 bits and held at the ends of the 32-bit range instead of wrapping.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{Size().v} - RulerTruncated(TickScale() * p) + origin_, INT32_MIN, INT32_MAX));
}

void TVRulerView::VisibleRange(const RRect& area, std::int32_t& from, std::int32_t& to) {
    const double scale = TickScale();
    const double height = Size().v;
    // The bottom of the area gives the smaller document value. With origin -104, height 1000 and
    // scale 1, an area from 0 to 1000 gives -144 to 936.
    from = RulerTruncated((origin_ - area.bottom + height - kRulerRangeMargin) / scale);
    to = RulerTruncated((origin_ - area.top + height + kRulerRangeMargin) / scale);
}

void TVRulerView::DrawBackground(const RRect& area) {
    if (!Focus(true)) return;
    RPort* port = DrawingPort();
    const RLookAndFeel& look = LookAndFeel();
    const RRect16 box = LocalToPortRect(area);
    port->FillRectColor(box, look.buttonFace.red, look.buttonFace.green, look.buttonFace.blue);
    const RRect16 whole = PortExtentRect();
    RRect16 column{box.top, static_cast<std::int16_t>(whole.right - 3), box.bottom,
                   static_cast<std::int16_t>(whole.right - 2)};
    port->FillRectColor(column, look.bevelShadow.red, look.bevelShadow.green, look.bevelShadow.blue);
    column.left = static_cast<std::int16_t>(whole.right - 1);
    column.right = whole.right;
    port->FillRectColor(column, look.bevelDarkShadow.red, look.bevelDarkShadow.green, look.bevelDarkShadow.blue);
}

void TVRulerView::DrawTick(double p, bool major, const std::string& label) {
    if (!Focus(true)) return;
    RPort* port = DrawingPort();
    const std::int16_t length = major ? majorLength_ : minorLength_;
    const RPoint16 at = LocalToPort(RPoint{PixelOf(p), 0});
    if (!label.empty()) {
        // The vertical form: the digits one below the other, upwards from
        // just above the tick.
        port->SetFont(kRulerLabelStyle);
        const std::int16_t right = static_cast<std::int16_t>(at.h + baseLine_ - minorLength_ - 1);
        const std::int16_t lineHeight = static_cast<std::int16_t>(kRulerLabelStyle.Size());
        std::int16_t bottom = static_cast<std::int16_t>(at.v - 2);
        // Goes from the last digit to the first because the boxes are stacked from the bottom: for
        // "12" the 2 stands right above the tick and the 1 above it, so the number reads
        // downwards.
        for (auto c = label.rbegin(); c != label.rend(); ++c) {
            const RString255 digit(std::string(1, *c).c_str());
            const RRect16 box{static_cast<std::int16_t>(bottom - lineHeight), at.h, bottom, right};
            port->DrawTextInRect(box, digit, 1, kLabelOneLine);
            bottom = static_cast<std::int16_t>(bottom - lineHeight);
        }
    }
    port->DrawLine(static_cast<std::int16_t>(at.h + baseLine_ - length), at.v,
                   static_cast<std::int16_t>(at.h + baseLine_), at.v);
}

void TVRulerView::DrawMarkerLine(RPort& port, std::int32_t position) {
    const RPoint16 from = LocalToPort(RPoint{position, 0});
    port.DrawLine(from.h, from.v, static_cast<std::int16_t>(from.h + Size().h), from.v);
}

void TVRulerView::MoveMarker(std::int32_t position, bool show) {
    MoveMarkerLine(position, show);
    // Records that a position was shown at least once; the repaint's call passes show as false and
    // leaves the flag alone.
    if (show) markerDrawn_ = 1;
}

// ---- The units box ----------------------------------------------------------------------

void TRulerUnitsView::Bind(TEditingView* editing, TRulerView* horizontal, TRulerView* vertical) {
    editing_ = editing;
    horizontal_ = horizontal;
    vertical_ = vertical;
}

const char* TRulerUnitsView::UnitText(double unit) {
    // The limits lie a little below the units they pick out, 72, 28.35 and 12, so a stored value
    // that is slightly off still finds its name.
    if (unit > 70) return "in.";
    if (unit > 28) return "cm.";
    if (unit > 11) return "pc.";
    return "pt.";
}

double TRulerUnitsView::NextUnit(double unit) {
    if (unit > 70) return kCentimetre;
    if (unit > 28) return kPica;
    if (unit > 10) return kPoint;
    return kInch;
}

void TRulerUnitsView::DrawContent(const RRect& area) {
    if (Focus(true)) {
        RPort* port = DrawingPort();
        const RLookAndFeel& look = LookAndFeel();
        const RRect16 box = PortExtentRect();
        port->FillRectColor(box, look.buttonFace.red, look.buttonFace.green, look.buttonFace.blue);
        DrawSunkenFrame(*port, box, false);
        port->SetFont(look.systemTextStyle);
        // The fallback to the inch is for display alone; unlike TRulerView::Unit it does not write
        // to the editing view.
        const double unit = editing_ && editing_->rulerUnit >= 1.0 ? editing_->rulerUnit : kInch;
        port->DrawTextInRect(box, RString255(UnitText(unit)), 1, kLabelOneLine | 4);
    }
    RView::DrawContent(area);
}

void TRulerUnitsView::ClickHook(RPoint, REvent*, RPoint16) {
    if (!editing_) return;
    const double unit = editing_->rulerUnit >= 1.0 ? editing_->rulerUnit : kInch;
    editing_->rulerUnit = NextUnit(unit);
    // Both rulers take steps and numbers from the shared unit, so they are repainted with the box.
    // Their origins depend on scale and paper and stay valid.
    if (horizontal_) horizontal_->Invalidate();
    if (vertical_) vertical_->Invalidate();
    Invalidate();
}

// ---- The ruler's scroll view ------------------------------------------------------------

void TRulerScroller::Follow(RPoint position) {
    const RPoint delta = position - ScrollPosition();
    // ScrollBy takes a distance, not a position; when the ruler is already in place there is
    // nothing to scroll or draw.
    if (delta == RPoint{}) return;
    ScrollBy(delta, true, false);
}
