// Bevelled frames of the 3D look, drawn with the look-and-feel's bevel
// colours. Every line is SetPen (4, 0, 1, colour) and DrawLine of the port.
//
// DrawBevel (rect {top, left, bottom, right}):
//   c1: top (left, top)-(right - 1, top) unless openTop; left (left, top)-(left, bottom - 1)
//   c4: bottom (left, bottom - 1)-(right, bottom - 1); right (right - 1, top)-(right - 1, bottom)
//   twoLines only:
//   c3: inner bottom (left + 1, bottom - 2)-(right - 1, bottom - 2);
//       inner right (right - 2, top + 1)-(right - 2, bottom - 1)
//   c2: inner top (left + 1, top + 1)-(right - 2, top + 1) unless openTop;
//       inner left (left + 1, top + 1)-(left + 1, bottom - 2)
//
// The field, etched and thin sunken frames draw the plain outline (pen
// reset, the rectangle outlined) in the flat look; the tab frame draws its
// three open-topped black lines; the others draw their bevel in either look.
#pragma once

#include "core/rect.h"

class RPort;

void DrawBevel(RPort& port, const RRect16& rect, bool twoLines, const RColorRGB16& c1, const RColorRGB16& c2,
               const RColorRGB16& c3, const RColorRGB16& c4, bool openTop);

void DrawSunkenFrame(RPort& port, const RRect16& rect, bool twoLines);
void DrawRaisedFrame(RPort& port, const RRect16& rect, bool twoLines);
void DrawDeepSunkenFrame(RPort& port, const RRect16& rect);
void DrawDoubleRaisedFrame(RPort& port, const RRect16& rect);
void DrawFieldFrame(RPort& port, const RRect16& rect);
void DrawEtchedFrame(RPort& port, const RRect16& rect);
void DrawThinSunkenFrame(RPort& port, const RRect16& rect);
void DrawTabFrame(RPort& port, const RRect16& rect);
