// Pens and brushes of the port layer and their two stacks. A record carries a
// GDI object (selected into device ports) and an 8-row dither tile of palette
// indices (read by the software renderer on 1-byte bitmaps).
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

// 8 rows of 4 palette indices; the byte of pixel (x, y) is [y % 8][x % 4].
using DitherTile = std::uint8_t[32];

struct xPen {
    HPEN handle = nullptr;
    DitherTile tile = {};
    COLORREF color = 0;
    int style = PS_SOLID;
    int width = 1;

    xPen() = default;
    xPen(int style, int width, COLORREF color, int phaseX, int phaseY);
    // Deletes the GDI object (stock objects are never deleted by GDI).
    ~xPen();
    xPen(const xPen&) = delete;
    xPen& operator=(const xPen&) = delete;

    void ReleaseHandle();
};

struct xBrush {
    HBRUSH handle = nullptr;
    DitherTile tile = {};
    COLORREF color = 0;
    // The hollow brush: fills nothing on bitmap ports either (GDI's stock
    // hollow brush fills nothing on device ports).
    bool hollow = false;

    xBrush() = default;
    xBrush(COLORREF color, int phaseX, int phaseY);
    ~xBrush();
    xBrush(const xBrush&) = delete;
    xBrush& operator=(const xBrush&) = delete;

    void ReleaseHandle();
};

// exact: colours whose components are all multiples of 51 give their cube
// entry undithered.
void MakeDitherPattern(DitherTile tile, COLORREF color, int phaseX, int phaseY, bool exact);
// A solid brush on displays without a palette and for cube colours, else a DIB
// pattern brush dithered through the drawing resources' scratch bitmap.
HBRUSH NewDitherBrush(COLORREF color, int phaseX, int phaseY);

// The null pen draws nothing and the hollow brush fills nothing on bitmap
// ports too (GDI's do nothing on device ports). A nil record is neither: the
// renderer reports it.
inline bool IsNullPen(const xPen* pen) { return pen != nullptr && pen->style == PS_NULL; }
inline bool IsHollowBrush(const xBrush* brush) { return brush != nullptr && brush->hollow; }

// The mask pen and mask brush of mask rendering: records without a platform
// object whose colour and dither pattern are black (0), made once and never
// freed. They paint only on off-screen bitmaps: a record without a platform
// object selects the stock null pen or hollow brush on device ports.
xPen* MaskPen();
xBrush* MaskBrush();

constexpr int kPenStackSize = 10;

// A failure ("Failure occur!!!", then error 0) for a full stack, an empty
// stack, and SetPen/SetBrush over an owned record.
void PushPen(xPen* pen);
void SetPen(xPen* pen);
void PushNewPen(int style, int width, COLORREF color, int phase);
void PopPen();
void PopPensTo(int depth);
int PenStackDepth();  // -1 when empty
xPen* CurrentPen();

void PushBrush(xBrush* brush);
void SetBrush(xBrush* brush);
void PushNewBrush(COLORREF color, int phaseX, int phaseY);
void PopBrush();
void PopBrushesTo(int depth);
int BrushStackDepth();
xBrush* CurrentBrush();

// Slots of the drawing resources: puts a brush into the slot's record (made
// when missing); a null brush deletes the record and clears the slot.
void SetBrushRecordHandle(xBrush** slot, HBRUSH brush);
void FreeBrushRecord(xBrush** slot);
