// The port layer's test bed: the version word of the stand-in's Windows, the
// system fonts, and a white memory surface with an RWinPort over it. The
// layer is shut down after each test, so every test starts without ports,
// pens or fonts.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "platform/win32/later_drafts.h"
#include "platform/win32/port.h"
#include "platform/winapi/tests/support/gdi_canvas.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace win32_test {

class PortBed : public ::testing::Test {
protected:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 60;

    void SetUp() override {
        StartPlatformServices();
        InitSystemFonts();
        screen_ = GetDC(nullptr);
        canvas_ = std::make_unique<gdi_canvas::Canvas>(kWidth, kHeight);
        dc_ = canvas_->dc;
        port_ = new RWinPort(dc_);
    }
    void TearDown() override {
        // Deletes the port with the others.
        win32::ShutdownPortLayer();
        canvas_.reset();
        ReleaseDC(nullptr, screen_);
        WinTestSetScreenDepth(32);
    }

    void Clear(COLORREF color) {
        RECT all{0, 0, kWidth, kHeight};
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
    // Pixels of the rectangle that are not white.
    int InkIn(int left, int top, int right, int bottom) const {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (At(x, y) != RGB(255, 255, 255)) ++count;
        return count;
    }
    // The first and last columns that hold ink (-1, -1 for none).
    std::pair<int, int> InkColumns() const {
        int first = -1;
        int last = -1;
        for (int x = 0; x < kWidth; ++x)
            if (InkIn(x, 0, x + 1, kHeight) > 0) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }

    HDC screen_ = nullptr;
    std::unique_ptr<gdi_canvas::Canvas> canvas_;
    HDC dc_ = nullptr;
    RWinPort* port_ = nullptr;
};

}  // namespace win32_test
