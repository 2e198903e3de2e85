// Drawers: small objects that each draw one layer of a view (background,
// content, frame, separator line, highlight, selection, grow box), and the
// phase-ordered list a view keeps them in.
//
// A view's list (RDrawerList) is ordered by ascending phase, equal phases in
// insertion order, one entry per drawer and phase. The main drawer sits at
// 64: drawers below paint before the content, drawers above over it. The list
// holds the drawers without owning them; a drawer whose owned flag is set is
// freed by the view that drops it, once, however many entries it has. The
// shared drawers (owned 0) live for the whole run.
//
// Every rectangle a drawer draws is the view's content rectangle in port
// coordinates (R below). Outside-pass drawers (pass 0) draw before the view's
// clip is set and grow R by their outset: 2 on every side in the 3D look, 1
// in the flat look; inside-pass drawers leave R alone.
//
// Reading a drawer list (its Read): i16, i16, i32 dropped, an i32 count, then
// {phase: i8, drawer: object entry} pairs; nil drawers are skipped. While a
// list is read, back-references reach the shared drawers only (1 dim, 2 main,
// 3 erase, 4 hilite, 5 nil, 6 grow box, 7 selection), and the read leaves
// the program's drawer table as it found it. A drawer that a list creates
// belongs to the list's view whatever its owned byte says, since nobody else
// holds it. Errors: -1 for a count the data cannot hold or an entry that is
// not a drawer; a failure frees the drawers the list had taken.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/object.h"
#include "core/rect.h"

class RImage;
class RObjectTable;
class RPort;
class RView;

inline constexpr std::uint32_t kEraseTypeCode = FourCharCode("eras");
inline constexpr std::int16_t kDefaultTexturePicture = 3800;

class RDrawer : public RObject {
public:
    RDrawer() = default;

    // The RObject part, the identifier, then the owned byte.
    void Read(RStream& stream) override;
    // Deletes the drawer when it is owned (the view may be nil).
    virtual void FreeIfOwned(RView* view);
    virtual void Draw(RView&, const RRect&) {}
    virtual void DrawOverlay(RView&, const RRect&, std::int16_t, std::int16_t) {}
    virtual void InvalidateArea(RView&) {}
    virtual void FrameChanged(RView&, const RRect&, const RRect&, bool) {}
    virtual std::uint32_t TypeCode() { return identifier_.code; }
    // How far the drawer paints beyond the rectangle it frames.
    virtual void Outset(RRect16&) {}
    // Through the view's port: horizontal (a, b)-(c, b), vertical (a, b)-(a, c).
    virtual void DrawLine(RView& view, bool horizontal, std::int16_t a, std::int16_t b, std::int16_t c);

    RFourCharCode Identifier() const { return identifier_; }
    void SetIdentifier(RFourCharCode code) { identifier_ = code; }
    bool IsOwned() const { return owned_ != 0; }
    void SetOwned(bool owned) { owned_ = owned ? 1 : 0; }
    // 1 inside pass, 0 outside pass.
    std::uint8_t Pass() const { return pass_; }

protected:
    void SetPass(std::uint8_t pass) { pass_ = pass; }
    // The view's content rectangle in port coordinates.
    static RRect16 ContentPortRect(RView& view);
    // Grows the rectangle by 2 (3D look) or 1 on every side for an outside-pass drawer.
    void OutsetForPass(RRect16& rect) const;

private:
    RFourCharCode identifier_{FourCharCode("    ")};
    std::uint8_t owned_ = 1;
    std::uint8_t pass_ = 1;
};

class RDrawerList : public RObject {
public:
    struct Entry {
        std::int8_t phase = 0;
        RDrawer* drawer = nullptr;
    };

    RDrawerList() = default;
    // A list deleted without its view (one read where no list belongs, as the
    // old drawing-environment field may hold any class) still frees the
    // drawers it made; a view's own list is emptied by the view first.
    ~RDrawerList() override { FreeDrawers(nullptr); }

    void Read(RStream& stream) override;
    // -1 when a's phase is greater, 1 when smaller, 0 when equal.
    virtual int ComparePhase(const Entry& a, const Entry& b) const;
    // Nothing when the drawer is there at that phase; else before the first
    // entry of a greater phase.
    virtual void Add(RDrawer* drawer, std::int8_t phase);
    // 1-based; nil (0) outside.
    virtual RDrawer* DrawerAt(std::int32_t index) const;
    virtual std::int8_t PhaseAt(std::int32_t index) const;
    // Every entry of the drawer goes; the drawer is told InvalidateArea
    // (when asked) and FreeIfOwned, once.
    void Remove(RView* view, RDrawer* drawer, bool invalidate);
    // FreeIfOwned once for every distinct drawer, then no entries.
    void FreeDrawers(RView* view);
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    bool Holds(const RDrawer* drawer) const;
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// ---- The drawer classes (each with its type code; see the table in README).
class RMainDrawer final : public RDrawer {
public:
    std::uint32_t TypeCode() override { return FourCharCode("draw"); }
    void Draw(RView& view, const RRect& area) override;
};

// Fills the area with Colour; the family adds Colour and IsTextured.
class REraseDrawer : public RDrawer {
public:
    std::uint32_t TypeCode() override { return kEraseTypeCode; }
    void Draw(RView& view, const RRect& area) override;
    // The look-and-feel's view background.
    virtual RColorRGB16 Colour();
    virtual bool IsTextured() { return textured_ != 0; }

protected:
    void SetTextured(bool textured) { textured_ = textured ? 1 : 0; }

private:
    std::uint8_t textured_ = 0;
};

class RGrayDrawer final : public REraseDrawer {
public:
    RColorRGB16 Colour() override;
};

class RMenuColorDrawer final : public REraseDrawer {
public:
    RColorRGB16 Colour() override;
};

class RWhiteDrawer final : public REraseDrawer {
public:
    RColorRGB16 Colour() override { return {0xFFFF, 0xFFFF, 0xFFFF}; }
};

// Tiles PICT `identifier` (3800 unless the stream says otherwise) over the
// area, the tiles anchored at the window's top-left so that the texture runs
// on unbroken from one view into the next.
class RTextureDrawer final : public REraseDrawer {
public:
    RTextureDrawer();
    ~RTextureDrawer() override;
    // The drawer fields, then (once) the picture: -1 for an identifier that
    // is no 16-bit resource id, -5 without an image factory, and what the
    // image's resource reading raises.
    void Read(RStream& stream) override;
    void Draw(RView& view, const RRect& area) override;
    RColorRGB16 Colour() override;
    RImage* Image() const { return image_.get(); }
    // Loads the picture now (for drawers made in code).
    void LoadPicture();

private:
    std::unique_ptr<RImage> image_;
};

// Paints the gray around the union of the view's subviews' frames.
class RBorderGrayDrawer final : public REraseDrawer {
public:
    void Draw(RView& view, const RRect& area) override;
    RColorRGB16 Colour() override;
};

class RDimDrawer final : public RDrawer {
public:
    std::uint32_t TypeCode() override { return FourCharCode("dima"); }
    void Draw(RView& view, const RRect& area) override;
};

class RHiliteDrawer final : public RDrawer {
public:
    std::uint32_t TypeCode() override { return FourCharCode("hili"); }
    void Draw(RView& view, const RRect& area) override;
};

class RSelectionDrawer final : public RDrawer {
public:
    std::uint32_t TypeCode() override { return FourCharCode("sele"); }
    void DrawOverlay(RView& view, const RRect& area, std::int16_t oldState, std::int16_t newState) override;
};

// -5 when the view is in no window.
class RGrowBoxDrawer final : public RDrawer {
public:
    std::uint32_t TypeCode() override { return FourCharCode("resz"); }
    void DrawOverlay(RView& view, const RRect& area, std::int16_t oldState, std::int16_t newState) override;
};

// A sunken bevel round R: two lines when thick, one when thin; the flat look
// outlines R with the default pen.
class RFrameDrawer : public RDrawer {
public:
    RFrameDrawer() { SetPass(0); }
    std::uint32_t TypeCode() override { return FourCharCode("fram"); }
    void Draw(RView& view, const RRect& area) override;
    void Outset(RRect16& rect) override { OutsetForPass(rect); }
    bool IsThick() const { return thick_ != 0; }

protected:
    RFrameDrawer(bool thick, std::uint8_t pass) : thick_(thick ? 1 : 0) { SetPass(pass); }

private:
    std::uint8_t thick_ = 1;
};

class RClippedFrameDrawer final : public RFrameDrawer {
public:
    RClippedFrameDrawer() : RFrameDrawer(true, 1) {}
    std::uint32_t TypeCode() override { return FourCharCode("cfrm"); }
};

class RThinFrameDrawer final : public RFrameDrawer {
public:
    RThinFrameDrawer() : RFrameDrawer(false, 0) {}
};

class RTabContentDrawer final : public RDrawer {
public:
    void Draw(RView& view, const RRect& area) override;
};

// One line with the default pen along an edge of R.
class RPlainLineDrawer : public RDrawer {
public:
    enum class Edge { Top, Bottom, Left, Right };
    void Draw(RView& view, const RRect& area) override;

protected:
    explicit RPlainLineDrawer(Edge edge) : edge_(edge) {}

private:
    Edge edge_;
};

class RLineTopDrawer final : public RPlainLineDrawer {
public:
    RLineTopDrawer() : RPlainLineDrawer(Edge::Top) {}
    std::uint32_t TypeCode() override { return FourCharCode("lntp"); }
};
class RLineBottomDrawer final : public RPlainLineDrawer {
public:
    RLineBottomDrawer() : RPlainLineDrawer(Edge::Bottom) {}
    std::uint32_t TypeCode() override { return FourCharCode("lnbo"); }
};
class RLineLeftDrawer final : public RPlainLineDrawer {
public:
    RLineLeftDrawer() : RPlainLineDrawer(Edge::Left) {}
    std::uint32_t TypeCode() override { return FourCharCode("lnlf"); }
};
class RLineRightDrawer final : public RPlainLineDrawer {
public:
    RLineRightDrawer() : RPlainLineDrawer(Edge::Right) {}
    std::uint32_t TypeCode() override { return FourCharCode("lnrt"); }
};

// A shadow line and a highlight line along an edge of R (outset in the
// outside pass); the flat look, or a top, bottom or chiseled line without the
// 3D separators (the look-and-feel's new look), draws one default-pen line.
class R3DLineDrawer : public RDrawer {
public:
    enum class Edge { Top, Bottom, Left, Right, Chiseled };
    void Draw(RView& view, const RRect& area) override;
    void Outset(RRect16& rect) override { OutsetForPass(rect); }

protected:
    explicit R3DLineDrawer(Edge edge) : edge_(edge) { SetPass(edge == Edge::Chiseled ? 1 : 0); }

private:
    Edge edge_;
};

class R3DLineTopDrawer final : public R3DLineDrawer {
public:
    R3DLineTopDrawer() : R3DLineDrawer(Edge::Top) {}
};
class R3DLineBottomDrawer final : public R3DLineDrawer {
public:
    R3DLineBottomDrawer() : R3DLineDrawer(Edge::Bottom) {}
};
class R3DLineLeftDrawer final : public R3DLineDrawer {
public:
    R3DLineLeftDrawer() : R3DLineDrawer(Edge::Left) {}
};
class R3DLineRightDrawer final : public R3DLineDrawer {
public:
    R3DLineRightDrawer() : R3DLineDrawer(Edge::Right) {}
};
class RChiseledLineBottomDrawer final : public R3DLineDrawer {
public:
    RChiseledLineBottomDrawer() : R3DLineDrawer(Edge::Chiseled) {}
};

class RRoundRectDrawer final : public RDrawer {
public:
    std::uint32_t TypeCode() override { return FourCharCode("rrct"); }
    void Draw(RView& view, const RRect& area) override;
};

// The host view of a tab view (the view `TABV`), whose frame the border-gray
// drawer leaves clear; the tab views fill it when the program is linked. Nil,
// or an answer of nil: the union of the subviews' frames.
using RTabViewHostFn = RView* (*)(RView& tabView);
extern RTabViewHostFn gTabViewHost;

// ---- The shared drawers and their table.
extern RDimDrawer* gDimDrawer;
extern RMainDrawer* gMainDrawer;
extern REraseDrawer* gEraseDrawer;
extern RHiliteDrawer* gHiliteDrawer;
extern RGrowBoxDrawer* gGrowBoxDrawer;
extern RSelectionDrawer* gSelectionDrawer;
// 1 dim, 2 main, 3 erase, 4 hilite, 5 nil, 6 grow box, 7 selection.
extern RObjectTable* gDrawerObjectTable;
inline constexpr std::int32_t kSharedDrawerCount = 7;

// Adds the drawer signatures (dima, draw, eras, fram, hili, lnbo, lnlf, lnrt,
// lntp, prnt, resz, rrct, sele) to the signature map, then makes the shared
// drawers and their table, once: a second call changes nothing.
void RegisterDrawerClasses();
bool IsSharedDrawer(const RDrawer* drawer);
