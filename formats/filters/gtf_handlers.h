// The handlers of the GTF token import: one per open object of the stream,
// chosen by the object's kind (NewHandler). Each keeps what its tokens say;
// when the stream ends the document root replays the tree into a drawing
// sink (Finish, Define).
//
// Kinds and classes (the kind's high byte; for 0x05, 0x07 and 0x08 the next
// byte or bytes): 0x01 document root, 0x02 colour table, 0x03 entry table,
// 0x04 line style, 0x0500 fill style, 0x0501 pattern, 0x0502 gradient, 0x06
// font, 0x0700 text style, 0x0701 extended text style, 0x0800 graphic
// object, 0x080100/0x080102 text, 0x080101 extended text, 0x0802 record
// object, 0x0803 block object, 0x080400/0x080403 group, 0x080401 frame,
// 0x080402 layer. Any other kind raises -1.
//
// Coordinates arrive with y growing upwards; every point, corner and
// translation reaches the sink with y negated. A token whose payload is
// shorter than its code's record raises -39.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/rstring.h"
#include "formats/filters/gtf_tokens.h"
#include "render/drawing_sink.h"

class RGTFDocumentHandler;
class RGTFHandler;

// One token as the receiver hands it on: for the counted codes `count`
// records (bytes for texts) at `data`, otherwise one value; `size` the
// payload bytes there are.
struct GTFToken {
    std::uint16_t code = 0;
    std::uint32_t count = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The payload bytes a token of the code carries for that count (0 when the
// code's payload has no fixed form); the counted codes' records times count.
std::size_t GTFPayloadSize(std::uint16_t code, std::uint32_t count);
// Whether the filter's payload of the code begins with a u16 count.
bool GTFIsCountedCode(std::uint16_t code);
// The bytes of one record of a counted code (1 for texts).
std::size_t GTFRecordSize(std::uint16_t code);

// What the handlers share within one import.
struct RGTFContext {
    RGTFDocumentHandler* root = nullptr;
    // The running name of gradients made without an index.
    std::uint32_t nextGradientNumber = 1000;
    // The tiles of the patterns being defined, innermost last: a pattern is
    // not defined again inside its own tile.
    std::vector<const RGTFHandler*> definingTiles;
};

class RGTFHandler {
public:
    RGTFHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags);
    RGTFHandler(const RGTFHandler&) = delete;
    RGTFHandler& operator=(const RGTFHandler&) = delete;
    virtual ~RGTFHandler() = default;

    // True when the token was taken. Here: 263 and 264, the names.
    virtual bool HandleToken(RGTFContext& context, const GTFToken& token);
    // True when this handler keeps the child (it then owns it).
    virtual bool AdoptChild(std::unique_ptr<RGTFHandler>& child);
    // Emits the object.
    virtual void Finish(TDrawingSink& sink, RGTFContext& context);
    // Emits the definition.
    virtual void Define(TDrawingSink& sink, RGTFContext& context);

    std::uint32_t Kind() const { return kind_; }
    std::uint8_t Class() const { return static_cast<std::uint8_t>(kind_ >> 24); }
    std::uint32_t Index() const { return index_; }
    std::uint16_t Flags() const { return flags_; }
    const RString& Name() const { return name_; }
    const RString& SecondName() const { return secondName_; }
    void SetName(const char* text) { name_.AssignCString(text); }
    bool Adopted() const { return adopted_; }
    void SetAdopted() { adopted_ = true; }

protected:
    void CopyNames(const RGTFHandler& other);

private:
    std::uint32_t kind_;
    std::uint32_t index_;
    std::uint16_t flags_;
    RString255 name_;
    RString255 secondName_;
    bool adopted_ = false;
};

// Makes the handler of the kind (-1 for a kind without one).
std::unique_ptr<RGTFHandler> NewHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags,
                                        RGTFContext& context);

// Colour records to colours: 0x3201 RGB, 0x4202 CMYK, any other black.
TColor GTFColorToColor(const GTFColorRecord& record);

// ---- Definitions and styles ----

class RGTFDocumentHandler final : public RGTFHandler {
public:
    using RGTFHandler::RGTFHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;
    bool AdoptChild(std::unique_ptr<RGTFHandler>& child) override;
    void Finish(TDrawingSink& sink, RGTFContext& context) override;
    // The first definition of that index; nil below 1 or when none has it.
    RGTFHandler* FindDefinition(std::uint32_t index) const;
    // The first of that index whose kind, masked, is `kind`: the export
    // numbers gradients and patterns each from 1, so a reference looks for
    // its own class among definitions of one index.
    RGTFHandler* FindDefinition(std::uint32_t index, std::uint32_t mask, std::uint32_t kind) const;

    std::size_t DefinitionCount() const { return definitions_.size(); }
    std::size_t FrameCount() const { return frames_.size(); }

private:
    RString255 writer_, text_, writer2_;
    std::vector<std::unique_ptr<RGTFHandler>> definitions_;
    std::vector<std::unique_ptr<RGTFHandler>> frames_;
};

class RGTFColorTableHandler final : public RGTFHandler {
public:
    using RGTFHandler::RGTFHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;

private:
    std::vector<GTFColorRecord> colors_;
};

class RGTFEntryTableHandler final : public RGTFHandler {
public:
    using RGTFHandler::RGTFHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;

private:
    std::vector<std::uint8_t> entries_;  // 6-byte records
    std::vector<GTFColorRecord> colors_;
};

class RGTFLineStyleHandler final : public RGTFHandler {
public:
    using RGTFHandler::RGTFHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;
    // Width above 0: a stroke of that width; colour, cap and join.
    void ApplyToPaint(TPaintStyle& paint) const;
    void CopyFields(const RGTFLineStyleHandler& other);

private:
    GTFColorRecord color_;
    GTFColorRecord color2_;
    std::uint16_t value273_ = 0;
    RFixed width_;
    std::uint16_t cap_ = 0;
    std::uint16_t join_ = 0;
    std::uint8_t ends_[14] = {};
    std::uint32_t value278_ = 0;
    std::vector<std::uint32_t> values_;
    std::uint32_t value280_ = 0;
};

// Plain fill styles and the base of patterns and gradients.
class RGTFFillStyleHandler : public RGTFHandler {
public:
    using RGTFHandler::RGTFHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;
    // Fill on only for kind 1, with the fill colour.
    virtual void ApplyToPaint(TPaintStyle& paint, const GTFBoundsRecord& bounds, RGTFContext& context) const;
    // A copy with every field and the name, for a reference (281).
    virtual std::unique_ptr<RGTFFillStyleHandler> Clone() const;

    std::uint16_t FillKind() const { return fillKind_; }

protected:
    void CopyFields(const RGTFFillStyleHandler& other);

    std::uint16_t fillKind_ = 0;
    std::uint16_t value283_ = 0;
    GTFColorRecord color_;
    GTFColorRecord color2_;
    std::uint16_t value286_ = 0;
    RFixed placementU_;
    RFixed placementV_;
};

class RGTFPatternHandler final : public RGTFFillStyleHandler {
public:
    using RGTFFillStyleHandler::RGTFFillStyleHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;
    bool AdoptChild(std::unique_ptr<RGTFHandler>& child) override;
    // As the plain fill, and the pattern's name; inside its own tile only
    // the plain fill.
    void ApplyToPaint(TPaintStyle& paint, const GTFBoundsRecord& bounds, RGTFContext& context) const override;
    std::unique_ptr<RGTFFillStyleHandler> Clone() const override;
    // BeginPattern, the tile's Finish, EndPattern, when there is a tile.
    void Define(TDrawingSink& sink, RGTFContext& context) override;

private:
    const RGTFHandler* Tile() const { return ownTile_ ? ownTile_.get() : tile_; }

    const RGTFHandler* tile_ = nullptr;  // a definition, not owned
    std::unique_ptr<RGTFHandler> ownTile_;
    std::uint8_t value289_[20] = {};
};

class RGTFGradientHandler final : public RGTFFillStyleHandler {
public:
    using RGTFFillStyleHandler::RGTFFillStyleHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;
    // As the plain fill; the gradient's name, type and placement.
    void ApplyToPaint(TPaintStyle& paint, const GTFBoundsRecord& bounds, RGTFContext& context) const override;
    std::unique_ptr<RGTFFillStyleHandler> Clone() const override;
    // The ramp as stops.
    void Define(TDrawingSink& sink, RGTFContext& context) override;

    struct Segment {
        GTFColorRecord start;
        GTFColorRecord end;
        std::uint16_t span = 0;
    };

private:
    std::uint32_t GradientType() const;

    std::vector<Segment> segments_;
};

class RGTFFontHandler final : public RGTFHandler {
public:
    using RGTFHandler::RGTFHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;
    void CopyFields(const RGTFFontHandler& other);

private:
    std::uint8_t record_[12] = {};
};

class RGTFTextStyleHandler : public RGTFHandler {
public:
    RGTFTextStyleHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags);
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;

    const RGTFLineStyleHandler& LineStyle() const { return *line_; }
    const RGTFFillStyleHandler& FillStyle() const { return *fill_; }
    const RString& FontName() const { return font_->Name(); }
    RFixed FontSize() const { return size_; }

protected:
    void CopyFields(const RGTFTextStyleHandler& other);

private:
    std::unique_ptr<RGTFLineStyleHandler> line_;
    std::unique_ptr<RGTFFillStyleHandler> fill_;
    std::unique_ptr<RGTFFontHandler> font_;
    RFixed size_;
};

class RGTFExtTextStyleHandler final : public RGTFTextStyleHandler {
public:
    using RGTFTextStyleHandler::RGTFTextStyleHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;
};

// ---- Shapes ----

class RGTFShape {
public:
    explicit RGTFShape(std::uint16_t code) : code_(code) {}
    RGTFShape(const RGTFShape&) = delete;
    RGTFShape& operator=(const RGTFShape&) = delete;
    virtual ~RGTFShape() = default;

    // True when the code is the shape's own (its payload then taken).
    virtual bool HandleToken(const GTFToken& token) = 0;
    virtual void Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const = 0;
    // In the stream's coordinates (y up), minimum before maximum.
    virtual GTFBoundsRecord GetBounds() const = 0;

    std::uint16_t Code() const { return code_; }

private:
    std::uint16_t code_;
};

// The shapes given by two corners (339, 340), and radii (341) or angles (342).
class RGTFCornerShape : public RGTFShape {
public:
    using RGTFShape::RGTFShape;
    bool HandleToken(const GTFToken& token) override;
    GTFBoundsRecord GetBounds() const override;

protected:
    // The corners as the sink takes them: (x1, −y2) and (x2, −y1).
    RFixedPoint First() const;
    RFixedPoint Second() const;

    RFixed values_[6];
    std::uint16_t arcKind_ = 0;
};

class RGTFRectShape final : public RGTFCornerShape {
public:
    RGTFRectShape() : RGTFCornerShape(kGTFRect) {}
    void Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const override;
};

class RGTFOvalShape final : public RGTFCornerShape {
public:
    RGTFOvalShape() : RGTFCornerShape(kGTFOval) {}
    void Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const override;
};

class RGTFRoundRectShape final : public RGTFCornerShape {
public:
    RGTFRoundRectShape() : RGTFCornerShape(kGTFRoundRect) {}
    void Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const override;
};

class RGTFArcShape final : public RGTFCornerShape {
public:
    RGTFArcShape() : RGTFCornerShape(kGTFArc) {}
    void Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const override;
};

// Point lists (343-345): subpaths of point records, a new one after a point
// with bit 3. Anchors (bit 0) make lines, quadratics or cubics by the control
// points before them (more than two: nothing); the first point is also a
// line to itself; several subpaths go inside a compound bracket.
class RGTFPointListShape final : public RGTFShape {
public:
    explicit RGTFPointListShape(std::uint16_t code);
    bool HandleToken(const GTFToken& token) override;
    void Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const override;
    GTFBoundsRecord GetBounds() const override;

    std::size_t SubpathCount() const { return subpaths_.size(); }

private:
    std::vector<std::vector<GTFPointRecord>> subpaths_;
    bool closed_ = true;  // the last point received ended its subpath
    GTFBoundsRecord bounds_;
};

// ---- Objects ----

class RGTFGraphicHandler : public RGTFHandler {
public:
    RGTFGraphicHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags);
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;
    // Paint from the styles and the shape's bounds; the shape emitted.
    void Finish(TDrawingSink& sink, RGTFContext& context) override;

    // The bounds of 335, or the shape's.
    GTFBoundsRecord Bounds() const;
    const RGTFShape* Shape() const { return shape_.get(); }

protected:
    // The paint style of the line style with the fill applied (the fill
    // defined first when it is not a definition of the root).
    TPaintStyle Paint(TDrawingSink& sink, RGTFContext& context, bool define);
    TTransform Transform() const;

    std::unique_ptr<RGTFLineStyleHandler> line_;
    std::unique_ptr<RGTFFillStyleHandler> fill_;
    std::unique_ptr<RGTFShape> shape_;
    bool hasTransform_ = false;
    GTFTransformRecord transform_;
    bool hasBounds_ = false;
    GTFBoundsRecord bounds_;
};

class RGTFTextHandler : public RGTFGraphicHandler {
public:
    RGTFTextHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags);
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;
    void Finish(TDrawingSink& sink, RGTFContext& context) override;

    std::size_t RunCount() const { return runs_.size(); }

protected:
    std::unique_ptr<RGTFTextStyleHandler> style_;

private:
    struct Run {
        std::vector<std::uint8_t> text;
        RString255 fontName;
        RFixed size;
    };
    void CloseRun();

    std::uint16_t value346_ = 0;
    std::vector<std::uint8_t> pending_;
    std::vector<Run> runs_;
};

class RGTFExtTextHandler final : public RGTFTextHandler {
public:
    RGTFExtTextHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags);
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;

private:
    std::uint8_t values_[32] = {};
};

class RGTFRecordObjectHandler final : public RGTFGraphicHandler {
public:
    using RGTFGraphicHandler::RGTFGraphicHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;

private:
    std::uint32_t record_[8] = {};
};

class RGTFBlockObjectHandler final : public RGTFGraphicHandler {
public:
    using RGTFGraphicHandler::RGTFGraphicHandler;
    bool HandleToken(RGTFContext& context, const GTFToken& token) override;

private:
    std::uint32_t first_ = 0;
    std::uint32_t second_ = 0;
    std::vector<std::uint8_t> block_;
};

class RGTFGroupHandler : public RGTFGraphicHandler {
public:
    using RGTFGraphicHandler::RGTFGraphicHandler;
    // Keeps graphic objects (class 0x08), in order.
    bool AdoptChild(std::unique_ptr<RGTFHandler>& child) override;
    void Finish(TDrawingSink& sink, RGTFContext& context) override;

protected:
    void FinishChildren(TDrawingSink& sink, RGTFContext& context);

    std::vector<std::unique_ptr<RGTFHandler>> children_;
};

class RGTFFrameHandler final : public RGTFGroupHandler {
public:
    using RGTFGroupHandler::RGTFGroupHandler;
    void Finish(TDrawingSink& sink, RGTFContext& context) override;
};

class RGTFLayerHandler final : public RGTFGroupHandler {
public:
    using RGTFGroupHandler::RGTFGroupHandler;
    void Finish(TDrawingSink& sink, RGTFContext& context) override;
};
