/*
 * Drives print jobs through printer device contexts and checks what lands on disk: PNG pages read
 * back with libpng, or the raw bytes sent through the PostScript driver. The fixture points
 * KESTRIN_PRINT_FOLDER at a per-process folder before a test and afterwards clears the folder, the
 * added printers and the profile strings. A job runs StartDocA, StartPage, drawing, EndPage and
 * EndDoc, with AbortDoc as the other way out. Other tests cover a context that draws into a
 * caller's DIB, paper measurements, driver modules and the built-in printer entries.
 */
#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

namespace fs = std::filesystem;

// Pixels are packed in three bytes, top row first and without row padding; At does not check its
// coordinates.
struct PrintedPage {
    int width = 0;
    int height = 0;
    png_uint_32 perMetreX = 0;
    png_uint_32 perMetreY = 0;
    std::vector<png_byte> rgb;
    COLORREF At(int x, int y) const {
        const png_byte* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return RGB(p[0], p[1], p[2]);
    }
};

// Reads a page through libpng's full interface, for its pHYs chunk too.
bool ReadPrintedPage(const fs::path& path, PrintedPage& page) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    // libpng reports errors by jumping back here with a nonzero value, which skips the block and
    // reaches the cleanup below. ok is written after the last libpng call in the block, so it is
    // still false after a jump.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        if (png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) {
            page.width = static_cast<int>(png_get_image_width(png, info));
            page.height = static_cast<int>(png_get_image_height(png, info));
            // Stays 0 when the image has no pHYs chunk, so a page without a resolution in pixels
            // per metre is rejected at the end.
            int unit = 0;
            png_get_pHYs(png, info, &page.perMetreX, &page.perMetreY, &unit);
            page.rgb.resize(static_cast<std::size_t>(page.width) * page.height * 3);
            for (int y = 0; y < page.height; ++y)
                png_read_row(png, page.rgb.data() + static_cast<std::size_t>(y) * page.width * 3, nullptr);
            ok = unit == PNG_RESOLUTION_METER;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

class GdiPrinterTest : public ::testing::Test {
protected:
    // Tests expect their first job to be job-001, so leftovers of an earlier run have to go first.
    // The process id keeps test programs running side by side apart.
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("gdi_prints_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        setenv("KESTRIN_PRINT_FOLDER", folder_.c_str(), 1);
        WinTestResetPassthroughCounts();
    }
    void TearDown() override {
        unsetenv("KESTRIN_PRINT_FOLDER");
        fs::remove_all(folder_);
        WinTestResetPrinters();
        WinTestClearProfileStrings();
    }
    static DOCINFOA Doc() {
        DOCINFOA info;
        info.cbSize = sizeof info;
        info.lpszDocName = "Print File";
        return info;
    }
    fs::path folder_;
};

TEST_F(GdiPrinterTest, TheDibContextDrawsIntoTheCallersPixels) {
    // A 4 x 2 8-bit DIB: entry 0 white, 1 black, 2 red; rows padded to 4 bytes.
    std::vector<BYTE> block(40 + 256 * 4 + 8, 0);
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = 4;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 8;
    std::memcpy(block.data(), &header, sizeof header);
    BYTE* table = block.data() + 40;
    // Table entries run blue, green, red, reserved: three 255 bytes make entry 0 white, byte 8 + 2
    // is the red of entry 2, and the zero fill leaves entry 1 black.
    std::memset(table, 255, 3);
    table[8 + 2] = 255;
    BYTE* pixels = table + 256 * 4;
    pixels[4] = 1;  // the top row's first pixel (rows run bottom-up)
    HDC dc = CreateDCA("DIB", nullptr, nullptr, reinterpret_cast<const DEVMODEA*>(block.data()));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 255, 255));
    // Pixel (3, 1) is in the bottom row, stored first, so red lands in pixels[3] as index 2. The
    // caller's own write to pixels[5] comes before the flush and must survive it.
    SetPixel(dc, 3, 1, RGB(255, 0, 0));
    pixels[5] = 1;  // the caller writes too
    ASSERT_TRUE(GdiFlush());
    EXPECT_EQ(pixels[3], 2);
    EXPECT_EQ(pixels[5], 1);
    // (2, 0) is byte 4 + 2 of the pixels; no flush follows, so DeleteDC has to write it out.
    SetPixel(dc, 2, 0, RGB(0, 0, 0));
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_EQ(pixels[6], 1) << "what was drawn reaches the pixels when the context goes";
    header.biCompression = 1;
    std::memcpy(block.data(), &header, sizeof header);
    EXPECT_EQ(CreateDCA("DIB", nullptr, nullptr, reinterpret_cast<const DEVMODEA*>(block.data())), nullptr);
    EXPECT_EQ(CreateDCA("DIB", nullptr, nullptr, nullptr), nullptr);
}

TEST_F(GdiPrinterTest, PrinterContextsMeasureTheirPaper) {
    HDC letter = CreateDCA("KPRINT", nullptr, nullptr, nullptr);
    ASSERT_NE(letter, nullptr);
    // Letter at 300 dots per inch is 2550 x 3300. A margin of 75 on each side leaves 2400 x 3150,
    // and 3150 / 300 * 25.4 = 266.7 rounds to 267 mm.
    const std::pair<int, int> letterCaps[] = {
        {TECHNOLOGY, DT_RASPRINTER}, {HORZRES, 2400},      {VERTRES, 3150},         {HORZSIZE, 203},
        {VERTSIZE, 267},             {LOGPIXELSX, 300},    {LOGPIXELSY, 300},       {PHYSICALWIDTH, 2550},
        {PHYSICALHEIGHT, 3300},      {PHYSICALOFFSETX, 75}, {PHYSICALOFFSETY, 75}, {BITSPIXEL, 24}};
    for (auto [index, value] : letterCaps) EXPECT_EQ(GetDeviceCaps(letter, index), value) << index;
    DeleteDC(letter);

    DEVMODEA mode;
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    mode.dmPaperSize = DMPAPER_A4;
    mode.dmOrientation = DMORIENT_LANDSCAPE;
    HDC a4 = CreateDCA("winspool", "Kestrin PostScript Printer", nullptr, &mode);
    ASSERT_NE(a4, nullptr);
    // A4 landscape puts 297 mm across: 297 / 25.4 * 300 = 3507.9, rounded to 3508; 210 mm gives
    // 2480.
    EXPECT_EQ(GetDeviceCaps(a4, PHYSICALWIDTH), 3508);
    EXPECT_EQ(GetDeviceCaps(a4, PHYSICALHEIGHT), 2480);
    DeleteDC(a4);

    // Fields past dmSize count as absent: Letter.
    mode.dmSize = 40;
    HDC shortMode = CreateDCA("KPRINT", nullptr, nullptr, &mode);
    EXPECT_EQ(GetDeviceCaps(shortMode, PHYSICALWIDTH), 2550);
    DeleteDC(shortMode);

    EXPECT_EQ(CreateDCA("winspool", "No Such Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateDCA("NOPRINT", nullptr, nullptr, nullptr), nullptr);

    WinTestAddPrinter("Fine Printer", "KFINE", 600, kWinTestPrinterZeroSize);
    HDC fine = CreateDCA("winspool", "Fine Printer", nullptr, nullptr);
    ASSERT_NE(fine, nullptr);
    // Letter's 8 printable inches at 600 dots per inch; the flag zeroes the size in millimetres
    // and leaves the pixel size alone.
    EXPECT_EQ(GetDeviceCaps(fine, HORZRES), 4800);
    EXPECT_EQ(GetDeviceCaps(fine, HORZSIZE), 0);
    DeleteDC(fine);
}

TEST_F(GdiPrinterTest, AJobWritesEachPageAsAPngInItsOwnFolder) {
    HDC dc = CreateDCA("KPRINT", nullptr, nullptr, nullptr);
    const DOCINFOA info = Doc();
    ASSERT_GT(StartDocA(dc, &info), 0);
    EXPECT_EQ(StartDocA(dc, &info), SP_ERROR) << "one job at a time";
    ASSERT_GT(StartPage(dc), 0);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // Covers x 300 to 309 and y 600 to 619. The checks below probe its last pixel and the first
    // ones beyond it, in coordinates that start at the printable area, whose size the image has.
    PatBlt(dc, 300, 600, 10, 20, PATCOPY);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0) << "an open page is written by EndDoc";

    PrintedPage page;
    ASSERT_TRUE(ReadPrintedPage(folder_ / "job-001" / "page-001.png", page));
    EXPECT_EQ(page.width, 2400);
    EXPECT_EQ(page.height, 3150);
    // 300 / 0.0254 = 11811.02 pixels per metre.
    EXPECT_EQ(page.perMetreX, 11811u);
    EXPECT_EQ(page.perMetreY, 11811u);
    EXPECT_EQ(page.At(300, 600), RGB(0, 0, 0));
    EXPECT_EQ(page.At(309, 619), RGB(0, 0, 0));
    EXPECT_EQ(page.At(310, 600), RGB(255, 255, 255));
    EXPECT_EQ(page.At(300, 620), RGB(255, 255, 255));
    EXPECT_TRUE(fs::exists(folder_ / "job-001" / "page-002.png"));

    ASSERT_GT(StartDocA(dc, &info), 0);
    EXPECT_TRUE(fs::is_directory(folder_ / "job-002"));
    ASSERT_GT(AbortDoc(dc), 0);
    EXPECT_FALSE(fs::exists(folder_ / "job-002"));
    EXPECT_EQ(StartPage(dc), SP_ERROR) << "no job";

    DOCINFOA wrong = info;
    wrong.cbSize = 24;
    EXPECT_EQ(StartDocA(dc, &wrong), SP_ERROR);
    // The aborted job's number is free again, so the job started with this size becomes job-002,
    // the folder removed before EndPage.
    wrong.cbSize = 20;
    ASSERT_GT(StartDocA(dc, &wrong), 0) << "32-bit Windows' size";
    ASSERT_GT(StartPage(dc), 0);
    // A page that cannot be written is an error, not a printed page.
    fs::remove_all(folder_ / "job-002");
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_GT(AbortDoc(dc), 0);
    DeleteDC(dc);
}

TEST_F(GdiPrinterTest, AFolderThatCannotBeMadeFailsTheJob) {
    // A path below a regular file cannot be created, whatever the permissions. The file sits
    // beside folder_, not in it, so the test removes it itself.
    std::ofstream(folder_.string() + ".file") << "x";
    const std::string inside = folder_.string() + ".file/prints";
    setenv("KESTRIN_PRINT_FOLDER", inside.c_str(), 1);
    HDC dc = CreateDCA("KPRINT", nullptr, nullptr, nullptr);
    const DOCINFOA info = Doc();
    EXPECT_EQ(StartDocA(dc, &info), SP_ERROR);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    DeleteDC(dc);
    fs::remove(folder_.string() + ".file");
}

TEST_F(GdiPrinterTest, ThePostScriptDriverPassesBytesThroughExactly) {
    HDC png = CreateDCA("KPRINT", nullptr, nullptr, nullptr);
    HDC ps = CreateDCA("KPRINTPS", nullptr, nullptr, nullptr);
    for (int escape : {PASSTHROUGH, EPSPRINTING, QUERYESCSUPPORT}) {
        const auto asked = reinterpret_cast<LPCSTR>(&escape);
        EXPECT_EQ(Escape(ps, QUERYESCSUPPORT, sizeof escape, asked, nullptr), 1) << escape;
        EXPECT_EQ(Escape(png, QUERYESCSUPPORT, sizeof escape, asked, nullptr), escape == QUERYESCSUPPORT) << escape;
    }
    const DOCINFOA info = Doc();
    ASSERT_GT(StartDocA(ps, &info), 0);
    // The second part holds a zero byte, so its length is given explicitly; a driver that treated
    // the data as text would cut or change it.
    const std::string parts[] = {"%!PS\n", std::string("\0\x01\xff", 3)};
    for (const std::string& part : parts) {
        // PASSTHROUGH input starts with a 16-bit byte count: the first part goes in as 7 bytes, 5
        // and 0 in front, and the answer is 5.
        std::string buffer(2, '\0');
        const WORD count = static_cast<WORD>(part.size());
        std::memcpy(buffer.data(), &count, 2);
        buffer += part;
        EXPECT_EQ(Escape(ps, PASSTHROUGH, static_cast<int>(buffer.size()), buffer.data(), nullptr), count);
    }
    // A count past the bytes given is refused before anything is written.
    const char lying[] = {100, 0, 'x'};
    EXPECT_EQ(Escape(ps, PASSTHROUGH, sizeof lying, lying, nullptr), SP_ERROR);
    ASSERT_GT(EndDoc(ps), 0);
    std::ifstream in(folder_ / "job-001" / "job.ps", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, parts[0] + parts[1]);
    EXPECT_EQ(WinTestPassthroughCounts(), (std::vector<int>{5, 3}));
    DeleteDC(png);
    DeleteDC(ps);
}

TEST_F(GdiPrinterTest, DriverModulesExportExtDeviceMode) {
    char folder[MAX_PATH];
    EXPECT_EQ(GetSystemDirectoryA(folder, sizeof folder), 17u);
    EXPECT_STREQ(folder, "C:\\WINDOWS\\SYSTEM");
    // The path has 17 characters. With a buffer that is too small the answer is the size needed,
    // terminator included: 18.
    EXPECT_EQ(GetSystemDirectoryA(folder, 5), 18u);

    HMODULE driver = GetModuleHandleA("c:\\windows\\system\\kprint.drv");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(GetModuleHandleA("C:\\WINDOWS\\SYSTEM\\KPRINT.DRV"), driver);
    auto proc = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(driver, "ExtDeviceMode"));
    ASSERT_NE(proc, nullptr);
    char device[] = "Kestrin PNG Printer";
    // Mode 0 with no output buffer asks for the size of the DEVMODEA; DM_OUT_BUFFER then fills
    // one.
    EXPECT_EQ(proc(nullptr, driver, nullptr, device, nullptr, nullptr, nullptr, 0), 148);
    DEVMODEA mode;
    EXPECT_EQ(proc(nullptr, driver, &mode, device, nullptr, nullptr, nullptr, DM_OUT_BUFFER), IDOK);
    EXPECT_STREQ(reinterpret_cast<const char*>(mode.dmDeviceName), device);
    EXPECT_EQ(mode.dmSize, 148);
    EXPECT_EQ(mode.dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(GetProcAddress(driver, "DeviceMode"), nullptr);

    WinTestAddPrinter("Plain Printer", "KPLAIN", 300, kWinTestPrinterNoExtDeviceMode);
    HMODULE plain = GetModuleHandleA("C:\\WINDOWS\\SYSTEM\\KPLAIN.DRV");
    // The module exists but lacks the entry point, unlike a driver that is not installed, which
    // has no module at all.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(GetProcAddress(plain, "ExtDeviceMode"), nullptr);
    EXPECT_EQ(GetModuleHandleA("C:\\WINDOWS\\SYSTEM\\NONE.DRV"), nullptr);
}

TEST_F(GdiPrinterTest, WinIniStartsWithTheBuiltInPrinters) {
    char text[64];
    GetProfileStringA("windows", "device", "", text, sizeof text);
    EXPECT_STREQ(text, "Kestrin PNG Printer,KPRINT,FILE:");
    // An entry under devices holds driver and port; the device entry above carries the printer's
    // name in front.
    GetProfileStringA("devices", "Kestrin PostScript Printer", "", text, sizeof text);
    EXPECT_STREQ(text, "KPRINTPS,FILE:");
}

}  // namespace
