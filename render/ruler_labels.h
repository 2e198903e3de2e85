// The rulers' tick numbers, drawn from two small glyph sheets (the drawing
// resources' icons 4510 upright and 4512 turned) instead of a font: each
// character copies its cell onto the current port with SRCAND, so the dark
// glyph pixels darken the ruler and the light ones leave it as it is.
#pragma once

#include <cstdint>

// Draws the label at the point of the current port: upright cells of 5 x 7
// standing on the point, or turned cells of 7 x 5 left of it (turned non-zero);
// backwards 1 ends the label at the point. Digits and "-", ".", "+", "K", ","
// have cells; a space advances one cell and draws nothing; any other character
// ends the label. 1 when drawn, 0 without a text or a glyph sheet, or when a
// backwards label has no number at its start.
int DrawRulerNumber(std::int32_t x, std::int32_t y, const char* text, std::int32_t turned, std::int32_t backwards);
