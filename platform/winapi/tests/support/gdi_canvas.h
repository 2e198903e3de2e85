// A white true-colour memory DC of a given size for the GDI tests, with
// pixel read-back helpers. Everything made through it is deleted with it.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace gdi_canvas {

// Gives a GDI test a bitmap to draw on and ways to ask what was drawn. The constructor selects a
// white bitmap into a memory DC; the test draws through dc and hands the objects it creates to
// Own(). At, Count and InkBox work on a fresh snapshot from Read(), so they see what has been
// drawn up to the call.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive; empty when right <= left
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << "}";
}

class Canvas {
public:
    Canvas(int width, int height) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    ~Canvas() {
        // Stock objects take the places of the pen, brush and font, because GDI does not delete
        // one that is still selected into a DC. Putting old back frees the bitmap in the same way,
        // and the owned objects go last, when the DC is gone.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        for (HGDIOBJ object : owned) EXPECT_TRUE(DeleteObject(object));
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    template <class H>
    H Own(H object) {
        EXPECT_NE(object, nullptr);
        owned.push_back(object);
        return object;
    }
    void Clear() {
        const WinTestSurface s = Read();
        PatBlt(dc, 0, 0, s.width, s.height, WHITENESS);
    }
    WinTestSurface Read() const { return WinTestReadSurface(dc); }
    COLORREF At(int x, int y) const { return Read().At(x, y); }
    int Count(COLORREF color) const {
        int n = 0;
        for (COLORREF c : Read().pixels) n += c == color;
        return n;
    }
    // The bounds of every pixel that is not `background`.
    Box InkBox(COLORREF background = RGB(255, 255, 255)) const {
        const WinTestSurface s = Read();
        // Starts inside out, so the first inked pixel sets all four edges: one pixel at (3, 5)
        // gives {3, 5, 4, 6}. With no ink the box stays inverted and a zero Box is returned.
        Box box{s.width, s.height, 0, 0};
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (s.At(x, y) != background) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box.Empty() ? Box{} : box;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::vector<HGDIOBJ> owned;
};

}  // namespace gdi_canvas
