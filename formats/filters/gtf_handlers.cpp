/*
 * Turns the tokens of a GTF stream into a tree of handlers and replays that tree as drawing calls
 * on a TDrawingSink. NewHandler picks a class from an object's kind, HandleToken stores payloads
 * in the handler's fields, and AdoptChild hands finished children to the handler that will own
 * them. Nothing is drawn until the root's Finish, which sends the definitions first and then the
 * frames. References by number are looked up in context.root while the token is handled, so a
 * definition has to be adopted before a token names it. The context also carries the stack of
 * pattern tiles being defined, which stops a pattern from recursing into itself.
 */
#include "formats/filters/gtf_handlers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/text/font_record.h"
#include "render/shape_emitters.h"

// ---- Payloads ----

bool GTFIsCountedCode(std::uint16_t code) {
    // For these codes the token's count is a number of records, so the payload length is the count
    // times GTFRecordSize.
    return (code >= kGTFStreamText && code <= kGTFWriter2) || code == kGTFLineValues || code == kGTFGradientRamp ||
           (code >= kGTFLines && code <= kGTFCubics) || code == kGTFTextCharacters || code == kGTFBlockValue;
}

std::size_t GTFRecordSize(std::uint16_t code) {
    switch (code) {
        case kGTFTableEntries: return 6;
        case kGTFTableColors: return kGTFColorSize;
        case kGTFLineValues: return 4;
        case kGTFGradientRamp: return kGTFSegmentSize;
        case kGTFLines:
        case kGTFQuadratics:
        case kGTFCubics: return kGTFPointSize;
        case kGTFBlockValue: return 4;
        default: return 1;  // texts and data blocks: bytes
    }
}

// Gives the payload length in bytes that a code calls for. The count matters only for the codes in
// the first test; the others have a fixed length, and a code found in neither place gives 0.
std::size_t GTFPayloadSize(std::uint16_t code, std::uint32_t count) {
    // The two table codes and 361 are sized by the count as well, though GTFIsCountedCode does not
    // name them. The count is widened before the multiplication so that the product is formed in
    // size_t.
    if (GTFIsCountedCode(code) || code == kGTFTableEntries || code == kGTFTableColors || code == 361)
        return std::size_t{count} * GTFRecordSize(code);
    switch (code) {
        case kGTFBeginObject: return 10;
        case 258: case 259: case 260: case 261: case 273: case 275: case 277: case 282: case 283: case 286:
        case 346: case 350: return 2;
        case 270: case 274: case 278: case 280: case 281: case 288: case 292: case 293: case 294: case 336:
        case 337: case 349: case 352: case 353: case 354: case 359: return 4;
        case 271: case 272: case 276: case 284: case 285: return 14;
        case 287: return 10;
        case 289: return 20;
        case 291: return 12;
        case 334: return kGTFTransformSize;
        case 335: case 339: case 340: return 16;
        case 341: return 24;
        case 342: return 26;
        case 348: return 6;
        case 351: return 26;
        case 355: return 32;
        default: return 0;
    }
}

namespace {

// The payload must hold n bytes: a shorter one is malformed.
void Need(const GTFToken& token, std::size_t n) {
    // A need of 0 bytes passes even with a null data pointer, so a counted token with no records
    // is accepted. Any other need raises on missing or short data before a byte is read.
    if (n > 0 && (!token.data || token.size < n)) RaiseError(kErrEndOfData, 0);
}

std::uint16_t U16(const GTFToken& token) {
    Need(token, 2);
    return GTFReadU16(token.data);
}

std::uint32_t U32(const GTFToken& token) {
    Need(token, 4);
    return GTFReadU32(token.data);
}

// Reads the four bytes as a raw 16.16 value with no check of its own; callers run Need over the
// whole payload first.
RFixed FixedAt(const std::uint8_t* bytes) { return RFixed(static_cast<std::int32_t>(GTFReadU32(bytes))); }

GTFColorRecord Color(const GTFToken& token) {
    Need(token, kGTFColorSize);
    return GTFReadColor(token.data);
}

// Checks the whole array at once and returns the count, so callers can loop over the records
// without testing each one. A count of 3 with records of 4 bytes requires 12 bytes.
std::size_t Records(const GTFToken& token, std::size_t size) {
    Need(token, std::size_t{token.count} * size);
    return token.count;
}

void AssignText(RString& text, const GTFToken& token) {
    const std::size_t n = Records(token, 1);
    // Cleared before the early return, so an empty text token replaces an earlier text with an
    // empty one instead of leaving it in place.
    text.AssignCString("");
    if (n == 0) return;
    // Bytes up to a NUL or the string's room.
    const std::size_t length = std::min<std::size_t>(n, static_cast<std::size_t>(text.Capacity()));
    // The search covers only the bytes that fit, so neither a missing NUL nor an overlong text
    // reads or writes past the limit.
    const void* nul = std::memchr(token.data, 0, length);
    text.AssignBytes(token.data, static_cast<std::int32_t>(nul ? static_cast<const std::uint8_t*>(nul) - token.data
                                                               : static_cast<std::ptrdiff_t>(length)));
}

// A double in 16.16, saturated at ±32,767 (a file's values never raise).
RFixed Saturated(double v) {
    // Infinities and NaN have no usable rounding to an integer, so they become 0 here. Finite
    // values are clamped before scaling: 40,000 comes out as 32,767, and 1.5 as the raw value
    // 98,304.
    if (!std::isfinite(v)) return RFixed(0);
    return RFixed(static_cast<std::int32_t>(std::llround(std::clamp(v, -32767.0, 32767.0) * 65536.0)));
}

// Only 0, 1 and 2 pass through; any larger value falls back to 0.
std::int16_t LineCode(std::uint16_t value) { return value <= 2 ? static_cast<std::int16_t>(value) : 0; }

// The class mask keeps the top byte of a kind and the variant mask the top two. Kind 0x05020000
// therefore answers a class search for 0x05000000, which takes any fill, while a variant search
// for 0x05010000 passes it over.
constexpr std::uint32_t kClassMask = 0xFF000000;
constexpr std::uint32_t kVariantMask = 0xFFFF0000;

// The definition a reference of the token names, of the kind it expects.
RGTFHandler* Reference(RGTFContext& context, std::uint32_t index, std::uint32_t mask, std::uint32_t kind) {
    // Null when there is no root yet or nothing matches, which callers have to test. The handler
    // returned stays owned by the root.
    return context.root ? context.root->FindDefinition(index, mask, kind) : nullptr;
}

bool IsGraphic(const RGTFHandler& handler) { return handler.Class() == 0x08; }
// Guards the casts to RGTFFillStyleHandler: variants 0 to 2 of class 0x05 are the ones NewHandler
// builds as fill handlers.
bool IsFillClass(const RGTFHandler& handler) { return (handler.Kind() >> 24) == 0x05 && ((handler.Kind() >> 16) & 0xFF) <= 2; }

// More nested definitions than this (a pattern's tile naming another pattern,
// and so on) raise -1: each level is a recursion.
constexpr std::size_t kMaxDefinitionDepth = 256;

}  // namespace

TColor GTFColorToColor(const GTFColorRecord& record) {
    TColor color;
    if (record.kind == kGTFColorRGB) {
        color.SetRGB16(record.components[0], record.components[1], record.components[2]);
    } else if (record.kind == kGTFColorCMYK) {
        color.SetCMYK16(record.components[0], record.components[1], record.components[2], record.components[3]);
    } else {
        color.SetRGB16(0, 0, 0);  // no value the program converts
    }
    return color;
}

// ---- The base ----

RGTFHandler::RGTFHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags)
    : kind_(kind), index_(index), flags_(flags) {}

// Takes the two name tokens and refuses the rest. Derived handlers end their own HandleToken here,
// and the false result lets a caller offer the token to another handler.
bool RGTFHandler::HandleToken(RGTFContext&, const GTFToken& token) {
    if (token.code == kGTFName) {
        AssignText(name_, token);
        return true;
    }
    if (token.code == kGTFSecondName) {
        AssignText(secondName_, token);
        return true;
    }
    return false;
}

// The child is passed by reference and moved from only when a handler accepts it. On false the
// caller still owns it.
bool RGTFHandler::AdoptChild(std::unique_ptr<RGTFHandler>&) { return false; }
void RGTFHandler::Finish(TDrawingSink&, RGTFContext&) {}
// Does nothing by default, so the root can call Define on its whole definition list without
// sorting out tables, line styles and fonts.
void RGTFHandler::Define(TDrawingSink&, RGTFContext&) {}

void RGTFHandler::CopyNames(const RGTFHandler& other) {
    name_.AssignString(other.name_);
    secondName_.AssignString(other.secondName_);
}

// ---- The factory ----

std::unique_ptr<RGTFHandler> NewHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags,
                                        RGTFContext& context) {
    // The kind is read one byte at a time: class, variant, then sub-variant. For example,
    // 0x08040200 splits into 8, 4 and 2 and makes a layer, while 0x08040000 makes a group. The
    // lowest byte does not affect the choice.
    const std::uint32_t high = kind >> 24;
    const std::uint32_t second = (kind >> 16) & 0xFF;
    const std::uint32_t third = (kind >> 8) & 0xFF;
    std::unique_ptr<RGTFHandler> made;
    switch (high) {
        case 0x01: made = std::make_unique<RGTFDocumentHandler>(kind, index, flags); break;
        case 0x02: made = std::make_unique<RGTFColorTableHandler>(kind, index, flags); break;
        case 0x03: made = std::make_unique<RGTFEntryTableHandler>(kind, index, flags); break;
        case 0x04: made = std::make_unique<RGTFLineStyleHandler>(kind, index, flags); break;
        case 0x05:
            if (second == 0) made = std::make_unique<RGTFFillStyleHandler>(kind, index, flags);
            else if (second == 1) made = std::make_unique<RGTFPatternHandler>(kind, index, flags);
            else if (second == 2) made = std::make_unique<RGTFGradientHandler>(kind, index, flags);
            break;
        case 0x06: made = std::make_unique<RGTFFontHandler>(kind, index, flags); break;
        case 0x07:
            if (second == 0) made = std::make_unique<RGTFTextStyleHandler>(kind, index, flags);
            else if (second == 1) made = std::make_unique<RGTFExtTextStyleHandler>(kind, index, flags);
            break;
        case 0x08:
            if (second == 0) {
                made = std::make_unique<RGTFGraphicHandler>(kind, index, flags);
            } else if (second == 1) {
                if (third == 0 || third == 2) made = std::make_unique<RGTFTextHandler>(kind, index, flags);
                else if (third == 1) made = std::make_unique<RGTFExtTextHandler>(kind, index, flags);
            } else if (second == 2) {
                made = std::make_unique<RGTFRecordObjectHandler>(kind, index, flags);
            } else if (second == 3) {
                made = std::make_unique<RGTFBlockObjectHandler>(kind, index, flags);
            } else if (second == 4) {
                if (third == 0 || third == 3) made = std::make_unique<RGTFGroupHandler>(kind, index, flags);
                else if (third == 1) made = std::make_unique<RGTFFrameHandler>(kind, index, flags);
                else if (third == 2) made = std::make_unique<RGTFLayerHandler>(kind, index, flags);
            }
            break;
        default: break;
    }
    // A kind that matched no case leaves the pointer null and raises here, so callers never
    // receive a null handler.
    if (!made) RaiseError(kErrGeneral, 0);
    // Fills are tied to their definitions by name: Define announces the name and ApplyToPaint
    // writes the same name into the paint. A fill with index 7 is called "7". A gradient without
    // an index draws a number from the context's counter, whereas a pattern without one stays
    // unnamed until a token or a reference supplies a name.
    if (high == 0x05 && second <= 2) {
        char name[16];
        if (index != 0) {
            std::snprintf(name, sizeof name, "%u", index);
            made->SetName(name);
        } else if (second == 2) {
            std::snprintf(name, sizeof name, "%u", context.nextGradientNumber++);
            made->SetName(name);
        }
    }
    return made;
}

// ---- The document root ----

bool RGTFDocumentHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    switch (token.code) {
        case kGTFWriter: AssignText(writer_, token); return true;
        case kGTFRootText: AssignText(text_, token); return true;
        case kGTFWriter2: AssignText(writer2_, token); return true;
        default: return RGTFHandler::HandleToken(context, token);
    }
}

bool RGTFDocumentHandler::AdoptChild(std::unique_ptr<RGTFHandler>& child) {
    // Frames must be tested first: NewHandler makes them from class 0x08, which the range below
    // would also accept, and they would then be kept as definitions instead of being drawn. The
    // shift leaves the lowest byte of the kind out of the comparison.
    if ((child->Kind() >> 8) == (kGTFKindFrame >> 8)) {
        frames_.push_back(std::move(child));
        return true;
    }
    if (child->Class() >= 0x02 && child->Class() <= 0x08) {
        // The mark tells RGTFGraphicHandler::Paint that the root sends this definition itself, so
        // Paint does not send it again.
        child->SetAdopted();
        definitions_.push_back(std::move(child));
        return true;
    }
    return false;
}

// With mask 0 and kind 0 the comparison holds for any handler, so this form searches by number
// alone.
RGTFHandler* RGTFDocumentHandler::FindDefinition(std::uint32_t index) const { return FindDefinition(index, 0, 0); }

RGTFHandler* RGTFDocumentHandler::FindDefinition(std::uint32_t index, std::uint32_t mask, std::uint32_t kind) const {
    // Index 0 stands for an object without a number, so it never matches, even though unnumbered
    // handlers may be in the list. Among equal numbers of a matching kind the first one adopted
    // wins.
    if (index < 1) return nullptr;
    for (const auto& definition : definitions_) {
        if (definition->Index() == index && (definition->Kind() & mask) == kind) return definition.get();
    }
    return nullptr;
}

void RGTFDocumentHandler::Finish(TDrawingSink& sink, RGTFContext& context) {
    sink.BeginDocument(TBoundsAttr());
    // Definitions go out in the order they were adopted and before any frame, so a paint drawn
    // from a frame can name a gradient or pattern the sink has already received.
    for (const auto& definition : definitions_) definition->Define(sink, context);
    for (const auto& frame : frames_) frame->Finish(sink, context);
    sink.EndDocument();
}

// ---- Tables ----

bool RGTFColorTableHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    if (token.code != kGTFTableColors) return RGTFHandler::HandleToken(context, token);
    const std::size_t n = Records(token, kGTFColorSize);
    // Colours are appended, so a table spread over several tokens is gathered in order.
    for (std::size_t i = 0; i < n; ++i) colors_.push_back(GTFReadColor(token.data + i * kGTFColorSize));
    return true;
}

bool RGTFEntryTableHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    if (token.code == kGTFTableEntries) {
        const std::size_t n = Records(token, 6);
        // The entries are kept as raw bytes, 6 for each, in the order they arrive.
        entries_.insert(entries_.end(), token.data, token.data + n * 6);
        return true;
    }
    if (token.code == kGTFTableColors) {
        const std::size_t n = Records(token, kGTFColorSize);
        for (std::size_t i = 0; i < n; ++i) colors_.push_back(GTFReadColor(token.data + i * kGTFColorSize));
        return true;
    }
    return RGTFHandler::HandleToken(context, token);
}

// ---- Line styles ----

void RGTFLineStyleHandler::CopyFields(const RGTFLineStyleHandler& other) {
    // Leaves the names alone, unlike the fill style's CopyFields. A caller that wants them copied
    // calls CopyNames as well.
    color_ = other.color_, color2_ = other.color2_, value273_ = other.value273_, width_ = other.width_;
    cap_ = other.cap_, join_ = other.join_, value278_ = other.value278_, values_ = other.values_;
    value280_ = other.value280_;
    std::memcpy(ends_, other.ends_, sizeof ends_);
}

bool RGTFLineStyleHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    switch (token.code) {
        case kGTFUseLineStyle: {
            // The referenced style is copied at this moment, so tokens that follow can change
            // single fields of this handler without touching the definition. A handler naming
            // itself is skipped, and a number that finds nothing still counts as handled and
            // leaves the fields as they were.
            RGTFHandler* found = Reference(context, U32(token), kClassMask, 0x04000000);
            if (found && found->Class() == 0x04 && found != this) {
                CopyFields(*static_cast<RGTFLineStyleHandler*>(found));
                CopyNames(*found);
            }
            return true;
        }
        case kGTFLineColor: color_ = Color(token); return true;
        case kGTFLineColor2: color2_ = Color(token); return true;
        case 273: value273_ = U16(token); return true;
        case kGTFLineWidth: width_ = RFixed(static_cast<std::int32_t>(U32(token))); return true;
        case kGTFLineCap: cap_ = U16(token); return true;
        case kGTFLineEnds:
            Need(token, sizeof ends_);
            std::memcpy(ends_, token.data, sizeof ends_);
            return true;
        case kGTFLineJoin: join_ = U16(token); return true;
        case 278: value278_ = U32(token); return true;
        case kGTFLineValues: {
            const std::size_t n = Records(token, 4);
            // Replaces the earlier values, whereas the colour tables append.
            values_.clear();
            for (std::size_t i = 0; i < n; ++i) values_.push_back(GTFReadU32(token.data + 4 * i));
            return true;
        }
        case 280: value280_ = U32(token); return true;
        default: return RGTFHandler::HandleToken(context, token);
    }
}

void RGTFLineStyleHandler::ApplyToPaint(TPaintStyle& paint) const {
    // Only a positive width gives a stroke; zero and negative widths both turn it off and are
    // passed on as width 0. Colour, cap and join are filled in either way.
    paint.hasStroke = width_.value > 0;
    paint.strokeWidth = width_.value > 0 ? width_ : RFixed(0);
    paint.strokeColor = GTFColorToColor(color_);
    paint.lineCap = LineCode(cap_);
    paint.lineJoin = LineCode(join_);
}

// ---- Fill styles ----

void RGTFFillStyleHandler::CopyFields(const RGTFFillStyleHandler& other) {
    // Copies the fields shared by all fill classes, together with the names, because the name is
    // what links a paint to its definition. The ramp and the tile are not covered here; the Clone
    // overrides add them.
    fillKind_ = other.fillKind_, value283_ = other.value283_, color_ = other.color_, color2_ = other.color2_;
    value286_ = other.value286_, placementU_ = other.placementU_, placementV_ = other.placementV_;
    CopyNames(other);
}

bool RGTFFillStyleHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    switch (token.code) {
        case kGTFUseFill: {
            RGTFHandler* found = Reference(context, U32(token), kClassMask, 0x05000000);
            // Only the shared fields are taken over and the class of this handler stays the same.
            // Graphic objects handle this code themselves and swap in a clone of the definition
            // instead.
            if (found && IsFillClass(*found) && found != this) CopyFields(*static_cast<RGTFFillStyleHandler*>(found));
            return true;
        }
        case kGTFFillKind: fillKind_ = U16(token); return true;
        case 283: value283_ = U16(token); return true;
        case kGTFFillColor: color_ = Color(token); return true;
        case kGTFFillColor2: color2_ = Color(token); return true;
        case 286: value286_ = U16(token); return true;
        case kGTFGradientPlacement:
            // The payload is 10 bytes long, though only the first 8, the two 16.16 values, are
            // read.
            Need(token, 10);
            placementU_ = FixedAt(token.data);
            placementV_ = FixedAt(token.data + 4);
            return true;
        default: return RGTFHandler::HandleToken(context, token);
    }
}

// Gives a plain fill only when the fill kind is solid. The pattern and gradient overrides call
// this first and then add their name, and for gradients the geometry too.
void RGTFFillStyleHandler::ApplyToPaint(TPaintStyle& paint, const GTFBoundsRecord&, RGTFContext&) const {
    paint.hasFill = fillKind_ == kGTFFillSolid;
    paint.fillColor = GTFColorToColor(color_);
}

// Virtual, so the copy keeps the pattern or gradient class. It also keeps the kind and index, and
// its fields can then change without altering the definition.
std::unique_ptr<RGTFFillStyleHandler> RGTFFillStyleHandler::Clone() const {
    auto copy = std::make_unique<RGTFFillStyleHandler>(Kind(), Index(), Flags());
    copy->CopyFields(*this);
    return copy;
}

// ---- Patterns ----

bool RGTFPatternHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    if (token.code == kGTFPattern) {
        const std::uint32_t index = U32(token);
        // Graphics are tried before patterns: when a graphic and a pattern definition share the
        // number, the graphic becomes the tile. The pointer stored in tile_ is borrowed from the
        // root's definitions.
        if (RGTFHandler* tile = Reference(context, index, kClassMask, kGTFKindGraphic)) {
            tile_ = tile;
        } else if (RGTFHandler* found = Reference(context, index, kVariantMask, kGTFKindPattern)) {
            // The export's fill names its pattern definition by number: the
            // definition's name and tile.
            if (found != this) {
                const auto* pattern = static_cast<const RGTFPatternHandler*>(found);
                tile_ = pattern->Tile();
                CopyNames(*pattern);
            }
        }
        return true;
    }
    if (token.code == 289) {
        Need(token, sizeof value289_);
        std::memcpy(value289_, token.data, sizeof value289_);
        return true;
    }
    return RGTFFillStyleHandler::HandleToken(context, token);
}

bool RGTFPatternHandler::AdoptChild(std::unique_ptr<RGTFHandler>& child) {
    if (!IsGraphic(*child)) return false;
    // A graphic nested directly in the pattern is owned here, unlike tile_, which only points at a
    // handler owned elsewhere. Other kinds of child are refused and stay with the caller.
    ownTile_ = std::move(child);
    return true;
}

void RGTFPatternHandler::ApplyToPaint(TPaintStyle& paint, const GTFBoundsRecord& bounds, RGTFContext& context) const {
    RGTFFillStyleHandler::ApplyToPaint(paint, bounds, context);
    const RGTFHandler* tile = Tile();
    // Inside its own tile a pattern keeps the colour fill.
    if (tile && std::find(context.definingTiles.begin(), context.definingTiles.end(), tile) !=
                    context.definingTiles.end())
        return;
    // Emptied first because Append adds to what is there. The name has to equal the one Define
    // passes to BeginPattern.
    paint.pattern.name.AssignCString("");
    paint.pattern.name.Append(Name());
}

// The clone borrows the tile, so the handler that owns the tile must outlive the clone.
std::unique_ptr<RGTFFillStyleHandler> RGTFPatternHandler::Clone() const {
    auto copy = std::make_unique<RGTFPatternHandler>(Kind(), Index(), Flags());
    copy->CopyFields(*this);
    copy->tile_ = Tile();  // the same tile, not owned
    std::memcpy(copy->value289_, value289_, sizeof value289_);
    return copy;
}

void RGTFPatternHandler::Define(TDrawingSink& sink, RGTFContext& context) {
    const RGTFHandler* tile = Tile();
    if (!tile) return;
    if (std::find(context.definingTiles.begin(), context.definingTiles.end(), tile) != context.definingTiles.end())
        return;  // being defined already: its own tile names it
    // The stack holds one tile for each pattern definition now open, so its size is the nesting
    // depth.
    if (context.definingTiles.size() >= kMaxDefinitionDepth) RaiseError(kErrGeneral, 0);
    TPatternRef pattern;
    pattern.name.Append(Name());
    // The cast relies on a tile having class 0x08, which both the reference lookup and AdoptChild
    // check before storing one.
    const GTFBoundsRecord box = static_cast<const RGTFGraphicHandler*>(tile)->Bounds();
    // Turning y over swaps the roles of the two y limits. With box.minY 10 and box.maxY 30 the
    // tile runs from −30 to −10, so tileMin still holds the smaller value.
    pattern.tileMin = RFixedPoint(box.minX, Flip(box.maxY));
    pattern.tileMax = RFixedPoint(box.maxX, Flip(box.minY));
    // Pushed before the tile is drawn, because drawing it may come back to this pattern; Define
    // and ApplyToPaint both look here to break the loop.
    context.definingTiles.push_back(tile);
    RGuarded(
        [&] {
            sink.BeginPattern(pattern);
            // The tile is finished through a handler the pattern only reads.
            const_cast<RGTFHandler*>(tile)->Finish(sink, context);
            sink.EndPattern();
        },
        [&](RFailureFrame& frame) {
            // The stack lives in the shared context, so the entry is removed on failure too before
            // the error is passed on. Left behind, it would make later uses of the tile look like
            // recursion.
            context.definingTiles.pop_back();
            RaiseError(frame.error, frame.message);
        });
    context.definingTiles.pop_back();
}

// ---- Gradients ----

bool RGTFGradientHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    if (token.code != kGTFGradientRamp) return RGTFFillStyleHandler::HandleToken(context, token);
    const std::size_t n = Records(token, kGTFSegmentSize);
    // A second ramp token replaces the first. Each segment holds a start colour, an end colour
    // and, at byte 28, a 16-bit span in 65,536ths of the whole ramp.
    segments_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* at = token.data + i * kGTFSegmentSize;
        segments_.push_back(Segment{GTFReadColor(at), GTFReadColor(at + kGTFColorSize), GTFReadU16(at + 28)});
    }
    return true;
}

std::uint32_t RGTFGradientHandler::GradientType() const {
    if (fillKind_ == kGTFFillLinear) return 1;
    if (fillKind_ == kGTFFillRadial || fillKind_ == kGTFFillRadial2) return 2;
    return 0;
}

void RGTFGradientHandler::ApplyToPaint(TPaintStyle& paint, const GTFBoundsRecord& bounds, RGTFContext& context) const {
    RGTFFillStyleHandler::ApplyToPaint(paint, bounds, context);
    TGradient& gradient = paint.gradient;
    gradient.name.AssignCString("");
    gradient.name.Append(Name());
    gradient.type = GradientType();
    // The bounds are sorted first, so the width and height are never negative whichever way round
    // the corners came.
    const double x1 = FixedToDouble(std::min(bounds.minX, bounds.maxX));
    const double x2 = FixedToDouble(std::max(bounds.minX, bounds.maxX));
    const double y1 = FixedToDouble(std::min(bounds.minY, bounds.maxY));
    const double y2 = FixedToDouble(std::max(bounds.minY, bounds.maxY));
    const double w = x2 - x1, h = y2 - y1;
    const double u = FixedToDouble(placementU_), v = FixedToDouble(placementV_);
    if (gradient.type == 2) {
        gradient.length = RFixed(0);
        // For a radial gradient the placement is the centre as fractions of the bounds. With x
        // from 100 to 300, y from 50 to 150, u 0.5 and v 0.25, the origin is x 0.5 × 200 + 100 =
        // 200 and y −(0.25 × 100 + 50) = −75.
        gradient.originX = Saturated(u * w + x1);
        gradient.originY = Saturated(-(v * h + y1));
    } else {
        // Here the placement is a direction, with v negated because y is turned over. With x from
        // 100 to 300, y from 50 to 150, u 0 and v −1, the length is 100 and the origin (200,
        // −150). The gradient thus starts half the bounds back from their centre and runs across
        // to the opposite edge at −50.
        gradient.angle = FixedAtan2(Saturated(-v), Saturated(u));
        gradient.length = Saturated(std::fabs(h * -v + w * u));
        gradient.originX = Saturated((x1 + x2) / 2 - (w / 2) * u);
        gradient.originY = Saturated(-(y1 + y2) / 2 - (h / 2) * -v);
    }
}

std::unique_ptr<RGTFFillStyleHandler> RGTFGradientHandler::Clone() const {
    auto copy = std::make_unique<RGTFGradientHandler>(Kind(), Index(), Flags());
    copy->CopyFields(*this);
    copy->segments_ = segments_;
    return copy;
}

void RGTFGradientHandler::Define(TDrawingSink& sink, RGTFContext&) {
    TGradient gradient;
    gradient.name.Append(Name());
    gradient.type = GradientType();
    sink.BeginGradient(gradient);
    const bool radial = gradient.type == 2;
    // Positions are percentages of the ramp. Linear segments with spans 16,384 and 49,152 give
    // stops at 0 with midpoint 12.5, at 25 with midpoint 62.5, and a last one at 100. A ramp
    // without segments sends one stop at 0 in the default colour.
    double p = 0;
    TGradientStop stop;
    for (const Segment& segment : segments_) {
        const double span = segment.span / 65536.0;
        stop.color = GTFColorToColor(radial ? segment.end : segment.start);
        stop.rampPosition = Saturated(p);
        stop.midpoint = Saturated(p + span * 50.0);
        sink.AddGradientStop(stop);
        p += span * 100.0;
        // Holds the segment's other colour over for the stop after the loop; when another segment
        // follows, its own colour overwrites this one.
        stop.color = GTFColorToColor(radial ? segment.start : segment.end);
    }
    // Closes the ramp. A segment sends only its first stop, so without this call the last colour
    // would be lost.
    stop.rampPosition = Saturated(p);
    stop.midpoint = Saturated(p);
    sink.AddGradientStop(stop);
    sink.EndGradient();
}

// ---- Fonts and text styles ----

void RGTFFontHandler::CopyFields(const RGTFFontHandler& other) {
    // Takes the record and the first name; the second name of this handler stays as it is.
    std::memcpy(record_, other.record_, sizeof record_);
    SetName(other.Name().CStr());
}

bool RGTFFontHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    if (token.code == 291) {
        Need(token, sizeof record_);
        std::memcpy(record_, token.data, sizeof record_);
        return true;
    }
    if (token.code == kGTFUseFont) {
        RGTFHandler* found = Reference(context, U32(token), kClassMask, 0x06000000);
        if (found && found->Class() == 0x06 && found != this) CopyFields(*static_cast<RGTFFontHandler*>(found));
        return true;
    }
    return RGTFHandler::HandleToken(context, token);
}

RGTFTextStyleHandler::RGTFTextStyleHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags)
    : RGTFHandler(kind, index, flags),
      line_(std::make_unique<RGTFLineStyleHandler>(0x04000000, 0, 0)),
      fill_(std::make_unique<RGTFFillStyleHandler>(0x05000000, 0, 0)),
      font_(std::make_unique<RGTFFontHandler>(0x06000000, 0, 0)) {}

void RGTFTextStyleHandler::CopyFields(const RGTFTextStyleHandler& other) {
    line_->CopyFields(*other.line_);
    // The fill is replaced by a clone rather than copied field by field, so a pattern or gradient
    // in the other style keeps its class. The line and font have one class each and are copied in
    // place.
    fill_ = other.fill_->Clone();
    font_->CopyFields(*other.font_);
    size_ = other.size_;
    CopyNames(other);
}

bool RGTFTextStyleHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    if (token.code == kGTFUseTextStyle) {
        RGTFHandler* found = Reference(context, U32(token), kClassMask, 0x07000000);
        if (found && found->Class() == 0x07 && found != this) CopyFields(*static_cast<RGTFTextStyleHandler*>(found));
        return true;
    }
    if (token.code == kGTFFontSize) {
        size_ = RFixed(static_cast<std::int32_t>(U32(token)));
        return true;
    }
    // Accepted and dropped without reading the payload, so these codes count as handled.
    if (token.code >= 295 && token.code <= 300) return true;
    // Has to come before the three parts are tried: each ends in the base handler, which accepts
    // names, so the line style would otherwise swallow the name of the text style.
    if (token.code == kGTFName || token.code == kGTFSecondName) return RGTFHandler::HandleToken(context, token);
    return line_->HandleToken(context, token) || fill_->HandleToken(context, token) ||
           font_->HandleToken(context, token);
}

bool RGTFExtTextStyleHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    const std::uint16_t c = token.code;
    // These codes are accepted without being stored. 308 and 327 are left out of the ranges and go
    // on to the plain text style.
    if ((c >= 301 && c <= 307) || (c >= 309 && c <= 326) || (c >= 328 && c <= 333)) return true;
    return RGTFTextStyleHandler::HandleToken(context, token);
}

// ---- Shapes ----

bool RGTFCornerShape::HandleToken(const GTFToken& token) {
    if (token.code != Code()) return false;
    // Every corner shape starts with four values for its two corners. The rounded rectangle and
    // the arc carry two more, and the arc adds a 16-bit kind after them, at byte 24, for a total
    // of 26 bytes.
    const std::size_t values = Code() == kGTFRoundRect || Code() == kGTFArc ? 6 : 4;
    Need(token, values * 4 + (Code() == kGTFArc ? 2 : 0));
    for (std::size_t i = 0; i < values; ++i) values_[i] = FixedAt(token.data + 4 * i);
    if (Code() == kGTFArc) arcKind_ = GTFReadU16(token.data + 24);
    return true;
}

// The two corners may come in either order, so the smaller and larger value on each axis are
// picked here.
GTFBoundsRecord RGTFCornerShape::GetBounds() const {
    return GTFBoundsRecord{std::min(values_[0], values_[2]), std::max(values_[1], values_[3]),
                           std::max(values_[0], values_[2]), std::min(values_[1], values_[3])};
}

// Pairs the first x with the last y, and Second does the reverse, to make up for turning y over.
// Values 10, 20, 60, 40 give First (10, −40) and Second (60, −20), so First stays the smaller
// corner on both axes.
RFixedPoint RGTFCornerShape::First() const { return RFixedPoint(values_[0], Flip(values_[3])); }
RFixedPoint RGTFCornerShape::Second() const { return RFixedPoint(values_[2], Flip(values_[1])); }

void RGTFRectShape::Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const {
    EmitSinkRect(sink, First(), Second(), paint, transform);
}

void RGTFOvalShape::Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const {
    EmitSinkOval(sink, First(), Second(), paint, transform);
}

void RGTFRoundRectShape::Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const {
    EmitSinkRoundRect(sink, First(), Second(), RFixedPoint(values_[4], values_[5]), paint, transform);
}

void RGTFArcShape::Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform& transform) const {
    // With y turned over the arc runs the other way: from −(start + sweep)
    // by the same sweep.
    const RFixed start = Saturated(-(FixedToDouble(values_[4]) + FixedToDouble(values_[5])));
    // A start of 30 with a sweep of 60 goes out as −90 with 60, covering −90 to −30, the mirror
    // image of 30 to 90. Only arc kind 2 sets the flag argument.
    EmitSinkArc(sink, First(), Second(), start, values_[5], arcKind_ == 2, paint, transform);
}

RGTFPointListShape::RGTFPointListShape(std::uint16_t code) : RGTFShape(code) {
    // The bounds start inside out at ±32,767, so the first point sets all four sides. A list that
    // receives no points keeps these values.
    bounds_.minX = bounds_.minY = RFixed(0x7FFF0000);
    bounds_.maxX = bounds_.maxY = RFixed(-0x7FFF0000);
}

bool RGTFPointListShape::HandleToken(const GTFToken& token) {
    if (token.code != Code()) return false;
    const std::size_t n = Records(token, kGTFPointSize);
    for (std::size_t i = 0; i < n; ++i) {
        const GTFPointRecord point = GTFReadPoint(token.data + i * kGTFPointSize);
        // A subpath is opened only when a point arrives after a closed one, so an end flag on the
        // last point leaves no empty subpath behind. closed_ must be true before the first point,
        // or back() would have nothing to return. The state lasts between tokens, which joins a
        // path that was split over several lists.
        if (closed_) subpaths_.emplace_back();
        subpaths_.back().push_back(point);
        closed_ = (point.flags & kGTFPointEndsSubpath) != 0;
        bounds_.minX = std::min(bounds_.minX, point.x), bounds_.maxX = std::max(bounds_.maxX, point.x);
        bounds_.minY = std::min(bounds_.minY, point.y), bounds_.maxY = std::max(bounds_.maxY, point.y);
    }
    return true;
}

GTFBoundsRecord RGTFPointListShape::GetBounds() const { return bounds_; }

void RGTFPointListShape::Emit(TDrawingSink& sink, const TPaintStyle& paint, const TTransform&) const {
    const bool compound = subpaths_.size() > 1;
    // Several subpaths are bracketed as one compound object so that the sink fills them together;
    // a single subpath goes out as a bare path.
    if (compound) {
        TObjectAttr attributes;
        attributes.mode = kObjectCompoundPath;
        attributes.paintStyle = paint;
        sink.BeginObject(attributes);
    }
    for (const std::vector<GTFPointRecord>& subpath : subpaths_) {
        if (subpath.empty()) continue;
        auto at = [](const GTFPointRecord& p) { return RFixedPoint(p.x, Flip(p.y)); };
        sink.MoveTo(at(subpath.front()), paint);
        RFixedPoint controls[2];
        std::size_t pending = 0;
        for (const GTFPointRecord& point : subpath) {
            // Control points are collected until an anchor arrives, and their number picks the
            // call: none gives a line, one a quadratic, two a cubic. The pending test keeps the
            // array within its two places. An anchor after three or more controls draws nothing,
            // and controls with no anchor after them are dropped.
            if (!(point.flags & kGTFPointAnchor)) {
                if (pending < 2) controls[pending] = at(point);
                ++pending;
                continue;
            }
            if (pending == 0) sink.LineTo(at(point));
            else if (pending == 1) sink.QuadTo(controls[0], at(point));
            else if (pending == 2) sink.CurveTo(controls[0], controls[1], at(point));
            pending = 0;
        }
        sink.EndPath();
    }
    if (compound) sink.EndObject();
}

// ---- Graphic objects ----

RGTFGraphicHandler::RGTFGraphicHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags)
    : RGTFHandler(kind, index, flags),
      line_(std::make_unique<RGTFLineStyleHandler>(0x04000000, 0, 0)),
      fill_(std::make_unique<RGTFFillStyleHandler>(0x05000000, 0, 0)) {}

bool RGTFGraphicHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    switch (token.code) {
        case kGTFTransform:
            Need(token, kGTFTransformSize);
            transform_ = GTFReadTransform(token.data);
            hasTransform_ = true;
            return true;
        case kGTFBounds:
            Need(token, kGTFBoundsSize);
            bounds_ = GTFReadBounds(token.data);
            hasBounds_ = true;
            return true;
        case 336: return true;
        case kGTFFillDefinition: {
            const std::uint32_t kind = U32(token);
            // Puts an empty pattern or gradient handler in place of the fill, so the ramp, tile
            // and placement tokens that follow reach it through the default case. Any other kind
            // leaves the present fill alone.
            if (kind == kGTFKindPattern || kind == kGTFKindGradient) {
                std::unique_ptr<RGTFHandler> made = NewHandler(kind, 0, 0, context);
                fill_.reset(static_cast<RGTFFillStyleHandler*>(made.release()));
            }
            return true;
        }
        case kGTFUseFill: {
            // The definition's copy takes the fill style's place; after 337
            // the reference is to a definition of that kind.
            const std::uint32_t variant = fill_->Kind() & kVariantMask;
            RGTFHandler* found = variant == kGTFKindPattern || variant == kGTFKindGradient
                                     ? Reference(context, U32(token), kVariantMask, variant)
                                     : Reference(context, U32(token), kClassMask, 0x05000000);
            // After a gradient was announced, number 3 finds gradient 3 even if a plain fill 3
            // comes earlier in the list. Because the object holds a clone, a placement token that
            // follows changes this object alone and not the shared definition.
            if (found && IsFillClass(*found)) fill_ = static_cast<RGTFFillStyleHandler*>(found)->Clone();
            return true;
        }
        case kGTFRect:
        case kGTFOval:
        case kGTFRoundRect:
        case kGTFArc:
        case kGTFLines:
        case kGTFQuadratics:
        case kGTFCubics:
            // The first shape token fixes the shape's class. A later one with the same code goes
            // to the same shape, where points are appended and corner values overwritten; one with
            // a different code is refused and returns false.
            if (!shape_) {
                switch (token.code) {
                    case kGTFRect: shape_ = std::make_unique<RGTFRectShape>(); break;
                    case kGTFOval: shape_ = std::make_unique<RGTFOvalShape>(); break;
                    case kGTFRoundRect: shape_ = std::make_unique<RGTFRoundRectShape>(); break;
                    case kGTFArc: shape_ = std::make_unique<RGTFArcShape>(); break;
                    default: shape_ = std::make_unique<RGTFPointListShape>(token.code); break;
                }
            }
            return shape_->HandleToken(token);
        default:
            // The base comes first so that a name token names the object; the line style would
            // accept it too.
            if (RGTFHandler::HandleToken(context, token)) return true;
            return line_->HandleToken(context, token) || fill_->HandleToken(context, token);
    }
}

// A shape's own extent takes precedence over the bounds token, which serves only objects without a
// shape. With neither, a default record is returned. Gradients are placed by this result and
// pattern tiles take their size from it.
GTFBoundsRecord RGTFGraphicHandler::Bounds() const {
    if (shape_) return shape_->GetBounds();
    if (hasBounds_) {
        return GTFBoundsRecord{std::min(bounds_.minX, bounds_.maxX), std::max(bounds_.minY, bounds_.maxY),
                               std::max(bounds_.minX, bounds_.maxX), std::min(bounds_.minY, bounds_.maxY)};
    }
    return GTFBoundsRecord{};
}

TTransform RGTFGraphicHandler::Transform() const {
    TTransform transform;
    if (!hasTransform_) return transform;
    const RFixed* v = transform_.values;
    if (transform_.kind == 1) transform.SetMatrix(v[0], v[2], v[1], v[3], RFixedPoint(v[4], Flip(v[5])));
    else if (transform_.kind == 2) transform.SetTranslation(RFixedPoint(v[0], Flip(v[1])));
    return transform;
}

// With define set this may send a whole gradient or pattern definition to the sink, so it has to
// be called before the object or text itself is begun. Text runs pass false because they are
// already inside BeginText.
TPaintStyle RGTFGraphicHandler::Paint(TDrawingSink& sink, RGTFContext& context, bool define) {
    TPaintStyle paint;
    line_->ApplyToPaint(paint);
    if (define && !fill_->Adopted()) fill_->Define(sink, context);
    fill_->ApplyToPaint(paint, Bounds(), context);
    return paint;
}

// An object without a shape draws nothing itself, yet the definition of its fill may still be
// sent.
void RGTFGraphicHandler::Finish(TDrawingSink& sink, RGTFContext& context) {
    const TPaintStyle paint = Paint(sink, context, true);
    if (shape_) shape_->Emit(sink, paint, TTransform());
}

// ---- Texts ----

RGTFTextHandler::RGTFTextHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags)
    : RGTFGraphicHandler(kind, index, flags), style_(std::make_unique<RGTFTextStyleHandler>(0x07000000, 0, 0)) {}

void RGTFTextHandler::CloseRun() {
    // No characters means no run, so style references in a row do not leave empty runs behind.
    if (pending_.empty()) return;
    Run run;
    run.text = std::move(pending_);
    // The font name and size are copied into the run because style_ goes on changing with later
    // tokens.
    run.fontName.AssignString(style_->FontName());
    run.size = style_->FontSize();
    runs_.push_back(std::move(run));
    pending_.clear();
}

bool RGTFTextHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    if (token.code == 346) {
        value346_ = U16(token);
        return true;
    }
    if (token.code == kGTFTextCharacters) {
        const std::size_t n = Records(token, 1);
        pending_.insert(pending_.end(), token.data, token.data + n);
        return true;
    }
    if (token.code == kGTFUseTextStyle) {
        // The pending characters belong to the old style, so the run is closed before the
        // reference changes it. No other token splits a run: a font or size token among the
        // characters applies to the whole pending run.
        CloseRun();
        return style_->HandleToken(context, token);
    }
    // The graphic part is offered the token first and takes names, line and fill tokens, so the
    // text style sees only what is left, such as the font and its size.
    return RGTFGraphicHandler::HandleToken(context, token) || style_->HandleToken(context, token);
}

void RGTFTextHandler::Finish(TDrawingSink& sink, RGTFContext& context) {
    TTextBlockAttr block;
    TObjectAttr attributes;
    attributes.transform = Transform();
    attributes.paintStyle = Paint(sink, context, true);
    // The last characters have no style reference after them to close their run, so it is closed
    // here. If the text is finished again, as a tile may be, pending_ is empty and the same runs
    // go out.
    CloseRun();
    sink.BeginText(attributes, block);
    for (const Run& run : runs_) {
        TFontSpec font;
        // A font missing from the list leaves the default specification in place, and a size of 0
        // or less keeps the size that specification has.
        if (TFontSpec* found = GetFontList().Find(run.fontName)) font.Assign(*found);
        if (run.size.value > 0) font.size = run.size;
        font.SetStyle(fontstyle::kPlain);
        const TPaintStyle paint = Paint(sink, context, false);
        sink.BeginTextRun(font, paint);
        for (std::uint8_t c : run.text) {
            TTextCharAttr character;
            // A newline goes out as two characters, a carriage return and then the newline itself,
            // so "a\nb" is sent as four characters.
            if (c == '\n') {
                character.code = '\r';
                sink.AddCharacter(character);
                sink.EndCharacter();
            }
            character.code = c;
            sink.AddCharacter(character);
            sink.EndCharacter();
        }
        sink.EndTextRun();
    }
    sink.EndText();
}

RGTFExtTextHandler::RGTFExtTextHandler(std::uint32_t kind, std::uint32_t index, std::uint16_t flags)
    : RGTFTextHandler(kind, index, flags) {
    // Replaces the plain style made by the base constructor, so that the extended style codes are
    // accepted when tokens arrive.
    style_ = std::make_unique<RGTFExtTextStyleHandler>(0x07010000, 0, 0);
}

bool RGTFExtTextHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    if (token.code >= 348 && token.code <= 354) {
        // These codes have a fixed length, so the count of 1 has no effect on the result: 348
        // needs 6 bytes and 351 needs 26. The copy is limited to the size of values_.
        const std::size_t n = GTFPayloadSize(token.code, 1);
        Need(token, n);
        std::memcpy(values_, token.data, std::min(n, sizeof values_));
        return true;
    }
    return RGTFTextHandler::HandleToken(context, token);
}

// ---- Record and block objects ----

bool RGTFRecordObjectHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    if (token.code == 355) {
        Need(token, 32);
        for (int i = 0; i < 8; ++i) record_[i] = GTFReadU32(token.data + 4 * i);
        return true;
    }
    if (token.code == 356 || token.code == 357) return true;
    return RGTFGraphicHandler::HandleToken(context, token);
}

bool RGTFBlockObjectHandler::HandleToken(RGTFContext& context, const GTFToken& token) {
    switch (token.code) {
        // The whole array must be present, but only its first value is kept; an empty array sets
        // 0.
        case kGTFBlockValue: first_ = Records(token, 4) ? GTFReadU32(token.data) : 0; return true;
        case 359: second_ = U32(token); return true;
        case 360: return true;
        case 361: {
            const std::size_t n = Records(token, 1);
            block_.assign(token.data, token.data + n);  // a later block replaces it
            return true;
        }
        default: return RGTFGraphicHandler::HandleToken(context, token);
    }
}

// ---- Groups, frames, layers ----

bool RGTFGroupHandler::AdoptChild(std::unique_ptr<RGTFHandler>& child) {
    // Only class 0x08 is accepted, which includes nested groups. Children keep their order of
    // arrival, and FinishChildren draws them in that order.
    if (!IsGraphic(*child)) return false;
    children_.push_back(std::move(child));
    return true;
}

void RGTFGroupHandler::FinishChildren(TDrawingSink& sink, RGTFContext& context) {
    for (const auto& child : children_) child->Finish(sink, context);
}

void RGTFGroupHandler::Finish(TDrawingSink& sink, RGTFContext& context) {
    TObjectAttr attributes;
    attributes.mode = kObjectGroup;
    attributes.transform = Transform();
    // Fetched before BeginObject, because a fill definition it sends has to come ahead of the
    // group instead of inside it.
    attributes.paintStyle = Paint(sink, context, true);
    sink.BeginObject(attributes);
    FinishChildren(sink, context);
    sink.EndObject();
}

// Opens no object of its own, so the children go straight into the document.
void RGTFFrameHandler::Finish(TDrawingSink& sink, RGTFContext& context) { FinishChildren(sink, context); }

void RGTFLayerHandler::Finish(TDrawingSink& sink, RGTFContext& context) {
    TLayerAttr layer;
    layer.name.Append(Name());
    // Bit 1 of the flags hides the layer and bit 0 locks it: flags 0 give a visible, unlocked
    // layer, and flags 3 a hidden, locked one. The layer colour is a constant and is not read from
    // the stream.
    layer.visible = (Flags() & 2) == 0;
    layer.locked = (Flags() & 1) != 0;
    layer.color = TColor(TColor::kRed);
    sink.BeginLayer(layer);
    FinishChildren(sink, context);
    sink.EndLayer();
}
