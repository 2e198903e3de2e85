// DrawTextA over arbitrary text, flags and rectangles in a small DC: the
// rectangle that DT_CALCRECT measures holds every pixel the same text draws
// into it, a clipped drawing stays inside its rectangle, count -1 draws what
// the length of the text draws, and nothing is read past the text.
//
// Input: byte 0-1 the flags (mapped onto the DrawTextA flags below), byte 2
// the font, bytes 3-6 the rectangle (left, top, width, height; signed), the
// rest the text (every byte, "&" runs, tabs and line ends included).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr UINT kFlags[] = {DT_CENTER,     DT_RIGHT,    DT_VCENTER,  DT_BOTTOM,
                           DT_WORDBREAK,  DT_SINGLELINE, DT_EXPANDTABS, DT_NOPREFIX};
constexpr LONG kHeights[] = {-8, -11, -13, 16};

struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    std::vector<HFONT> fonts;
};

Canvas& TheCanvas() {
    static Canvas& canvas = [] () -> Canvas& {
        auto* c = new Canvas;
        WinTestPinFontFamilies({"DejaVu Sans"});
        HDC screen = GetDC(nullptr);
        c->dc = CreateCompatibleDC(screen);
        c->bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
        ReleaseDC(nullptr, screen);
        SelectObject(c->dc, c->bitmap);
        SetBkMode(c->dc, TRANSPARENT);
        for (LONG height : kHeights) {
            c->fonts.push_back(CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, height == 16, 0, ANSI_CHARSET, 0, 0, 0, 0,
                                           "DejaVu Sans"));
            // Every glyph of the font is rendered and cached once, before blocks are counted.
            SelectObject(c->dc, c->fonts.back());
            char all[256];
            for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
            TextOutA(c->dc, 0, 0, all, 256);
        }
        return *c;
    }();
    return canvas;
}

void Clear(HDC dc) { PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS); }

// Every non-white pixel lies inside the rectangle.
bool InkInside(HDC dc, const RECT& rect) {
    const WinTestSurface s = WinTestReadSurface(dc);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.At(x, y) != RGB(255, 255, 255) &&
                (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom))
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7 || size > 4096) return 0;
    Canvas& canvas = TheCanvas();
    const fuzz::BlockCount blocks;
    RGuarded(
        [&] {
            UINT format = 0;
            const unsigned bits = data[0] | (data[1] << 8);
            for (size_t i = 0; i < sizeof kFlags / sizeof kFlags[0]; ++i)
                if (bits & (1u << i)) format |= kFlags[i];
            SelectObject(canvas.dc, canvas.fonts[data[2] % canvas.fonts.size()]);
            const RECT rect{static_cast<std::int8_t>(data[3]) / 4, static_cast<std::int8_t>(data[4]) / 4,
                            static_cast<std::int8_t>(data[3]) / 4 + static_cast<std::int8_t>(data[5]),
                            static_cast<std::int8_t>(data[4]) / 4 + static_cast<std::int8_t>(data[6])};
            // The text in a block of its own length, so a read past it is seen.
            const std::size_t length = size - 7;
            std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);
            std::memcpy(text.get(), data + 7, length);
            const int count = static_cast<int>(length);

            RECT measured = rect;
            const int height = DrawTextA(canvas.dc, text.get(), count, &measured, format | DT_CALCRECT);
            fuzz::Check(measured.left == rect.left && measured.top == rect.top, "DT_CALCRECT moved the rectangle");
            fuzz::Check(height == measured.bottom - measured.top, "DT_CALCRECT's height is not its rectangle's");

            Clear(canvas.dc);
            DrawTextA(canvas.dc, text.get(), count, &measured, format | DT_NOCLIP);
            fuzz::Check(InkInside(canvas.dc, measured), "a pixel was drawn outside the measured rectangle");

            Clear(canvas.dc);
            RECT clipped = rect;
            DrawTextA(canvas.dc, text.get(), count, &clipped, format);
            fuzz::Check(InkInside(canvas.dc, rect), "a clipped drawing left its rectangle");

            // Count -1 reads up to the NUL: the same as the length up to it.
            std::vector<char> terminated(text.get(), text.get() + length);
            terminated.push_back(0);
            const int upToNul = static_cast<int>(std::strlen(terminated.data()));
            Clear(canvas.dc);
            RECT whole = rect;
            DrawTextA(canvas.dc, terminated.data(), -1, &whole, format);
            const WinTestSurface byNul = WinTestReadSurface(canvas.dc);
            Clear(canvas.dc);
            RECT counted = rect;
            DrawTextA(canvas.dc, terminated.data(), upToNul, &counted, format);
            fuzz::Check(WinTestReadSurface(canvas.dc).pixels == byNul.pixels, "count -1 differs from the length");

            // Bad lengths fail and draw nothing.
            Clear(canvas.dc);
            RECT bad = rect;
            fuzz::Check(DrawTextA(canvas.dc, text.get(), -2 - (data[2] & 7), &bad, format) == 0,
                        "a negative length was taken");
            fuzz::Check(DrawTextA(canvas.dc, nullptr, count + 1, &bad, format) == 0, "a nil text was taken");
            fuzz::Check(InkInside(canvas.dc, RECT{0, 0, 0, 0}), "a refused call drew");
        },
        [](RFailureFrame&) { fuzz::Check(false, "DrawTextA raised"); });
    blocks.CheckNoneLeft();
    return 0;
}
