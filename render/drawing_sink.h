// TDrawingSink: the one interface through which a drawing flows out of the
// document model (export, printing, the clipboard, hit tests) or into it
// (importers). A producer calls the operations in the grammar below; a sink
// overrides what it cares about and inherits a no-operation for the rest.
//
// The calling grammar every producer keeps and every sink may rely on:
//   1. A drawing is BeginDocument, any definitions, any items, EndDocument.
//   2. A definition is BeginGradient, AddGradientStop..., EndGradient; or
//      BeginPattern, the pattern's art as items, EndPattern. A definition
//      comes before every path that names it.
//   3. An item is a path; BeginObject, items, EndObject; BeginLayer, items,
//      EndLayer; or a text block: BeginText, BeginTextRun, for each
//      character AddCharacter directly followed by EndCharacter, EndTextRun,
//      EndText.
//   4. A path is one or more subpaths: MoveTo, any LineTo, QuadTo and
//      CurveTo, EndPath. Only MoveTo carries the paint style; a segment
//      starts at the end point of the call before it.
//   5. Inside a clipping-group bracket (mode kObjectClipGroup) the first item
//      is the clip.
//   6. Brackets nest to any depth and close in reverse order of opening.
//
// Records cross by reference: a sink copies what it keeps and holds no
// pointer to a caller's record after the call. Points are 16.16 document
// units. The interface raises nothing itself; a producer that raises in mid
// drawing leaves the sink with open brackets, and its owner deletes it
// without further calls.
//
// The bracket kind of BeginObject is TObjectAttr::mode (TObjectMode, as the
// tagged record reads and writes it): group, compound path, clipping group,
// or kObjectTransformed for a single path or replayed recording that needs
// its own transform. TObjectAttr::type is carried along untouched.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "drawing/format/tagged_attr.h"

class TFontSpec;
class TTextBlockAttr;
class TTextCharAttr;

// Feature numbers of Supports.
inline constexpr std::int32_t kSinkGradientFill = 0;
inline constexpr std::int32_t kSinkPatternFill = 1;

class TDrawingSink {
public:
    TDrawingSink() = default;
    TDrawingSink(const TDrawingSink&) = delete;
    TDrawingSink& operator=(const TDrawingSink&) = delete;

    // The operations keep this order (subclasses add theirs after EndLayer).
    virtual ~TDrawingSink() = default;
    // Non-zero when the sink draws the feature itself (kSinkGradientFill,
    // kSinkPatternFill, or a number a sink defines); 0 by default.
    virtual std::int32_t Supports(std::int32_t feature);
    // The reserved operations and the handle operations carry nothing any
    // producer fills: they keep their places and accept their words.
    virtual void Reserved2(std::intptr_t, std::intptr_t) {}
    virtual void BeginDocument(const TBoundsAttr&) {}
    virtual void BeginObject(const TObjectAttr&) {}
    virtual void BeginText(const TObjectAttr&, const TTextBlockAttr&) {}
    virtual void MoveTo(const RFixedPoint&, const TPaintStyle&) {}
    virtual void LineTo(const RFixedPoint&) {}
    virtual void QuadTo(const RFixedPoint& /*control*/, const RFixedPoint& /*end*/) {}
    virtual void CurveTo(const RFixedPoint& /*control1*/, const RFixedPoint& /*control2*/, const RFixedPoint& /*end*/) {}
    // Ends the subpath; a painting sink paints it now.
    virtual void EndPath() {}
    virtual void DrawHandle(std::intptr_t, std::intptr_t) {}
    virtual void DrawHandleLine(std::intptr_t, std::intptr_t) {}
    virtual void Reserved13(std::intptr_t, std::intptr_t, std::intptr_t) {}
    virtual void BeginTextRun(const TFontSpec&, const TPaintStyle&) {}
    virtual void AddCharacter(const TTextCharAttr&) {}
    virtual void EndCharacter() {}
    virtual void EndTextRun() {}
    virtual void Reserved18(std::intptr_t, std::intptr_t) {}
    virtual void Reserved19() {}
    virtual void EndText() {}
    virtual void EndObject() {}
    virtual void EndDocument() {}
    // The drawing that follows is a hit test at this device point.
    virtual void BeginHitTest(std::int16_t /*x*/, std::int16_t /*y*/) {}
    // Whether anything drawn since BeginHitTest covered the point (false).
    virtual bool EndHitTest();
    // Device to document: (x, y) as whole 16.16 numbers.
    virtual void DeviceToDocument(RFixedPoint& point, std::int16_t x, std::int16_t y);
    // Document to device: the integer parts (rounded towards minus infinity).
    virtual void DocumentToDevice(std::int16_t& x, std::int16_t& y, const RFixedPoint& point);
    virtual void Reserved27(std::intptr_t) {}
    // Opens a gradient definition under the record's name.
    virtual void BeginGradient(const TGradient&) {}
    virtual void AddGradientStop(const TGradientStop&) {}
    virtual void EndGradient() {}
    // Opens a pattern definition; its art follows as ordinary drawing calls.
    virtual void BeginPattern(const TPatternRef&) {}
    virtual void EndPattern() {}
    virtual void BeginLayer(const TLayerAttr&) {}
    virtual void EndLayer() {}
};
