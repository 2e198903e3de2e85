// Shared set-up of the render tests: the port layer back at its start state
// (NoPORT current, empty stacks, opaque renderer), alerts and message boxes
// cleared, and the GDI object counts checked at the end of every test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/seams.h"
#include "platform/winapi/winapi_testing.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster.h"
#include "render/xbmp.h"

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        gRaster.Init(600);
        // What the drawing resources give the port layer at depth 0.
        nullPen_.handle = static_cast<HPEN>(GetStockObject(NULL_PEN));
        hollowBrush_.handle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        gPortResources = PortResources{};
        gPortResources.nullPen = &nullPen_;
        gPortResources.hollowBrush = &hollowBrush_;
        InitPortLayer();
        gPortStack = xStack{};
        gRaster.transparency = 0;
        gFillRule = 1;
        seam::ClearRecordedAlerts();
        WinTestClearMessageBoxes();
        start_ = WinTestGetGdiCounts();
    }

    void TearDown() override {
        PopPensTo(-1);
        PopBrushesTo(-1);
        RestorePortState(PortState{-1, -1, 0});
        gCurrentPort = kNoPortRecord;
        gRaster.transparency = 0;
        gPortResources = PortResources{};
        const WinTestGdiCounts end = WinTestGetGdiCounts();
        EXPECT_EQ(end.LiveObjects(), start_.LiveObjects());
        EXPECT_EQ(end.LiveDCs(), start_.LiveDCs());
        WinTestClearMessageBoxes();
        seam::ClearRecordedAlerts();
    }

    static std::vector<std::string> Alerts() { return seam::RecordedAlerts(); }

    // The current port's bitmap.
    static xBmp& Bmp() { return *gCurrentPort.bmp; }

    // '#' where the 3-byte pixel is `ink`, '.' elsewhere, one string a row.
    static std::vector<std::string> MaskOf(const xBmp& bmp, COLORREF ink) {
        std::vector<std::string> rows;
        for (int y = 0; y < bmp.height; ++y) {
            std::string row;
            for (int x = 0; x < bmp.width; ++x) row += bmp.GetPixel(x, y) == ink ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    static int CountPixels(const xBmp& bmp, COLORREF ink) {
        int n = 0;
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x) n += bmp.GetPixel(x, y) == ink;
        return n;
    }

    // A 3-byte bitmap port, white, with a brush and a pen of `ink`.
    void PushCanvas(int width, int height, COLORREF ink = RGB(0, 0, 0)) {
        PushBitmapPort(width, height, 3);
        FillBitmapRectWithRop(RECT{0, 0, width, height}, WHITENESS);
        brush_ = std::make_unique<xBrush>();
        brush_->color = ink;
        pen_ = std::make_unique<xPen>();
        pen_->color = ink;
        PushBrush(brush_.get());
        PushPen(pen_.get());
    }

    std::unique_ptr<xBrush> brush_;
    xPen nullPen_;
    xBrush hollowBrush_;
    std::unique_ptr<xPen> pen_;

private:
    WinTestGdiCounts start_;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
