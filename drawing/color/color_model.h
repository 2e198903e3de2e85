// ColorModel: how printed colours look on screen.
//
// Calibrated from the screen appearance of the eight corners of the CMY cube,
// of full black ink and a display gamma, it converts inks to RGB (trilinear
// over the corners, then black ink), RGB to the CMY inks that print it (with
// a gamut test against 128 slices of the cube across the white-to-black
// axis), and paints the gamut slice the colour palette shows.
//
// Device colours are 0x00BBGGRR words. The corner colours, the slice vertex
// colours and the black-ink colour are kept after the linear table (in the
// model's linear space); colours handed out for the screen go through the
// gamma table.
//
// One instance, gColorModel, lives with gNamedColors (named_color.h): both are
// made by StartNamedColors and freed by FinishNamedColors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawing/color/paint_color.h"

// The calibration: corners indexed by 4 * cyan + 2 * magenta + yellow (each 0
// or 1): paper white, yellow, magenta, red, cyan, green, blue, black.
struct ColorCalibration {
    std::uint32_t corners[8] = {0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x0000FF, 0xFFFF00, 0x00FF00, 0xFF0000, 0x000000};
    std::uint32_t blackInk = 0x020100;  // red 0, green 1, blue 2
    double gamma = 1.8;
};

// A view of 24-bit pixels (blue, green, red) in rows: the top row's first
// byte, the byte step from one row to the next below it (negative for a
// bottom-up bitmap), width and height in pixels.
struct PixelView24 {
    std::uint8_t* top = nullptr;
    std::ptrdiff_t rowStep = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class ColorModel {
public:
    static constexpr int kSliceCount = 128;  // 0 darkest ... 127 lightest
    static constexpr int kSliceVertices = 8;
    static constexpr std::uint32_t kSliceEnd = 0xFF000000;  // after the last vertex of a shorter slice

    // The default calibration.
    ColorModel();
    ColorModel(const ColorModel&) = delete;
    ColorModel& operator=(const ColorModel&) = delete;

    // Rebuilds everything. Raises -1, keeping the old calibration, when the
    // gamma is not a positive finite number or when paper white and the
    // triple overprint are the same colour after the linear table (no axis).
    void Calibrate(const std::uint32_t corners[8], std::uint32_t blackInk, double gamma);
    void SetCalibration(const ColorCalibration& calibration);

    // Kind RGB, tint 255; the arguments are 0..255 (taken modulo 256).
    PaintColor CMYKToRGB(std::uint32_t c, std::uint32_t m, std::uint32_t y, std::uint32_t k) const;
    // Kind CMYK with black 0, tint 255. inGamut tells whether the colour
    // prints; deviceColor (either may be nil) gets the screen colour of what
    // prints through the gamma table: the colour itself inside the gamut, the
    // slice boundary's colour outside. Keeps the slice, the point and the grey
    // for DrawGamutSlice.
    PaintColor RGBToCMYK(std::uint32_t r, std::uint32_t g, std::uint32_t b, bool* inGamut, std::uint32_t* deviceColor);

    // Paints the gamut slice at the colour's lightness, 600 units across the
    // view in both directions: slice vertices yellow, the centre row and
    // column grey 204, the colour's point in its device colour ringed in
    // white, the printable area shaded from the slice grey to the boundary,
    // black elsewhere. A none colour is taken as black; an empty view paints
    // nothing.
    void DrawGamutSlice(const PixelView24& view, const PaintColor& color);

    std::uint8_t Gamma(std::uint8_t i) const { return gammaTable_[i]; }
    std::uint8_t Linear(std::uint8_t i) const { return linearTable_[i]; }
    // Every channel of a device colour through the gamma table.
    std::uint32_t GammaCorrected(std::uint32_t color) const;
    std::uint32_t Corner(int index) const { return corners_[index & 7]; }
    std::uint32_t BlackInkColor() const { return blackInk_; }
    // Channel 0 red, 1 green, 2 blue of the black-ink colour.
    std::uint32_t InkChannel(int channel) const { return inkRGB_[channel]; }

    // Vertices of a slice, in the order of their angle about the axis.
    int SliceVertexCount(int slice) const { return slices_[slice].count; }
    std::uint32_t SliceColor(int slice, int vertex) const { return slices_[slice].colors[vertex]; }
    // Cyan bits 0-7, magenta 8-15, yellow 16-23.
    std::uint32_t SliceInk(int slice, int vertex) const { return slices_[slice].inks[vertex]; }
    // Relative lightness of an RGB colour: 0 at the darkest corner, 1 at the lightest.
    double Lightness(std::uint32_t r, std::uint32_t g, std::uint32_t b) const;
    int LastSlice() const { return lastSlice_; }

private:
    struct Slice {
        int count = 0;
        std::uint32_t colors[kSliceVertices] = {};
        std::uint32_t inks[kSliceVertices] = {};
        double x[kSliceVertices] = {};  // rotated offsets from the black point
        double y[kSliceVertices] = {};
    };
    // Where the ray from the axis through p meets a slice's boundary.
    struct Boundary {
        bool found = false;   // an edge's wedge holds p's direction
        bool onAxis = false;  // the boundary point lies on the axis
        double rho = 0;       // |p| / |boundary point|
        double ink[3] = {};
        std::uint32_t color = 0;
    };

    double Depth(double r, double g, double b) const;
    // The first two coordinates of the rotated offset from the black point.
    void SlicePoint(double r, double g, double b, double& x, double& y) const;
    Boundary FindBoundary(const Slice& slice, double px, double py) const;

    std::uint32_t corners_[8] = {};
    Slice slices_[kSliceCount];
    std::uint32_t blackInk_ = 0;
    std::uint16_t inkRGB_[3] = {};
    // Turns white minus black into the third coordinate axis (rows).
    double rotation_[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float white_[3] = {};
    float black_[3] = {};
    float axis_[3] = {};
    std::uint8_t gammaTable_[256] = {};
    std::uint8_t linearTable_[256] = {};
    float largestDepth_ = 0;
    float smallestDepth_ = 0;
    // The last RGBToCMYK: its slice, its point in the slice plane, the grey
    // of its lightness.
    int lastSlice_ = 0;
    double lastX_ = 0;
    double lastY_ = 0;
    std::uint32_t lastGrey_ = 0;
};

// The program's model; nil before StartNamedColors and after FinishNamedColors.
extern ColorModel* gColorModel;
// gColorModel, or a model with the default calibration while there is none,
// so that a conversion never meets a nil model.
ColorModel& CurrentColorModel();
