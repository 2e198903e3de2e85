#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/color/color_model.h"

namespace {

std::uint32_t R(std::uint32_t c) { return c & 255; }
std::uint32_t G(std::uint32_t c) { return (c >> 8) & 255; }
std::uint32_t B(std::uint32_t c) { return (c >> 16) & 255; }
std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; }

int MaxChannelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = std::abs(static_cast<int>((a >> (8 * c)) & 255) - static_cast<int>((b >> (8 * c)) & 255));
        if (d > most) most = d;
    }
    return most;
}

// Inks of each kind of weaker printing: the printable colours are the cube
// 128..255 in every channel (gamma 1, so device and linear space agree).
ColorCalibration PaleInks() {
    ColorCalibration pale;
    const std::uint32_t corners[8] = {Rgb(255, 255, 255), Rgb(255, 255, 128), Rgb(255, 128, 255),
                                      Rgb(255, 128, 128), Rgb(128, 255, 255), Rgb(128, 255, 128),
                                      Rgb(128, 128, 255), Rgb(128, 128, 128)};
    std::copy(corners, corners + 8, pale.corners);
    pale.blackInk = 0;
    pale.gamma = 1.0;
    return pale;
}

TEST(ColorModel, TablesHaveTheirKnownValues) {
    // 255 * (i / 255)^(1/1.8) and ^1.8, rounded (computed with python3).
    struct Row {
        int i, gamma, linear;
    };
    const Row rows[] = {{0, 0, 0},      {1, 12, 0},     {2, 17, 0},     {10, 42, 1},    {64, 118, 21},
                        {128, 174, 74}, {200, 223, 165}, {254, 254, 253}, {255, 255, 255}};
    ColorModel model;
    for (const Row& row : rows) {
        EXPECT_EQ(model.Gamma(static_cast<std::uint8_t>(row.i)), row.gamma) << row.i;
        EXPECT_EQ(model.Linear(static_cast<std::uint8_t>(row.i)), row.linear) << row.i;
    }
    // Other gammas at 64, 128, 192, and the ends fixed whatever the gamma.
    struct Other {
        double gamma;
        int g[3], l[3];
    };
    const Other others[] = {{1.0, {64, 128, 192}, {64, 128, 192}},
                            {2.2, {136, 186, 224}, {12, 56, 137}},
                            {0.5, {16, 64, 145}, {128, 181, 221}}};
    for (const Other& other : others) {
        ColorCalibration calibration;
        calibration.gamma = other.gamma;
        model.SetCalibration(calibration);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(model.Gamma(static_cast<std::uint8_t>(64 * (k + 1))), other.g[k]) << other.gamma;
            EXPECT_EQ(model.Linear(static_cast<std::uint8_t>(64 * (k + 1))), other.l[k]) << other.gamma;
        }
    }
    for (double gamma : {1e-6, 0.3, 1.8, 7.0, 1e6}) {
        ColorCalibration calibration;
        calibration.gamma = gamma;
        model.SetCalibration(calibration);
        EXPECT_EQ(model.Gamma(0), 0) << gamma;
        EXPECT_EQ(model.Linear(0), 0) << gamma;
        EXPECT_EQ(model.Gamma(255), 255) << gamma;
        EXPECT_EQ(model.Linear(255), 255) << gamma;
    }
}

TEST(ColorModel, CMYKToRGBKnownValues) {
    ColorModel model;
    struct Case {
        std::uint32_t c, m, y, k, rgb;
    };
    const Case cases[] = {
        {255, 0, 0, 0, 0xFFFF00},  // the cyan corner
        {0, 0, 0, 255, 0x000000},  // black ink (0, 1, 2) is (0, 0, 0) after the linear table
        {0, 0, 0, 0, 0xFFFFFF},
        {255, 255, 255, 0, 0x000000},
        {0, 255, 255, 0, 0x0000FF},           // red
        {128, 64, 0, 0, Rgb(127, 191, 255)},  // the default cube is exactly 255 minus the inks
        {0, 0, 0, 64, Rgb(191, 191, 191)},    // 255 * 192 >> 8
        {0, 0, 0, 128, Rgb(126, 126, 126)},   // from 128 the weight is k + 1: 255 * 127 >> 8
    };
    for (const Case& c : cases) {
        const PaintColor rgb = model.CMYKToRGB(c.c, c.m, c.y, c.k);
        EXPECT_EQ(rgb.kind, PaintColor::kRGB);
        EXPECT_EQ(rgb.tint, 255);
        EXPECT_EQ(rgb.value, c.rgb) << c.c << " " << c.m << " " << c.y << " " << c.k;
    }

    // A grey paper and a brown black ink (gamma 1 keeps the bytes).
    ColorCalibration calibration;
    calibration.corners[0] = Rgb(200, 200, 200);
    calibration.blackInk = Rgb(40, 20, 10);
    calibration.gamma = 1.0;
    model.SetCalibration(calibration);
    EXPECT_EQ(model.CMYKToRGB(0, 0, 0, 0).value, Rgb(200, 200, 200));
    // Halfway to magenta (255, 0, 255): (200 * 127 + 255 * 128) / 255 = 227.6 -> 228; 200 * 127 / 255 -> 100.
    EXPECT_EQ(model.CMYKToRGB(0, 128, 0, 0).value, Rgb(228, 100, 228));
    EXPECT_EQ(model.CMYKToRGB(0, 0, 0, 255).value, Rgb(40, 20, 10));
    // (200 * 156 + min(ink, 200) * 100) >> 8
    EXPECT_EQ(model.CMYKToRGB(0, 0, 0, 100).value, Rgb(137, 129, 125));
}

TEST(ColorModel, DegenerateCalibrationIsRefusedAndKeepsTheOldOne) {
    ColorModel model;
    const PaintColor before = model.CMYKToRGB(10, 200, 30, 40);
    ColorCalibration flat;
    flat.corners[0] = flat.corners[7] = 0x808080;
    EXPECT_EQ(RTryCatch([&] { model.SetCalibration(flat); }), kErrGeneral);
    // White (1, 1, 1) and black become the same after the linear table of gamma 1.8.
    ColorCalibration nearly;
    nearly.corners[0] = Rgb(1, 1, 1);
    EXPECT_EQ(RTryCatch([&] { model.SetCalibration(nearly); }), kErrGeneral);
    for (double gamma : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        ColorCalibration bad;
        bad.gamma = gamma;
        EXPECT_EQ(RTryCatch([&] { model.SetCalibration(bad); }), kErrGeneral) << gamma;
    }
    EXPECT_EQ(model.CMYKToRGB(10, 200, 30, 40), before);
    EXPECT_EQ(model.Gamma(128), 174);
    bool inside = false;
    model.RGBToCMYK(128, 128, 128, &inside, nullptr);
    EXPECT_TRUE(inside);
}

// Consecutive vertices of a slice (the closing pair too) lie on one face of
// the ink cube: one ink is 0 in both, or 255 in both. A slice in any other
// order would cut across the cube.
TEST(ColorModel, SliceVerticesGoRoundTheAxis) {
    for (const ColorCalibration& calibration : {ColorCalibration(), PaleInks()}) {
        ColorModel model;
        model.SetCalibration(calibration);
        int polygons = 0;
        for (int s = 0; s < ColorModel::kSliceCount; ++s) {
            const int n = model.SliceVertexCount(s);
            ASSERT_LE(n, ColorModel::kSliceVertices);
            if (n < ColorModel::kSliceVertices) {
                EXPECT_EQ(model.SliceColor(s, n), ColorModel::kSliceEnd);
            }
            if (n < 3) continue;
            ++polygons;
            for (int i = 0; i < n; ++i) {
                const std::uint32_t a = model.SliceInk(s, i), b = model.SliceInk(s, (i + 1) % n);
                bool shareFace = false;
                for (int c = 0; c < 3; ++c) {
                    const std::uint32_t ia = (a >> (8 * c)) & 255, ib = (b >> (8 * c)) & 255;
                    shareFace = shareFace || (ia == ib && (ia == 0 || ia == 255));
                }
                EXPECT_TRUE(shareFace) << "slice " << s << " vertices " << i << ", " << (i + 1) % n;
            }
        }
        EXPECT_GT(polygons, 120);
    }
    // The middle slice of the default cube is a hexagon.
    ColorModel model;
    EXPECT_EQ(model.SliceVertexCount(64), 6);
}

TEST(ColorModel, GreysAreInsideWithEqualInks) {
    ColorModel model;
    for (std::uint32_t v : {16u, 64u, 128u, 200u, 250u}) {
        bool inside = false;
        std::uint32_t device = 0;
        const PaintColor cmyk = model.RGBToCMYK(v, v, v, &inside, &device);
        EXPECT_TRUE(inside) << v;
        EXPECT_EQ(cmyk.kind, PaintColor::kCMYK);
        EXPECT_EQ(cmyk.Cyan(), cmyk.Magenta()) << v;
        EXPECT_EQ(cmyk.Cyan(), cmyk.Yellow()) << v;
        EXPECT_EQ(cmyk.Black(), 0);
        EXPECT_NEAR(cmyk.Cyan(), 255 - v, 1) << v;
        EXPECT_EQ(device, model.GammaCorrected(Rgb(v, v, v)));
    }
    // The ends of the axis count as outside: everything or nothing printed.
    bool inside = true;
    std::uint32_t device = 1;
    EXPECT_EQ(model.RGBToCMYK(0, 0, 0, &inside, &device), PaintColor::FromCMYK(255, 255, 255, 0));
    EXPECT_FALSE(inside);
    EXPECT_EQ(device, 0u);
    EXPECT_EQ(model.RGBToCMYK(255, 255, 255, &inside, &device), PaintColor::FromCMYK(0, 0, 0, 0));
    EXPECT_FALSE(inside);
    EXPECT_EQ(device, 0xFFFFFFu);
}

// With the default calibration the gamut is the whole RGB cube and
// CMYKToRGB is exactly 255 minus each ink, so RGB -> CMYK -> RGB is off only
// by what the model rounds. Bound per channel:
//   half a lightness step:   the slice is chosen to the nearest of 128, so the
//                            boundary point's lightness is off by at most
//                            1/254 of the white-black range: 255/254 = 1.004
//   ink truncation:          < 1
//   vertex weights:          a vertex sits on its cube edge to 0.5/255 of the
//                            edge and its colour is a rounded blend: < 1
// 1.004 + 1 + 1 = 3.004, so a channel (a whole number) is off by at most 3.
TEST(ColorModel, RGBToCMYKRoundTripsWithinTheModelsRounding) {
    ColorModel model;
    constexpr int kBound = 3;
    int worst = 0;
    for (std::uint32_t r = 0; r < 256; r += 5)
        for (std::uint32_t g = 0; g < 256; g += 5)
            for (std::uint32_t b = 0; b < 256; b += 5) {
                bool inside = false;
                const PaintColor cmyk = model.RGBToCMYK(r, g, b, &inside, nullptr);
                const PaintColor back = model.CMYKToRGB(cmyk.Cyan(), cmyk.Magenta(), cmyk.Yellow(), cmyk.Black());
                const int d = MaxChannelDifference(back.value, Rgb(r, g, b));
                if (d > worst) worst = d;
                ASSERT_LE(d, kBound) << r << " " << g << " " << b;
            }
    EXPECT_GE(worst, 1);  // the bound is not vacuous: the model does round
}

TEST(ColorModel, ColoursOutsideTheGamutLandOnTheSliceBoundary) {
    ColorModel model;
    model.SetCalibration(PaleInks());
    const std::uint32_t outside[][3] = {{255, 200, 0}, {0, 255, 255}, {60, 200, 255}, {255, 255, 100}, {40, 140, 90}};
    for (const auto& c : outside) {
        bool inside = true;
        std::uint32_t device = 0;
        const PaintColor cmyk = model.RGBToCMYK(c[0], c[1], c[2], &inside, &device);
        EXPECT_FALSE(inside) << c[0] << " " << c[1] << " " << c[2];
        // The printable colours are the cube 128..255: its surface has a
        // channel at 128 or 255 (to the model's rounding).
        bool onSurface = false;
        for (std::uint32_t v : {R(device), G(device), B(device)}) {
            EXPECT_GE(v, 127u);
            onSurface = onSurface || v <= 129 || v >= 254;
        }
        EXPECT_TRUE(onSurface) << std::hex << device;
        // ... and its ink on a face of the ink cube, printing that colour.
        bool onFace = false;
        for (std::uint32_t v : {cmyk.Cyan(), cmyk.Magenta(), cmyk.Yellow()}) onFace = onFace || v <= 1 || v >= 254;
        EXPECT_TRUE(onFace);
        const PaintColor printed = model.CMYKToRGB(cmyk.Cyan(), cmyk.Magenta(), cmyk.Yellow(), 0);
        EXPECT_LE(MaxChannelDifference(printed.value, device), 2) << std::hex << device << " " << printed.value;
    }
    // A colour of the printable cube stays itself.
    bool inside = false;
    std::uint32_t device = 0;
    const PaintColor cmyk = model.RGBToCMYK(200, 180, 160, &inside, &device);
    EXPECT_TRUE(inside);
    EXPECT_EQ(device, Rgb(200, 180, 160));
    const PaintColor printed = model.CMYKToRGB(cmyk.Cyan(), cmyk.Magenta(), cmyk.Yellow(), 0);
    EXPECT_LE(MaxChannelDifference(printed.value, device), 3);
    // Further out along the same direction gives the same boundary ink.
    const PaintColor near = model.RGBToCMYK(255, 210, 0, nullptr, nullptr);
    const PaintColor far = model.RGBToCMYK(255, 214, 0, nullptr, nullptr);
    EXPECT_LE(std::abs(near.Magenta() - far.Magenta()), 4);
}

struct Pixels {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    Pixels(std::int32_t w, std::int32_t h) : width(w), height(h), bytes(static_cast<std::size_t>(w * h * 3), 7) {}
    PixelView24 TopDown() { return {bytes.data(), width * 3, width, height}; }
    PixelView24 BottomUp() {
        return {bytes.data() + static_cast<std::ptrdiff_t>(height - 1) * width * 3, -width * 3, width, height};
    }
    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = &bytes[static_cast<std::size_t>((y * width + x) * 3)];
        return Rgb(p[2], p[1], p[0]);
    }
};

TEST(ColorModel, DrawGamutSliceOfAMidGrey) {
    ColorModel model;
    Pixels pixels(201, 201);
    const PaintColor grey = PaintColor::FromRGB(128, 128, 128);
    model.DrawGamutSlice(pixels.TopDown(), grey);
    const int s = model.LastSlice();
    EXPECT_EQ(s, 64);
    // The hexagon's corners all lie at one distance from the axis (the cube
    // is symmetric about it); measure it from the vertex colours.
    double radius = 0;
    for (int i = 0; i < model.SliceVertexCount(s); ++i) {
        const std::uint32_t v = model.SliceColor(s, i);
        const double mean = (R(v) + G(v) + B(v)) / 3.0;
        radius += std::sqrt((R(v) - mean) * (R(v) - mean) + (G(v) - mean) * (G(v) - mean) +
                            (B(v) - mean) * (B(v) - mean));
    }
    radius /= model.SliceVertexCount(s);
    const double inradius = radius * std::sqrt(3.0) / 2;
    const double unit = 600.0 / 201;  // slice units per pixel
    int marks = 0, shaded = 0;
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x) {
            const std::uint32_t p = pixels.At(x, y);
            const double d = std::hypot(x - 100, 100 - y) * unit;
            if (p == Rgb(255, 255, 0)) {
                ++marks;
                EXPECT_NEAR(d, radius, std::sqrt(40.0) + 2) << x << " " << y;
                continue;
            }
            if (x == 100 || y == 100) {
                EXPECT_EQ(p, Rgb(204, 204, 204)) << x << " " << y;
            } else if (d * d < 80) {
                EXPECT_EQ(p, model.GammaCorrected(Rgb(128, 128, 128))) << x << " " << y;
            } else if (d * d < 160) {
                EXPECT_EQ(p, 0xFFFFFFu) << x << " " << y;
            } else if (d < inradius - 2) {
                EXPECT_NE(p, 0u) << x << " " << y;
                ++shaded;
            } else if (d > radius + 2) {
                EXPECT_EQ(p, 0u) << x << " " << y;
            }
        }
    EXPECT_GE(marks, 6 * 10);  // six marks of about 13 pixels each
    EXPECT_GT(shaded, 5000);
    EXPECT_EQ(pixels.At(102, 102), model.GammaCorrected(Rgb(128, 128, 128)));  // squared distance 71
    EXPECT_EQ(pixels.At(101, 104), 0xFFFFFFu);                                 // 151: the ring
    EXPECT_NE(pixels.At(103, 103), 0xFFFFFFu);                                 // 160: past it

    // A bottom-up view holds the same picture with its rows the other way up.
    Pixels flipped(201, 201);
    model.DrawGamutSlice(flipped.BottomUp(), grey);
    for (int y = 0; y < 201; y += 7)
        for (int x = 0; x < 201; x += 3) ASSERT_EQ(flipped.At(x, 200 - y), pixels.At(x, y)) << x << " " << y;
}

TEST(ColorModel, DrawGamutSliceShadesFromGreyToTheBoundary) {
    ColorModel model;
    Pixels pixels(60, 40);  // even sizes, not square
    model.DrawGamutSlice(pixels.TopDown(), PaintColor::FromCMYK(0, 0, 0, 0));  // white: the lightest slice
    EXPECT_EQ(model.LastSlice(), 127);
    // The lightest slice holds no area: only the lines, the point and black.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::uint32_t p = pixels.At(x, y);
            if (x == 30 || y == 20) continue;
            EXPECT_TRUE(p == 0 || p == 0xFFFFFFu || p == Rgb(255, 255, 0)) << x << " " << y << std::hex << " " << p;
        }
    // A saturated colour: the shade grows from the grey at the centre toward
    // the boundary colour, so brightness changes monotonically along a ray.
    Pixels red(121, 121);
    model.DrawGamutSlice(red.TopDown(), PaintColor::FromRGB(255, 64, 64));
    std::uint32_t previous = red.At(61 + 4, 61 + 4);
    int changes = 0;
    for (int k = 5; k < 20; ++k) {
        const std::uint32_t p = red.At(61 + k, 61 - k / 3);
        if (p == 0 || p == 0xFFFFFFu || p == Rgb(255, 255, 0)) break;
        changes += p != previous;
        previous = p;
    }
    EXPECT_GT(changes, 3);
    // An empty view is left alone.
    model.DrawGamutSlice(PixelView24{}, PaintColor::FromRGB(1, 2, 3));
    model.DrawGamutSlice(PixelView24{red.bytes.data(), 0, 0, 10}, PaintColor::FromRGB(1, 2, 3));
}

}  // namespace
