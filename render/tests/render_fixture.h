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
        InitRaster(600);
        // What the drawing resources give the port layer at depth 0.
        nullPen_.handle = static_cast<HPEN>(GetStockObject(NULL_PEN));
        nullPen_.style = PS_NULL;
        hollowBrush_.handle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        hollowBrush_.hollow = true;
        gPortResources = PortResources{};
        gPortResources.nullPen = &nullPen_;
        gPortResources.hollowBrush = &hollowBrush_;
        InitPortLayer();
        gPortStack = xStack{};
        SetOpacityLevel(1.0f);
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
        SetOpacityLevel(1.0f);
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

inline bool SameRect(const RECT& p, const RECT& q) {
    return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom;
}
constexpr COLORREF kBlack = RGB(0, 0, 0);

// ---- The port layer with the drawing resources ------------------------------------

#include <stdlib.h>

#include <filesystem>

#include "render/drawing_resources.h"

// The drawing resources made (spot colours in a fresh folder), and a white
// memory-context port of a screen bitmap on demand.
class ResourcesTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        char pattern[] = "/tmp/kestrin_resources_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/" + kSpotColorFileName;
        gDrawingResources = new TDrawingResources(path_.c_str());
    }
    void TearDown() override {
        PopPensTo(-1);
        PopBrushesTo(-1);
        RestorePortState(PortState{-1, -1, 0});
        if (bitmap_) DeleteObject(bitmap_);
        bitmap_ = nullptr;
        delete gDrawingResources;
        gDrawingResources = nullptr;
        std::filesystem::remove_all(dir_);
        RenderTest::TearDown();
    }

    // A memory-context port over a white true-colour bitmap.
    void PushWhiteSurface(int width, int height) {
        bitmap_ = NewScreenBitmap(width, height);
        ASSERT_NE(bitmap_, nullptr);
        ASSERT_NE(PushBitmapDC(bitmap_), nullptr);
        PatBlt(gCurrentPort.deviceContext, 0, 0, width, height, WHITENESS);
    }

    std::string dir_;
    std::string path_;
    HBITMAP bitmap_ = nullptr;
};

// ---- A palette display with the colour cube --------------------------------------

#include <cstring>

// The application palette of a 256-colour display: the first 20 entries of
// the default palette, then the 6 x 6 x 6 cube at entries 20 to 235. The
// screen is 8 bits deep while the object lives.
class CubePaletteDisplay {
public:
    static constexpr int kEntries = 236;

    CubePaletteDisplay() {
        HPALETTE system = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
        GetPaletteEntries(system, 0, 20, entries.data());
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    entries[static_cast<std::size_t>(20 + 36 * r + 6 * g + b)] = {
                        static_cast<BYTE>(51 * r), static_cast<BYTE>(51 * g), static_cast<BYTE>(51 * b), 0};
        std::vector<std::uint8_t> record(sizeof(LOGPALETTE) + (kEntries - 1) * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(record.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = kEntries;
        std::memcpy(record.data() + offsetof(LOGPALETTE, palPalEntry), entries.data(),
                    kEntries * sizeof(PALETTEENTRY));
        palette = CreatePalette(logical);
        savedDepth_ = WinTestScreenDepth();
        WinTestSetScreenDepth(8);
    }
    ~CubePaletteDisplay() {
        WinTestSetScreenDepth(savedDepth_);
        DeleteObject(palette);
    }
    CubePaletteDisplay(const CubePaletteDisplay&) = delete;
    CubePaletteDisplay& operator=(const CubePaletteDisplay&) = delete;

    // Makes the palette the port layer's.
    void Publish() {
        gPortResources.palette = palette;
        gPortResources.paletteEntries = entries.data();
        gPortResources.paletteEntryCount = kEntries;
    }

    std::vector<PALETTEENTRY> entries = std::vector<PALETTEENTRY>(kEntries);
    HPALETTE palette = nullptr;

private:
    int savedDepth_ = 32;
};
