// The platform utilities: cursors from CURS resources and the busy lock, the
// button query, the MDI client's rectangle, the screen palette and its brushes.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "framework/handlers/commands.h"
#include "framework/views/view_ref.h"
#include "platform/win32/tests/win32_windows_support.h"
#include "render/seams.h"
#include "tools/resource_map.h"

namespace {

using win32_test::Win32WindowTest;

class WinUtilities : public Win32WindowTest {
protected:
    // The current resource file is cleared before the file is closed, so that the global does not
    // point at a closed one. Screen depth and free palette entries are process-wide too and go
    // back to 32 bits and 236 for the next test.
    void TearDown() override {
        if (dataFile_) {
            if (gCurrentResourceFile == dataFile_) gCurrentResourceFile = nullptr;
            CloseResourceFile(dataFile_);
        }
        WinTestSetScreenDepth(32);
        WinTestSetFreePaletteEntries(236);
        Win32WindowTest::TearDown();
    }
    // A data file holding these CURS resources becomes the current one.
    void UseCursors(const std::vector<rescomp::RResourceEntry>& cursors) {
        const std::vector<std::uint8_t> map = rescomp::WriteResourceMap(cursors);
        const std::string path = folder_ + "/cursors.DTA";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is opened again as a resource file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
        dataFile_ = OpenResourceFile(path.c_str());
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(dataFile_, nullptr);
        gCurrentResourceFile = dataFile_;
    }
    // Builds a cursor of 64 bytes of image and mask followed by the hot spot, vertical before
    // horizontal, each as two bytes with the high one first; v = -2 is stored as FF FE. A size
    // below 68 cuts the record from its end, which is how a damaged resource is made.
    static rescomp::RResourceEntry Cursor(std::int16_t id, std::uint8_t fill, int v, int h, size_t size = 68) {
        rescomp::RResourceEntry entry;
        entry.type = rescomp::FourCharCode("CURS");
        entry.id = id;
        entry.data.assign(64, fill);
        entry.data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        entry.data.push_back(static_cast<std::uint8_t>(v & 0xFF));
        entry.data.push_back(static_cast<std::uint8_t>((h >> 8) & 0xFF));
        entry.data.push_back(static_cast<std::uint8_t>(h & 0xFF));
        entry.data.resize(size);
        return entry;
    }
    // The pixel colours an 8 x 8 brush paints.
    static std::vector<COLORREF> Painted(HBRUSH brush) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // Made compatible with the screen, not the memory context, which starts out with a
        // monochrome bitmap and would give a bitmap without colours.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
        ReleaseDC(nullptr, screen);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        const RECT all{0, 0, 8, 8};
        FillRect(dc, &all, brush);
        // The bitmap is taken out of the context before its pixels are read and both are deleted.
        // The result holds 64 colours, row by row.
        SelectObject(dc, previous);
        DeleteDC(dc);
        const WinTestSurface surface = WinTestReadSurface(bitmap);
        DeleteObject(bitmap);
        return surface.pixels;
    }
    RResourceFile* dataFile_ = nullptr;
};

TEST_F(WinUtilities, CursorPlanesFollowTheMaskAndImagePairs) {
    // One pixel of each pair on the first row: mask and image, mask alone, neither, image alone.
    std::uint8_t image[32] = {};
    std::uint8_t mask[32] = {};
    image[0] = 0x90;  // pixels 0 and 3
    mask[0] = 0xC0;   // pixels 0 and 1
    // One bit per pixel: 32 pixels make 4 bytes a row, and there are 32 rows.
    std::vector<std::uint8_t> andPlane(4 * 32);
    std::vector<std::uint8_t> xorPlane(4 * 32);
    BuildCursorPlanes(image, mask, 32, 32, andPlane.data(), xorPlane.data());
    struct Pixel {
        int x;
        bool andBit;
        bool xorBit;
    };
    // Windows applies the AND plane to the screen and then the XOR plane. Mask and image together
    // give 0,0, black; mask alone 0,1, white; neither 1,0, the screen unchanged; image alone 1,1,
    // the screen inverted.
    const Pixel pixels[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
    for (const Pixel& p : pixels) {
        // The leftmost pixel is the highest bit of its byte, hence the shift by 7 - x.
        EXPECT_EQ(((andPlane[0] >> (7 - p.x)) & 1) != 0, p.andBit) << p.x;
        EXPECT_EQ(((xorPlane[0] >> (7 - p.x)) & 1) != 0, p.xorBit) << p.x;
    }
    // Outside the 16 x 16 image the cursor is transparent.
    EXPECT_EQ(andPlane[2], 0xFF);
    EXPECT_EQ(andPlane[4 * 20], 0xFF);
    EXPECT_EQ(xorPlane[4 * 20], 0x00);
}

TEST_F(WinUtilities, ResourceCursorsAreMadeOnceAndShortOnesChangeNothing) {
    // Resource 301 is cut to 60 bytes, so its hot spot and the end of its mask are missing.
    UseCursors({Cursor(300, 0xFF, 3, 40), Cursor(301, 0xFF, 1, 1, 60)});
    // The arrow is a known starting point: the two failed requests below must leave exactly this
    // cursor in place.
    Win32SetCursorById(1);
    const HCURSOR arrow = GetCursor();
    EXPECT_EQ(arrow, LoadCursorA(nullptr, IDC_ARROW));
    Win32SetCursorById(301);  // too short
    EXPECT_EQ(GetCursor(), arrow);
    Win32SetCursorById(302);  // missing
    EXPECT_EQ(GetCursor(), arrow);
    Win32SetCursorById(300);
    const HCURSOR made = GetCursor();
    ASSERT_NE(made, arrow);
    // Switching to another cursor first makes the next request for 300 a real change, and the
    // equal handle shows that the cursor was kept and not built a second time.
    Win32SetCursorById(3);
    Win32SetCursorById(300);
    EXPECT_EQ(GetCursor(), made);
}

TEST_F(WinUtilities, TheHotSpotComesVerticalFirstAndStaysInsideTheImage) {
    struct Case {
        int v, h;
        RPoint16 spot;
    };
    // Coordinates are limited to 0 to 15 because the image is 16 pixels square: 40 becomes 15, -2
    // becomes 0 and 0x7FFF becomes 15. The expected point is written horizontal first, the reverse
    // of the order in the resource.
    const Case cases[] = {{3, 9, {9, 3}}, {3, 40, {15, 3}}, {-2, 7, {7, 0}}, {0x7FFF, 0, {0, 15}}, {15, 15, {15, 15}}};
    for (const Case& c : cases) {
        const rescomp::RResourceEntry entry = Cursor(1, 0, c.v, c.h);
        EXPECT_EQ(CursorHotSpot(entry.data.data()), c.spot) << c.v << "," << c.h;
    }
}

TEST_F(WinUtilities, TheBusyCursorHoldsUntilItEnds) {
    BeginBusyCursor();
    EXPECT_TRUE(IsCursorLocked());
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    // Both requests come while the cursor is locked and must be ignored. They are not remembered
    // either: after EndBusyCursor the arrow shows, not the cursor asked for last.
    Win32SetCursorById(1);
    Win32SetCursorById(3);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    EndBusyCursor();
    EXPECT_FALSE(IsCursorLocked());
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(WinUtilities, AButtonIsStillDownUntilAButtonUpArrivesOrWaits) {
    EXPECT_FALSE(Win32IsButtonStillDown());
    Win32InputState().leftButtonDown = true;
    // A button-up left over from earlier would end the press at once, so the queue is emptied
    // first.
    WinTestClearMessages();
    EXPECT_TRUE(Win32IsButtonStillDown());
    // A button-up in the frame's queue ends it and is kept for the framework.
    PostMessageA(Win32ShellState().frame, WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(Win32IsButtonStillDown());
    MSG message;
    // PM_NOREMOVE only looks, so the message is still there for the checks that follow.
    EXPECT_TRUE(PeekMessageA(&message, Win32ShellState().frame, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE));
    // A mouse-up the application already holds settles it without the queue.
    auto* up = new REvent(&App());
    up->kind = REventKind::kMouseUp;
    // The qualified name calls RApplication's own version directly, whatever the application
    // object overrides.
    App().RApplication::QueueCommand(up);
    EXPECT_FALSE(Win32IsButtonStillDown());
    EXPECT_TRUE(PeekMessageA(&message, Win32ShellState().frame, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));
    // The event and the button state are shared with other tests, so both are cleared before
    // leaving.
    App().TakeQueuedEvents(REventKind::kMouseUp, nullptr);
    Win32InputState().leftButtonDown = false;
}

TEST_F(WinUtilities, TheHoverViewsReferenceIsCountedAndGivenBack) {
    HoverView() = nullptr;
    // Without a hover view there is nothing to refer to, so the answer is null and no count is
    // taken.
    EXPECT_EQ(GetHoverViewRef(), nullptr);
    RWindow* window = NewWindow(1, "Hover");
    HoverView() = window;
    RViewRef* ref = GetHoverViewRef();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->View(), window);
    EXPECT_EQ(ref->Count(), 1);
    // Releasing lowers the count and also sets the caller's pointer to null. The reference object
    // itself is still reachable through the window, with a count of 0.
    ReleaseViewRef(ref);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(window->GetViewRef()->Count(), 0);
    // Releasing a null reference must be harmless, since GetHoverViewRef can answer null.
    RViewRef* none = nullptr;
    ReleaseViewRef(none);
    HoverView() = nullptr;
}

TEST_F(WinUtilities, AnEmptyMdiClientRectIsTheFramesClientBelowTheMenuBar) {
    // The client is moved away from the frame's corner on purpose: the result still starts at 0,
    // 0, so it is in the client's own coordinates. The rectangle reads top, left, bottom, right,
    // and 4 is a 2-pixel edge on both sides, giving 196 and 296.
    MoveWindow(Win32ShellState().mdiClient, 5, 5, 300, 200, FALSE);
    RRect16 rect;
    Win32GetMDIClientRect(rect);
    EXPECT_EQ(rect, (RRect16{0, 0, 200 - 4, 300 - 4}));  // less the client edge
    MoveWindow(Win32ShellState().mdiClient, 0, 0, 0, 0, FALSE);
    Win32GetMDIClientRect(rect);
    RECT frame;
    GetClientRect(Win32ShellState().frame, &frame);
    EXPECT_EQ(rect, (RRect16{static_cast<std::int16_t>(GetSystemMetrics(SM_CYMENU)), 0,
                             static_cast<std::int16_t>(frame.bottom), static_cast<std::int16_t>(frame.right)}));
}

TEST_F(WinUtilities, APaletteScreenWithRoomGetsTheCubeAndOneWithoutGetsNone) {
    WinTestSetScreenDepth(8);
    // The old palette is released before a new one is started, so the start sees the depth just
    // set. The same three steps open each palette check below.
    FreeSystemPalette();
    StartScreenPalette();
    RScreenPalette* palette = ScreenPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->freeEntries, 236);
    ASSERT_TRUE(palette->hasPalette);
    const seam::PlatformPaletteInfo info = [] {
        seam::PlatformPaletteInfo i;
        ScreenPaletteEntries(i.handle, i.entries, i.entryCount);
        return i;
    }();
    // 20 system colours, 6 * 6 * 6 = 216 cube colours and 10 greys.
    ASSERT_EQ(info.entryCount, 246u);
    EXPECT_EQ(info.handle, palette->palette);
    // The system colours, the cube at 20 + (r * 6 + g) * 6 + b, then the greys.
    EXPECT_EQ(RGB(info.entries[19].peRed, info.entries[19].peGreen, info.entries[19].peBlue), RGB(255, 255, 255));
    // Red 1, green 2, blue 3 is entry 20 + 8 * 6 + 3 = 71. Each cube step is worth 51, so the
    // colour is 51, 102, 153. The last cube entry, 20 + 215 = 235, is white, and the greys start
    // right after it.
    const PALETTEENTRY& cube = info.entries[20 + (1 * 6 + 2) * 6 + 3];
    EXPECT_EQ(RGB(cube.peRed, cube.peGreen, cube.peBlue), RGB(51, 102, 153));
    EXPECT_EQ(info.entries[235].peRed, 255);
    EXPECT_EQ(info.entries[236].peRed, 0x11);
    EXPECT_EQ(info.entries[245].peBlue, 0xEE);
    const PALETTEENTRY& face = info.entries[ButtonFaceIndex()];
    EXPECT_EQ(RGB(face.peRed, face.peGreen, face.peBlue), GetSysColor(COLOR_BTNFACE));
    // With the full palette in place the map changes nothing: an index stands for itself.
    EXPECT_EQ(ColorMap()[77], 77);

    // 200 free entries cannot even hold the 216 cube colours. The screen palette record still
    // exists, but it says that there is no palette and its handle is null.
    WinTestSetFreePaletteEntries(200);
    FreeSystemPalette();
    StartScreenPalette();
    ASSERT_NE(ScreenPalette(), nullptr);
    EXPECT_FALSE(ScreenPalette()->hasPalette);
    EXPECT_EQ(ScreenPalette()->palette, nullptr);
    // True colour: no palette either.
    WinTestSetScreenDepth(32);
    FreeSystemPalette();
    StartScreenPalette();
    EXPECT_FALSE(ScreenPalette()->hasPalette);
}

TEST_F(WinUtilities, APaletteChangeRepaintsTheWindowUnlessItWasItsOwn) {
    WinTestSetScreenDepth(8);
    FreeSystemPalette();
    StartScreenPalette();
    const HWND frame = Win32ShellState().frame;
    const HWND other = MakeNative();
    UpdateWindow(frame);
    // Empties the update region, so that whatever GetUpdateRect finds below was caused by the
    // message just sent.
    ValidateRect(frame, nullptr);
    RECT update;
    // wParam names the window that changed the palette. When that is the frame itself nothing is
    // repainted, since a repaint could realize the palette and bring the same message back.
    EXPECT_EQ(SendMessageA(frame, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(frame), 0), 0);
    EXPECT_FALSE(GetUpdateRect(frame, &update, FALSE));
    EXPECT_EQ(SendMessageA(frame, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(other), 0), 0);
    EXPECT_TRUE(GetUpdateRect(frame, &update, FALSE));
    ValidateRect(frame, nullptr);
    // Here the window is asked to bring in its own palette, and it repaints whatever wParam holds;
    // the answer is 0.
    EXPECT_EQ(SendMessageA(frame, WM_QUERYNEWPALETTE, 0, 0), 0);
    EXPECT_TRUE(GetUpdateRect(frame, &update, FALSE));
}

TEST_F(WinUtilities, ASixteenColourScreenMapsTheCubeAndTheGreysToItsColours) {
    WinTestSetScreenDepth(4);
    FreeSystemPalette();
    StartScreenPalette();
    ASSERT_TRUE(ScreenPalette()->hasPalette);
    struct Case {
        int r, g, b;
        std::uint8_t index;
    };
    // Black 0, maroon 1, silver 7, red 9, blue 12, white 15.
    const Case cases[] = {{0, 0, 0, 0}, {3, 0, 0, 1}, {4, 4, 4, 7}, {5, 0, 0, 9}, {0, 0, 5, 12}, {5, 5, 5, 15}};
    for (const Case& c : cases) EXPECT_EQ(ColorMap()[20 + (c.r * 6 + c.g) * 6 + c.b], c.index) << c.r << c.g << c.b;
    EXPECT_EQ(ColorMap()[5], 0);  // outside the cube
    // From darkest to lightest: the first two greys fall to black and the last one to white.
    const std::uint8_t grays[10] = {0, 0, 8, 8, 8, 8, 7, 7, 7, 15};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(GrayIndices()[i], grays[i]) << i;
}

TEST_F(WinUtilities, DitherBrushesPaintTheBaseWithThePatternColourWhereTheLevelsBitsAreSet) {
    const RColorRGB16 base{0x1000, 0x2000, 0x3000};
    const RColorRGB16 pattern{0xF000, 0xE000, 0xD000};
    // Level 0 has no pattern bits, so each pixel must be the base colour. Colours are 16 bits a
    // channel and the brush uses the high byte: 0x1000 becomes 0x10.
    HBRUSH plain = DitherBrush(0, base, pattern);
    const std::vector<COLORREF> level0 = Painted(plain);
    DeleteObject(plain);
    for (COLORREF pixel : level0) EXPECT_EQ(pixel, RGB(0x10, 0x20, 0x30));
    HBRUSH checker = DitherBrush(4, base, pattern);
    const std::vector<COLORREF> level4 = Painted(checker);
    DeleteObject(checker);
    ASSERT_EQ(level4.size(), 64u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The highest bit of each pattern byte is the leftmost pixel, as in the cursor planes.
            const bool set = (kDitherPatterns[4][y] >> (7 - x)) & 1;
            EXPECT_EQ(level4[static_cast<size_t>(y * 8 + x)], set ? RGB(0xF0, 0xE0, 0xD0) : RGB(0x10, 0x20, 0x30))
                << x << "," << y;
        }
    // The monochrome pattern brush of level 1 has its first row's pixels 0 and 4 set.
    HBRUSH mono = PatternBrush(1);
    const std::vector<COLORREF> level1 = Painted(mono);
    DeleteObject(mono);
    // Pixels are compared with each other and not with fixed colours, because a monochrome pattern
    // takes its two colours from the context it is painted in. Index 8 is the first pixel of the
    // second row, which must be clear like pixel 1.
    EXPECT_NE(level1[0], level1[1]);
    EXPECT_EQ(level1[0], level1[4]);
    EXPECT_EQ(level1[1], level1[8]);
}

}  // namespace
