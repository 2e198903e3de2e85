// The box of written pixels each surface keeps for presenting: every writer
// adds the box of what it wrote, cut to the surface, and nothing else.

#include <functional>

#include <gtest/gtest.h>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// The edges follow the RECT rule that right and bottom lie one past the last pixel, so one pixel
// at 5, 6 makes the box 5, 6, 6, 7.
struct DirtyCase {
    const char* name;
    std::function<void(HDC)> draw;
    RECT box;  // empty: nothing written
};

TEST(GdiDirtyBox, EachWriterAddsTheBoxOfWhatItWrote) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // This refers into the bitmap object itself, so it must not be used once the bitmap is
    // deleted.
    gdi::Surface& surface = gdi::Find<gdi::Bitmap>(bitmap, gdi::Kind::Bitmap)->surface;
    EXPECT_EQ(surface.dirty.right, 64) << "a new surface is dirty all over";
    const DirtyCase cases[] = {
        {"FillRect",
         [](HDC d) {
             RECT r{3, 4, 10, 9};
             FillRect(d, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         },
         RECT{3, 4, 10, 9}},
        {"SetPixel", [](HDC d) { SetPixel(d, 5, 6, RGB(1, 2, 3)); }, RECT{5, 6, 6, 7}},
        {"PatBlt cut to the surface", [](HDC d) { PatBlt(d, 60, 60, 10, 10, BLACKNESS); }, RECT{60, 60, 64, 64}},
        {"LineTo",
         [](HDC d) {
             // LineTo leaves out its end point: pixels 2 to 19 of row 2 are written, hence right
             // 20 and bottom 3.
             MoveToEx(d, 2, 2, nullptr);
             LineTo(d, 20, 2);
         },
         RECT{2, 2, 20, 3}},
        {"BitBlt", [](HDC d) { BitBlt(d, 10, 10, 5, 5, d, 0, 0, SRCCOPY); }, RECT{10, 10, 15, 15}},
        {"ScrollDC",
         [](HDC d) {
             // Moved right by 5, the square would span 5 to 25; the box ends at 20, the edge of
             // the scrolled rectangle, and leaves out the strip from 0 to 5.
             RECT r{0, 0, 20, 20};
             ScrollDC(d, 5, 0, &r, nullptr, nullptr, nullptr);
         },
         RECT{5, 0, 20, 20}},
        {"the viewport origin counts",
         [](HDC d) {
             // Pixel 1, 1 lands on 31, 31. The origin goes back to 0 because the cases share one
             // DC.
             SetViewportOrgEx(d, 30, 30, nullptr);
             SetPixel(d, 1, 1, RGB(0, 0, 0));
             SetViewportOrgEx(d, 0, 0, nullptr);
         },
         RECT{31, 31, 32, 32}},
        {"outside the surface",
         [](HDC d) {
             RECT r{100, 100, 120, 120};
             FillRect(d, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         },
         RECT{0, 0, 0, 0}},
        {"two calls make one box",
         [](HDC d) {
             // The boxes 2, 40, 3, 41 and 50, 3, 51, 4 join by taking the smaller left and top and
             // the larger right and bottom.
             SetPixel(d, 2, 40, RGB(0, 0, 0));
             SetPixel(d, 50, 3, RGB(0, 0, 0));
         },
         RECT{2, 3, 51, 41}},
    };
    for (const DirtyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Writers add to the box, so without this reset the box left by earlier drawing would hide
        // what the case wrote.
        surface.dirty = RECT{0, 0, 0, 0};
        c.draw(dc);
        EXPECT_EQ(surface.dirty.left, c.box.left);
        EXPECT_EQ(surface.dirty.top, c.box.top);
        EXPECT_EQ(surface.dirty.right, c.box.right);
        EXPECT_EQ(surface.dirty.bottom, c.box.bottom);
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace
