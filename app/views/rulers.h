// The rulers of a drawing window: THRulerView above the canvas ('hrul'),
// TVRulerView beside it ('vrul'), and TRulerUnitsView, the box where they
// meet ('rulu'), which shows and cycles the ruler unit.
//
// A ruler is as long as the canvas's scroll extent (the canvas sizes it)
// and lies in a scroll view that shares the canvas's scroll bar, so it
// scrolls with the drawing. It draws ticks and numbers in the editing view's
// unit for the part it shows widened by 40 pixels: minor ticks at least 4
// pixels apart, labelled major ticks at least 40. Numbers show only while the
// view is not rotated and off stroke pages. The marker line follows the
// pointer, drawn in the inverting pen so that drawing it twice removes it.
//
// The bindings are plain pointers: the window binds its rulers to its
// canvas's editing view after the tree is read and after every move or
// resize; nothing is drawn without one.
#pragma once

#include <cstdint>
#include <string>

#include "framework/views/scroll_view.h"
#include "framework/views/view.h"

class RPort;
class TEditingView;

class TRulerView : public RView {
public:
    TRulerView() = default;

    // The editing view whose transform the ruler follows, and the units box.
    void Bind(TEditingView* editing, RView* other);
    TEditingView* BoundEditingView() const { return editing_; }

    // ---- RView.
    void DrawContent(const RRect& area) override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    std::int16_t CursorId() override;

    // ---- The ruler's own steps.
    // The document range (points, truncated) of the local area, widened by
    // 40 pixels each way.
    virtual void VisibleRange(const RRect& area, std::int32_t& from, std::int32_t& to) = 0;
    virtual void DrawBackground(const RRect& area) = 0;
    // A tick at the document position p (points); a label only on major ones.
    virtual void DrawTick(double p, bool major, const std::string& label) = 0;
    // Removes the marker at its place and, with show, draws it at the pixel
    // position and remembers it.
    virtual void MoveMarker(std::int32_t position, bool show) = 0;
    // Where document coordinate 0 lies in the ruler.
    virtual void RecalcOrigin() = 0;

    // The pixel of a document position along the ruler.
    virtual std::int32_t PixelOf(double p) const = 0;

    // The scale (pixels per point) the ticks use; 0 without an editing view.
    double TickScale() const;
    // The editing view's unit, a unit below 1 counting as the inch (72).
    double Unit() const;
    // Whether the numbers show: not rotated and not on a stroke page.
    bool LabelsShown() const;
    // The paper's width and height in points (1 x 1 without a document).
    void PaperSize(double& width, double& height) const;

    std::int16_t BaseLine() const { return baseLine_; }
    std::int16_t MajorLength() const { return majorLength_; }
    std::int16_t MinorLength() const { return minorLength_; }
    std::int32_t Origin() const { return origin_; }
    std::int32_t Marker() const { return marker_; }
    bool MarkerDrawn() const { return markerDrawn_ != 0; }

    // The steps in points that the scale gives: minor 0.1, 0.5, 1, 5, 10, 50
    // units (else 100), major 0.5, 1, 5, 10, 50, 100 (else 200).
    static void TickSteps(double pixelsPerUnit, double unit, double& minor, double& major);
    // The major tick's label, empty when the position is no whole unit.
    static std::string LabelOf(double p, double unit);

protected:
    // Base line t - 2, major ticks 2t/3 long, minor ticks t/4, for the
    // ruler's thickness t.
    void SetLengths(std::int32_t thickness);
    // The inverting line across the ruler at the pixel position.
    virtual void DrawMarkerLine(RPort& port, std::int32_t position) = 0;
    // The shared step of MoveMarker.
    void MoveMarkerLine(std::int32_t position, bool show);
    // The ruler's length in pixels, the bound of the tick loop.
    virtual std::int32_t Length() const = 0;

    TEditingView* editing_ = nullptr;
    RView* other_ = nullptr;
    std::int16_t baseLine_ = 0;
    std::int16_t majorLength_ = 0;
    std::int16_t minorLength_ = 0;
    std::uint8_t markerDrawn_ = 0;
    std::int32_t marker_ = 0;
    std::int32_t origin_ = 0;
};

class THRulerView : public TRulerView {
public:
    void AfterTreeRead(RDocument* document) override;
    void SetSize(RPoint size, bool redraw) override;
    void VisibleRange(const RRect& area, std::int32_t& from, std::int32_t& to) override;
    void DrawBackground(const RRect& area) override;
    void DrawTick(double p, bool major, const std::string& label) override;
    void MoveMarker(std::int32_t position, bool show) override;
    void RecalcOrigin() override;
    std::int32_t PixelOf(double p) const override;

protected:
    void DrawMarkerLine(RPort& port, std::int32_t position) override;
    std::int32_t Length() const override { return Size().h; }
};

class TVRulerView : public TRulerView {
public:
    void AfterTreeRead(RDocument* document) override;
    void SetSize(RPoint size, bool redraw) override;
    void VisibleRange(const RRect& area, std::int32_t& from, std::int32_t& to) override;
    void DrawBackground(const RRect& area) override;
    void DrawTick(double p, bool major, const std::string& label) override;
    void MoveMarker(std::int32_t position, bool show) override;
    void RecalcOrigin() override;
    std::int32_t PixelOf(double p) const override;

protected:
    void DrawMarkerLine(RPort& port, std::int32_t position) override;
    std::int32_t Length() const override { return Size().v; }
};

// The units box: "in.", "cm.", "pc." or "pt."; a click cycles the editing
// view's unit inch, centimetre, pica, point and back to inch.
class TRulerUnitsView : public RView {
public:
    void Bind(TEditingView* editing, TRulerView* horizontal, TRulerView* vertical);
    void DrawContent(const RRect& area) override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;

    // The text for a unit, and the unit after it.
    static const char* UnitText(double unit);
    static double NextUnit(double unit);

private:
    TEditingView* editing_ = nullptr;
    TRulerView* horizontal_ = nullptr;
    TRulerView* vertical_ = nullptr;
};

// The scroll view that carries a ruler. It has no bars of its own: the
// canvas sets its position along the ruler's axis after every scroll
// (Follow), so the ruler always shows the part of the extent the canvas
// shows.
class TRulerScroller : public RScrollView {
public:
    // Scrolls to the position (held within the ruler's range), drawing the
    // part that comes into view.
    void Follow(RPoint position);
};
