/*
 * Tests how icon images become 32 x 32 bitmaps and how TDrawingResources makes, publishes and
 * frees its pens, brushes, palette copy, named colours and icons. Icons travel through the
 * replaceable function seam::ReadIconImage: the tests plug in either ReadTestIcon, which serves a
 * computed image, or ReadResourceIconImage, which reads gCurrentResourceFile. Constructing the
 * resources fills globals such as gPortResources and gNamedColors, and destroying them clears
 * these again, so seams and files must be set up before the calls that use them. Many tests take
 * the GDI object counts first and compare them after destruction to catch leaks.
 */
#include "render/drawing_resources.h"

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "drawing/color/color_model.h"
#include "drawing/color/named_color.h"
#include "render/icon_bitmap.h"
#include "render/packed_dib.h"
#include "render/resource_icon_reader.h"
#include "render/seams.h"
#include "render/tests/render_fixture.h"
#include "tools/resource_map.h"

namespace {

// A 32 x 32 icon image: pixel (x, y) holds index (3x + 5y) mod 256, and the
// colour table gives index i the components (i, 255 - i, 7i mod 256) in their
// high bytes (with low bytes that must be dropped).
class IconImage final : public RPixelImage {
  public:
    // Rows are 36 bytes apart although only 32 hold pixels. Code that took the width for the row
    // distance would read pixel (0, 1) at offset 32, a padding byte of 0, instead of at offset 36,
    // which holds 5.
    IconImage() : pixels(32 * 36, 0) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[static_cast<std::size_t>(y * 36 + x)] = Index(x, y);
    }
    // The largest index is 3 * 31 + 5 * 31 = 248, so the cast never wraps for pixels inside the
    // image.
    static std::uint8_t Index(int x, int y) { return static_cast<std::uint8_t>(3 * x + 5 * y); }
    // Pixel (10, 4) has index 50 and so expects RGB(50, 205, 94), because 7 * 50 = 350 and the
    // cast to a byte leaves 94.
    static COLORREF Expected(int x, int y) {
        const int i = Index(x, y);
        return RGB(static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(7 * i));
    }

    // Nothing to allocate: the constructor has already filled the pixels.
    void AllocatePixels(std::int16_t, std::int32_t, std::int32_t) override {}
    RImagePixels LockPixels() override {
        ++locks;
        return {pixels.data(), 36};
    }
    void UnlockPixels() override { ++unlocks; }
    RImageComponentLayout ComponentLayout() override { return {}; }
    // Index 50 gives 0x32FF, 0xCD80 and 0x5E01, whose high bytes are 50, 205 and 94. The low bytes
    // differ per component, so a conversion that rounded up instead of dropping them would miss
    // Expected. With hasTable off, the base class answers, which is how the error path is reached.
    IndexedColor IndexColor(std::uint8_t i) override {
        if (!hasTable) return RPixelImage::IndexColor(i);
        return {static_cast<std::uint16_t>(i << 8 | 0xFF), static_cast<std::uint16_t>((255 - i) << 8 | 0x80),
                static_cast<std::uint16_t>((7 * i & 0xFF) << 8 | 0x01)};
    }

    std::vector<std::uint8_t> pixels;
    bool hasTable = true;
    // Counted apart, so that a test can see that each lock was matched by an unlock, also when an
    // error is raised in between.
    int locks = 0;
    int unlocks = 0;
};

// Shared by every test that installs ReadTestIcon and never emptied by the fixture, so a test
// clears it before comparing.
std::vector<std::int16_t> gIconsAsked;

bool ReadTestIcon(std::int16_t id, const std::function<void(RPixelImage&)>& body) {
    gIconsAsked.push_back(id);
    // The image lives only while body runs, so body has to finish its conversion before it
    // returns.
    IconImage image;
    body(image);
    return true;
}

void ExpectIcon(HBITMAP bitmap) {
    // The ASSERT macros leave only this helper at the first mismatch; the calling test carries on
    // and still deletes its bitmap. The size is checked first, so that the loop stays inside the
    // surface.
    const WinTestSurface s = WinTestReadSurface(bitmap);
    ASSERT_EQ(s.width, 32);
    ASSERT_EQ(s.height, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(s.At(x, y), IconImage::Expected(x, y)) << x << " " << y;
}

class IconBitmapTest : public RenderTest {};

TEST_F(IconBitmapTest, EveryPixelTakesItsColourTableEntry) {
    IconImage image;
    // Counted before the call, so that objects the fixture itself holds do not matter.
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    HBITMAP bitmap = MakeIconBitmapFromImage(image);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects() + 1);  // only the bitmap
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), before.LiveDCs());
    // A depth of 0 means that any port pushed during the conversion has been popped again.
    EXPECT_EQ(gPortStack.depth, 0);
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(image.unlocks, 1);
    ExpectIcon(bitmap);
    DeleteObject(bitmap);
}

TEST_F(IconBitmapTest, AnImageWithoutAColourTableRaisesAndLeavesNothing) {
    IconImage image;
    image.hasTable = false;
    HBITMAP bitmap = nullptr;
    // RTryCatch hands back the raised error code. The assignment inside the lambda is never
    // reached, so bitmap keeps its null, while the equal lock counts below show that the pixels
    // are unlocked on the way out.
    EXPECT_EQ(RTryCatch([&] { bitmap = MakeIconBitmapFromImage(image); }), kErrUnsupported);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(image.unlocks, 1);
    EXPECT_EQ(gPortStack.depth, 0);  // the fixture checks the objects and contexts
}

TEST_F(IconBitmapTest, IconsAreReadThroughTheSeam) {
    EXPECT_EQ(MakeIconBitmap(4500), nullptr);  // no resource reader: no icon
    gIconsAsked.clear();
    // Takes the place of the seam's function while reader is in scope. It must come after the
    // first MakeIconBitmap call, which needs the seam without a reader.
    RSeamOverride<seam::ReadIconImageFn> reader(seam::ReadIconImage, ReadTestIcon);
    HBITMAP bitmap = MakeIconBitmap(4510);
    EXPECT_EQ(gIconsAsked, std::vector<std::int16_t>{4510});
    ExpectIcon(bitmap);
    DeleteObject(bitmap);
}

// ---- The drawing resources --------------------------------------------------------

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The spot colour file as the buffered file stream would read and write it.
std::int16_t TestFileAccess(const char* path, std::uint32_t mode, const std::function<void(RStream&)>& body) {
    if (mode & RStream::kModeRead) {
        // A missing file gives a non-zero result without running body; this is the path of every
        // first construction, since each test starts in an empty directory.
        if (!std::filesystem::exists(path)) return -43;
        // The stream is handed a pointer into text, so text is declared first and outlives it.
        const std::string text = FileText(path);
        RMemoryStream in(text.c_str());
        body(in);
        return 0;
    }
    RMemoryStream out;
    body(out);
    // After sequential writes the offset is the number of bytes written. It has to be taken before
    // DetachBuffer, which passes the buffer to this function, to be released with MemFree.
    const std::int32_t n = out.Offset();
    char* data = out.DetachBuffer();
    std::ofstream(path, std::ios::binary).write(data, n);
    MemFree(data);
    return 0;
}

class DrawingResourcesTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal. A fresh directory for each test keeps saved colours from
        // reaching the next one.
        char pattern[] = "/tmp/kestrin_resources_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/" + kSpotColorFileName;
    }
    void TearDown() override {
        // The resources are locals of the test body and are already destroyed here, so the colour
        // file they write on destruction is removed too.
        std::filesystem::remove_all(dir_);
        RenderTest::TearDown();
    }
    std::unique_ptr<TDrawingResources> Make() {
        return std::make_unique<TDrawingResources>(path_.c_str(), TestFileAccess);
    }

    std::string dir_;
    std::string path_;
};

TEST_F(DrawingResourcesTest, ConstructionOnATrueColourDisplay) {
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    auto r = Make();
    // Seventeen coloured pens (seven of them the tools'), three coloured
    // brushes and the region.
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects() + 21);
    EXPECT_FALSE(r->IsPaletteDisplay());
    EXPECT_EQ(r->palette, nullptr);
    EXPECT_EQ(r->paletteEntryCount, 0u);
    EXPECT_EQ(gPortResources.palette, nullptr);
    EXPECT_EQ(gPortResources.nullPen, r->nullPen);
    EXPECT_EQ(gPortResources.hollowBrush, r->hollowBrush);
    ASSERT_NE(r->scratchBitmap, nullptr);
    EXPECT_EQ(gPortResources.ditherScratch, r->scratchBitmap);
    // The scratch bitmap is a packed DIB, header and pixels in one block, so it is locked to a
    // pointer before its header can be read.
    void* scratch = GlobalLock(r->scratchBitmap);
    EXPECT_EQ(PackedDibWidth(scratch), 8);
    EXPECT_EQ(PackedDibHeight(scratch), 8);
    EXPECT_EQ(PackedDibBitCount(scratch), 24u);
    GlobalUnlock(r->scratchBitmap);
    EXPECT_NE(gNamedColors, nullptr);
    EXPECT_NE(gColorModel, nullptr);

    // Colours are COLORREF values with red in the lowest byte: 0x0000FF is red, 0xFF0000 blue and
    // 0xFFFF00 cyan.
    struct PenCase {
        xPen* pen;
        COLORREF color;
        int style;
    };
    const PenCase pens[] = {
        {r->lightGreyPen, 0xC0C0C0, PS_SOLID}, {r->greyPen, 0x808080, PS_SOLID},
        {r->greyDottedPen, 0x808080, PS_DOT},  {r->cyanDottedPen, 0xFFFF00, PS_DOT},
        {r->redDottedPen, 0x0000FF, PS_DOT},   {r->cyanPen, 0xFFFF00, PS_SOLID},
        {r->redPen, 0x0000FF, PS_SOLID},       {r->bluePen, 0xFF0000, PS_SOLID},
        {r->selectionPen, 0x0000FF, PS_SOLID}, {r->controlPen, 0x0000FF, PS_DOT},
    };
    for (const PenCase& c : pens) {
        ASSERT_NE(c.pen, nullptr);
        EXPECT_EQ(c.pen->color, c.color);
        EXPECT_EQ(c.pen->style, c.style);
        EXPECT_EQ(c.pen->width, 1);
        EXPECT_TRUE(WinTestIsGdiObject(c.pen->handle));
    }
    EXPECT_EQ(r->blackPen->handle, GetStockObject(BLACK_PEN));
    EXPECT_EQ(r->whitePen->handle, GetStockObject(WHITE_PEN));
    EXPECT_EQ(r->nullPen->handle, GetStockObject(NULL_PEN));
    EXPECT_EQ(r->whiteBrush->handle, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(r->blackBrush->handle, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(r->hollowBrush->handle, GetStockObject(NULL_BRUSH));
    EXPECT_EQ(r->lightGreyBrush->handle, GetStockObject(LTGRAY_BRUSH));
    EXPECT_EQ(r->darkGreyBrush->handle, GetStockObject(DKGRAY_BRUSH));
    EXPECT_EQ(r->redBrush->color, 0x0000FFu);
    EXPECT_EQ(r->blueBrush->color, 0xFF0000u);
    EXPECT_EQ(r->selectionBrush->color, 0x0000FFu);
    // Starts out non-zero, but the verdict comes from the return value: GetRgnBox answers
    // NULLREGION for an empty region.
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(r->emptyRegion, &box), NULLREGION);
    EXPECT_EQ(r->limits[0], 9999);
    EXPECT_EQ(r->limits[1], 9999);
    EXPECT_EQ(r->viewBookkeeping, 0);
    EXPECT_TRUE(r->sharedTransform.IsIdentity());
    for (HBITMAP icon : r->icons)
        EXPECT_EQ(icon, nullptr);

    // The stock records paint on off-screen bitmaps in their colours.
    PushBitmapPort(4, 4, 3);
    PushBrush(r->whiteBrush);
    xRectangle(nullptr, 0, 0, 4, 4);
    PushPen(r->blackPen);
    xMoveTo(nullptr, 0, 1, nullptr);
    xLineTo(nullptr, 3, 1);
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (std::vector<std::string>{"....", "####", "....", "...."}));
    PopPen();
    EXPECT_EQ(gCurrentPort.pen, r->nullPen);  // the null pen at depth 0
    PopBrush();
    EXPECT_EQ(gCurrentPort.brush, r->hollowBrush);
    destroyport();

    // The handle is copied out because the pen record goes away with the resources. Afterwards the
    // created pen must be gone while the stock pen, which belongs to the system, must still exist.
    HGDIOBJ red = r->redPen->handle;
    r.reset();
    EXPECT_FALSE(WinTestIsGdiObject(red));
    EXPECT_TRUE(WinTestIsGdiObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
    EXPECT_EQ(gNamedColors, nullptr);
    EXPECT_EQ(gColorModel, nullptr);
    EXPECT_EQ(gPortResources.nullPen, nullptr);
    EXPECT_EQ(gPortResources.ditherScratch, nullptr);
}

// The seam function takes no arguments, so a test chooses its answer by setting this global before
// it constructs the resources.
seam::PlatformPaletteInfo gPlatformPalette;
seam::PlatformPaletteInfo TestPlatformPalette() {
    return gPlatformPalette;
}

TEST_F(DrawingResourcesTest, APaletteDisplayTakesACopyOfThePlatformsPalette) {
    CubePaletteDisplay display;
    std::vector<PALETTEENTRY> entries = display.entries;
    entries.resize(246, PALETTEENTRY{0x11, 0x11, 0x11, 0});  // ten greys after the cube
    // Of the 246 entries offered, 236 are kept: indices 0 to 235 are copied, while the greys
    // appended at 236 to 245 are left out.
    gPlatformPalette = {display.palette, entries.data(), 246};
    RSeamOverride<seam::PlatformPaletteFn> platform(seam::PlatformPalette, TestPlatformPalette);
    {
        auto r = Make();
        EXPECT_TRUE(r->IsPaletteDisplay());
        EXPECT_EQ(r->palette, display.palette);
        ASSERT_EQ(r->paletteEntryCount, 236u);
        EXPECT_NE(r->paletteEntries.get(), entries.data());
        for (int i = 0; i < 236; ++i)
            EXPECT_EQ(r->paletteEntries[i].peGreen, entries[i].peGreen) << i;
        EXPECT_EQ(gPortResources.palette, display.palette);
        EXPECT_EQ(gPortResources.paletteEntries, r->paletteEntries.get());
        entries[26].peGreen = 7;  // the copy is the resources' own
        EXPECT_EQ(r->paletteEntries[26].peGreen, 51);

        // 1-byte bitmaps carry the palette; brushes are dithered through the
        // scratch bitmap.
        PushBitmapPort(2, 2, 0);
        EXPECT_EQ(Bmp().bytesPerPixel, 1);
        // The colour table follows the 40-byte bitmap header, with four bytes per entry and blue
        // first, so entry 235 starts at byte 940 of the table.
        const std::uint8_t* table = static_cast<const std::uint8_t*>(Bmp().pixelMemory.pointer) + 40;
        EXPECT_EQ(table[4 * 235 + 0], 255);  // the cube's white
        destroyport();
        HBRUSH brush = NewDitherBrush(RGB(110, 110, 110), 0, 0);
        // The target has the size of one 8 x 8 brush pattern, so each pixel shows exactly one cell
        // of the dither.
        HBITMAP target = NewScreenBitmap(8, 8);
        HDC dc = PushBitmapDC(target);
        HGDIOBJ old = SelectObject(dc, brush);
        PatBlt(dc, 0, 0, 8, 8, PATCOPY);
        // A brush cannot be deleted properly while a device context holds it, so the old one is
        // selected back first. In the same way destroyport comes before the target bitmap is
        // deleted.
        SelectObject(dc, old);
        const WinTestSurface s = WinTestReadSurface(dc);
        // The rows are stored bottom-up, so pixel (x, y) takes offset row y:
        // 110 - 25 = 85, plus 0 at (0, 0), 44 at (0, 7), 10 at (2, 6).
        EXPECT_EQ(s.At(0, 0), RGB(51, 51, 51));
        EXPECT_EQ(s.At(0, 7), RGB(153, 153, 153));
        EXPECT_EQ(s.At(2, 6), RGB(102, 102, 102));
        destroyport();
        DeleteObject(target);
        DeleteObject(brush);
    }
    // The inner scope has ended, so this checks that destruction withdraws the published palette.
    EXPECT_EQ(gPortResources.palette, nullptr);

    // A palette display whose platform layer has no palette, and a true-colour
    // display whatever the platform layer says.
    gPlatformPalette = {};
    EXPECT_EQ(Make()->palette, nullptr);
    WinTestSetScreenDepth(32);
    gPlatformPalette = {display.palette, entries.data(), 246};
    EXPECT_EQ(Make()->palette, nullptr);
    // Reset because the global would otherwise keep pointing at entries and the display's palette,
    // both locals of this test.
    gPlatformPalette = {};
}

TEST_F(DrawingResourcesTest, TheNamedColoursAreSavedAtExit) {
    {
        auto r = Make();  // no file yet
        ASSERT_NE(gNamedColors, nullptr);
        EXPECT_EQ(gNamedColors->Count(), 0);
        // With red in the lowest byte, 0x00641400 is red 0, green 0x14 = 20 and blue 0x64 = 100,
        // and 0x000080FF is 255, 128, 0. These are the first three numbers of each line in the
        // saved file.
        gNamedColors->Add(1, "Gold", 0x00641400u);
        gNamedColors->Add(1, "Teal", 0x000080FFu);
    }
    EXPECT_EQ(FileText(path_), "(Gold) 0 20 100 0\n\n(Teal) 255 128 0 0\n\n");
    // The first object has written the file while being destroyed, so this construction takes the
    // read branch of TestFileAccess and finds both colours.
    auto again = Make();
    EXPECT_EQ(gNamedColors->Count(), 2);
}

TEST_F(DrawingResourcesTest, HandleBitmapsComeFromTheIconResources) {
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    auto r = Make();
    r->LoadHandleBitmaps();  // no resource reader: none
    for (HBITMAP icon : r->icons)
        EXPECT_EQ(icon, nullptr);

    gIconsAsked.clear();
    RSeamOverride<seam::ReadIconImageFn> reader(seam::ReadIconImage, ReadTestIcon);
    r->LoadHandleBitmaps();
    // The order matters: it is the order of r->icons, and the pixel cases of the resource file
    // test pick their icons by that position.
    EXPECT_EQ(gIconsAsked, (std::vector<std::int16_t>{4500, 4501, 4502, 5000, 5010, 5020, 5030, 4512, 4510}));
    for (HBITMAP icon : r->icons)
        ExpectIcon(icon);
    r->DeleteHandleBitmaps();
    for (HBITMAP icon : r->icons)
        EXPECT_EQ(icon, nullptr);
    // Loaded a second time so that the destructor has icons to delete; after DeleteHandleBitmaps
    // alone it would find only nulls.
    r->LoadHandleBitmaps();
    r.reset();  // deletes the icons with the rest
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
}

TEST_F(DrawingResourcesTest, TheToolPensAndTheSelectionHandleBitmap) {
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    auto r = Make();
    // The pens drawn in exclusive-or must change what they cross.
    for (xPen* pen : {r->handlePen, r->handleLinePen, r->outlinePen, r->marqueePen, r->definitionBoxPen,
                      r->definitionArrowPen}) {
        ASSERT_NE(pen, nullptr);
        EXPECT_NE(pen->color, 0x000000u);
    }
    ASSERT_NE(r->markerPen, nullptr);
    EXPECT_EQ(r->handleBitmap, nullptr);
    // No icon reader is installed here, so the handle bitmap has to be made without the icon
    // resources.
    r->LoadHandleBitmaps();
    ASSERT_NE(r->handleBitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(r->handleBitmap, sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 27);
    EXPECT_EQ(info.bmHeight, 27);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, r->handleBitmap);
    // Every pixel is its cell's; the cells differ (corner, side, centre).
    for (int y = 0; y < 27; y += 2)
        for (int x = 0; x < 27; x += 2)
            EXPECT_EQ(GetPixel(dc, x, y) & 0xFFFFFF, TDrawingResources::HandlePixel((y / 9) * 3 + x / 9, x % 9, y % 9))
                << x << "," << y;
    EXPECT_NE(TDrawingResources::HandlePixel(0, 4, 4), TDrawingResources::HandlePixel(1, 4, 4));
    EXPECT_NE(TDrawingResources::HandlePixel(4, 4, 2), TDrawingResources::HandlePixel(0, 4, 2));
    EXPECT_EQ(TDrawingResources::HandlePixel(3, 0, 0), 0xFFFFFFu);  // the margin
    // The bitmap is taken out of the context before DeleteHandleBitmaps, since GDI does not delete
    // a bitmap that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    r->DeleteHandleBitmaps();
    EXPECT_EQ(r->handleBitmap, nullptr);
    r->LoadHandleBitmaps();
    r.reset();
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
}

TEST_F(DrawingResourcesTest, LayerHighlightsSwapTheSelectionRecords) {
    auto r = Make();
    // Counted after construction, so the last check shows that a highlight followed by a restore
    // neither leaks nor loses a pen or brush.
    const long live = WinTestGetGdiCounts().LiveObjects();
    r->UseHighlightColor(0x00FF00);
    EXPECT_EQ(r->selectionPen->color, 0x00FF00u);
    EXPECT_EQ(r->controlPen->color, 0x00FF00u);
    // The control pen has to stay dotted: only its colour follows the highlight.
    EXPECT_EQ(r->controlPen->style, PS_DOT);
    EXPECT_EQ(r->selectionBrush->color, 0x00FF00u);
    r->RestoreSelectionColors();
    EXPECT_EQ(r->selectionPen->color, 0x0000FFu);
    EXPECT_EQ(r->controlPen->style, PS_DOT);
    EXPECT_EQ(r->selectionBrush->color, 0x0000FFu);
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), live);
}

// ---- The icons of the resource data file ------------------------------------------

TEST_F(DrawingResourcesTest, TheInstalledReaderMakesTheIconsOfTheResourceFile) {
    // InstallResourceIconReader sets the seam variable directly, so this override is there to put
    // the former value back when the test ends. Tests that expect no reader depend on that.
    RSeamOverride<seam::ReadIconImageFn> restore(seam::ReadIconImage, seam::DefaultReadIconImage);
    InstallResourceIconReader();
    EXPECT_EQ(seam::ReadIconImage, &ReadResourceIconImage);
    RResourceFile* file = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    ASSERT_NE(file, nullptr);
    // ReadResourceIconImage is given only an id and looks it up in this global, so it must be set
    // before LoadHandleBitmaps.
    gCurrentResourceFile = file;
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    {
        auto r = Make();
        r->LoadHandleBitmaps();
        for (HBITMAP icon : r->icons) {
            ASSERT_NE(icon, nullptr);
            const WinTestSurface s = WinTestReadSurface(icon);
            EXPECT_EQ(s.width, 32);
            EXPECT_EQ(s.height, 32);
        }
        const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), red = RGB(255, 0, 0),
                       blue = RGB(0, 0, 255), lightGrey = RGB(204, 204, 204);
        struct PixelCase {
            int icon;  // in field order: 4500, 4501, 4502, 5000, 5010, 5020, 5030, 4512, 4510
            int x, y;
            COLORREF color;
        };
        // Several cases sit on both sides of an edge, so a shift by one pixel fails: in icon 6, x
        // = 18 is black and x = 19 white on row 16.
        const PixelCase cases[] = {
            {0, 0, 0, white},   {0, 16, 16, black},  {0, 12, 12, black},      // filled square
            {1, 12, 12, black}, {1, 16, 16, white},                           // hollow square
            {2, 16, 16, blue},  {2, 16, 12, blue},   {2, 12, 12, white},      // disc
            {3, 16, 11, red},   {3, 21, 16, red},    {3, 15, 15, white},      // upright cross
            {4, 11, 11, red},   {4, 21, 11, red},    {4, 16, 12, white},      // diagonal cross
            {5, 16, 16, lightGrey}, {5, 11, 16, black}, {5, 10, 16, white},   // diamond
            {6, 13, 16, black}, {6, 18, 16, black},  {6, 19, 16, white},      // arrow
            {7, 17, 2, black},  {7, 17, 4, black},   {7, 16, 3, white},       // turned "-" at (14, 0)
            {8, 5, 1, black},   {8, 6, 1, black},    {8, 7, 1, white},        // upright "1" at (5, 0)
            {8, 6, 20, black},  {8, 5, 20, white},   {8, 31, 31, white},      // upright "." at (5, 14)
        };
        for (const PixelCase& c : cases)
            EXPECT_EQ(WinTestReadSurface(r->icons[c.icon]).At(c.x, c.y), c.color)
                << "icon " << TDrawingResources::kIconResourceIds[c.icon] << " at " << c.x << ", " << c.y;
    }
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), before.LiveDCs());
    // Closing the current file also clears gCurrentResourceFile, as the next line checks.
    CloseResourceFile(file);
    EXPECT_EQ(gCurrentResourceFile, nullptr);
}

// A colour table resource: the header, then (value, red, green, blue) entries.
std::vector<std::uint8_t> ColorTable(std::uint16_t storedCountMinusOne,
                                     const std::vector<std::array<std::uint16_t, 4>>& entries) {
    // The header is eight bytes, the last two holding the count minus one with the high byte
    // first: 299 is stored as 0x01 0x2B and stands for 300 entries. The count is not compared with
    // entries, so a test can store a wrong one.
    std::vector<std::uint8_t> data = {0, 0, 0, 0, 0, 0, std::uint8_t(storedCountMinusOne >> 8),
                                      std::uint8_t(storedCountMinusOne)};
    for (const auto& entry : entries)
        for (std::uint16_t v : entry) {
            data.push_back(std::uint8_t(v >> 8));
            data.push_back(std::uint8_t(v));
        }
    return data;
}

TEST_F(DrawingResourcesTest, TheReaderTrustsNeitherSizesNorCounts) {
    // One byte per pixel in rows of 32, so 1024 bytes are a complete icon and the 1023 of
    // shortIcon fall one short.
    std::vector<std::uint8_t> icon(1024, 3);
    icon[1] = 7;    // (1, 0): the table gives it no entry
    icon[32] = 1;   // (0, 1): its entry is stored twice, the later one counts
    std::vector<std::uint8_t> shortIcon(1023, 3);
    const std::uint32_t icl8 = FourCharCode("icl8"), clut = FourCharCode("clut");
    struct MapCase {
        std::vector<rescomp::RResourceEntry> resources;
        bool read;
    };
    // The stored count says 300 entries; four are there, one of them outside 0-255.
    const auto table = ColorTable(299, {{3, 0xFF00, 0x8000, 0x0100}, {1, 0, 0, 0}, {1, 0x1200, 0x3400, 0x5600},
                                        {256, 0xFFFF, 0xFFFF, 0xFFFF}});
    // Only the first case is readable. Each of the others spoils one thing, so a failure points to
    // a single missing check.
    const MapCase cases[] = {
        {{{icl8, 1, false, "", icon}, {clut, 8, false, "", table}}, true},
        {{{icl8, 1, false, "", icon}}, false},                                        // no colour table
        {{{icl8, 1, false, "", shortIcon}, {clut, 8, false, "", table}}, false},      // short icon
        {{{icl8, 1, false, "", icon}, {clut, 8, false, "", {0, 0, 0, 0, 0}}}, false}, // short table
        {{{icl8, 2, false, "", icon}, {clut, 8, false, "", table}}, false},           // no icon 1
    };
    const std::string path = dir_ + "/icons.DTA";
    for (const MapCase& c : cases) {
        const std::vector<std::uint8_t> map = rescomp::WriteResourceMap(c.resources);
        // The temporary stream is closed at the end of this statement, so the whole map is on disk
        // before the file is opened. Each round overwrites the same path, which works because the
        // previous round closed its file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(map.data()),
                                                    std::streamsize(map.size()));
        RResourceFile* file = OpenResourceFile(path.c_str());
        ASSERT_NE(file, nullptr);
        gCurrentResourceFile = file;
        // Counts the calls of body: exactly one for a readable icon and none for a refused one, so
        // body never sees an incomplete image.
        int runs = 0;
        const bool read = ReadResourceIconImage(1, [&](RPixelImage& image) {
            ++runs;
            const RImagePixels pixels = image.LockPixels();
            ASSERT_NE(pixels.address, nullptr);
            EXPECT_EQ(pixels.rowBytes, 32);
            EXPECT_EQ(pixels.address[0], 3);
            image.UnlockPixels();
            const RPixelImage::IndexedColor three = image.IndexColor(3);
            EXPECT_EQ(three.red, 0xFF00);
            EXPECT_EQ(three.green, 0x8000);
            EXPECT_EQ(three.blue, 0x0100);
            // An index without an entry reads as zero instead of raising an error.
            EXPECT_EQ(image.IndexColor(7).red, 0);
            // Value 1 is stored first as black and then as (0x1200, 0x3400, 0x5600), so 0x5600
            // shows that the later entry replaced the earlier.
            EXPECT_EQ(image.IndexColor(1).blue, 0x5600);
            // Cut down to one byte, 256 would become 0 and give index 0 the green 0xFFFF.
            EXPECT_EQ(image.IndexColor(0).green, 0);  // not the entry of value 256
        });
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(runs, c.read ? 1 : 0);
        CloseResourceFile(file);
    }
    // The last round's CloseResourceFile has left no current file, so the read must report false
    // without calling body.
    EXPECT_FALSE(ReadResourceIconImage(1, [](RPixelImage&) { ADD_FAILURE(); }));  // no current file
}

}  // namespace
