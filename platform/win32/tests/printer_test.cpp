// The Win32 printer on the stand-in's printers: construction, the dialog
// record and its result, paper, printable area and resolution, the job with
// its PNG page and PostScript, and the rasterise extension.
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/seams.h"
#include "framework/documents/print_behavior.h"
#include "framework/handlers/command_handler.h"
#include "framework/seams.h"
#include "framework/platform/port.h"
#include "platform/win32/keys.h"
#include "platform/win32/print_hook.h"
#include "platform/win32/printer.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace win32_test {
namespace {

namespace fs = std::filesystem;

// Wraps a callable as a scripted step. The callable receives the dialog's window while the dialog
// is still running, so a test can look at state that is gone once PrintDialog returns.
WinTestDialogStep PrinterTestAction(std::function<void(HWND)> action) {
    WinTestDialogStep step;
    step.kind = WinTestDialogStep::kAction;
    step.action = std::move(action);
    return step;
}

// RFixed holds 16.16 fixed point, so a stored value of 612 << 16 comes out as 612.0 points.
double PrinterTestPoints(RFixed value) { return value.value / 65536.0; }

// A moveable block holding `bytes`.
HGLOBAL PrinterTestBlock(const void* bytes, std::size_t size) {
    // GHND gives a zeroed, moveable block, whose handle is not an address. The bytes can be
    // reached only between GlobalLock and GlobalUnlock. The block is not freed here; whoever
    // receives the handle takes that on.
    HGLOBAL block = GlobalAlloc(GHND, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// Builds a DEVNAMES block: the header, then driver, device and port as nul-terminated strings.
// Offsets count from the start of the block. With the 8-byte header, "KPRINT" lies at 8, "Kestrin
// PNG Printer" at 8 + 6 + 1 = 15 and "FILE:" at 15 + 19 + 1 = 35.
HGLOBAL PrinterTestNames(const std::string& driver, const std::string& device) {
    std::vector<BYTE> bytes(sizeof(DEVNAMES));
    DEVNAMES header;
    header.wDriverOffset = sizeof(DEVNAMES);
    header.wDeviceOffset = static_cast<WORD>(sizeof(DEVNAMES) + driver.size() + 1);
    header.wOutputOffset = static_cast<WORD>(header.wDeviceOffset + device.size() + 1);
    std::memcpy(bytes.data(), &header, sizeof header);
    // The strings must go in the order the offsets were worked out in, and the + 1 copies each
    // terminating nul that those offsets allow for.
    for (const std::string& text : {driver, device, std::string("FILE:")}) bytes.insert(bytes.end(), text.c_str(), text.c_str() + text.size() + 1);
    return PrinterTestBlock(bytes.data(), bytes.size());
}

class WinPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("win32_prints_" + std::to_string(getpid()));
        // The tests name their jobs from job-001, so output left by an earlier run has to go
        // first. Removing a folder that does not exist is no error, and SetUp does not create it
        // either.
        fs::remove_all(folder_);
        setenv("KESTRIN_PRINT_FOLDER", folder_.c_str(), 1);
        WinTestClearPrintDialogs();
        WinTestResetPassthroughCounts();
    }
    void TearDown() override {
        WinTestClearPrintDialogs();
        WinTestResetPrinters();
        WinTestClearProfileStrings();
        unsetenv("KESTRIN_PRINT_FOLDER");
        fs::remove_all(folder_);
    }
    // A confirmed dialog's result of a device mode and the names of a printer.
    static void TakeMode(RWinPrinter& printer, const DEVMODEA& mode, const char* driver = "KPRINT",
                         const char* device = "Kestrin PNG Printer") {
        // Starting from the printer's own record keeps the fields a dialog would leave alone; only
        // the three handles are replaced. Mode, names and context all describe the same printer,
        // as they would after a real dialog.
        PRINTDLGA record = printer.Record();
        record.hDevMode = PrinterTestBlock(&mode, sizeof mode);
        record.hDevNames = PrinterTestNames(driver, device);
        record.hDC = CreateDCA(driver, device, nullptr, &mode);
        printer.TakeDialogResult(record);
    }
    fs::path folder_;
};

// Checks how the constructor reads the "device" entry of the "windows" section, which has the form
// device,driver,port. An entry that is missing, incomplete or names an unknown driver leaves the
// printer without a context and with a dpi of 0.
TEST_F(WinPrinterTest, ConstructionFindsTheDefaultPrinter) {
    WinTestAddPrinter("Fine Printer", "KFINE", 600, 0);
    WinTestAddPrinter("Sizeless Printer", "KNOSIZE", 300, kWinTestPrinterZeroSize);
    struct Case {
        const char* name;
        const char* device;  // nil: no entry
        bool hasPrinter;
        int dpi;
    };
    // The 601 comes from 4,800 / (203 / 25.4) = 600.59, rounded. The last row has no size to
    // divide by, so the dpi stays at 600 instead of becoming 0 or the printer's 300.
    const Case cases[] = {
        {"the built-in default", "Kestrin PNG Printer,KPRINT,FILE:", true, 300},
        // 4,800 pixels over 203 whole millimetres.
        {"a 600-dpi default", "Fine Printer,KFINE,FILE:", true, 601},
        {"no device entry", nullptr, false, 0},
        {"an unknown driver", "Other,KOTHER,FILE:", false, 0},
        {"no commas", "Kestrin PNG Printer", false, 0},
        {"an empty driver", "Kestrin PNG Printer,,FILE:", false, 0},
        {"a printer without a size never stores 0", "Sizeless Printer,KNOSIZE,FILE:", true, 600},
    };
    for (const Case& c : cases) {
        // The entry must be set before the printer is constructed, because these checks follow
        // straight after construction.
        WinTestSetProfileString("windows", "device", c.device);
        RWinPrinter printer;
        EXPECT_EQ(printer.HasPrinter(), c.hasPrinter) << c.name;
        EXPECT_EQ(printer.RasterDpi(), c.dpi) << c.name;
        // Size, flags and the pointer back to the printer are expected in each case, including
        // those with no printer, so a dialog can still be opened from the record.
        EXPECT_EQ(printer.Record().lStructSize, 66u);
        EXPECT_EQ(printer.Record().Flags, 0x40112u);
        EXPECT_EQ(printer.Record().lCustData, reinterpret_cast<LPARAM>(&printer));
    }
}

TEST_F(WinPrinterTest, FillPrintDlgMakesTheDeviceModeThroughTheDriver) {
    RWinPrinter printer;
    // The wish is set before any device mode exists, so it can reach the record only if
    // FillPrintDlg carries it into the mode it makes.
    printer.SetLandscape(true);
    PRINTDLGA record;
    printer.FillPrintDlg(record);
    ASSERT_NE(record.hDevMode, nullptr);
    EXPECT_EQ(GlobalSize(record.hDevMode), sizeof(DEVMODEA));
    const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(record.hDevMode));
    EXPECT_STREQ(reinterpret_cast<const char*>(mode->dmDeviceName), "Kestrin PNG Printer");
    EXPECT_EQ(mode->dmSpecVersion, 48);
    EXPECT_EQ(mode->dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(mode->dmDriverExtra, 0);
    // Compared for equality, not as a bit test: a further flag would make the dialog take a field
    // nobody chose as a setting.
    EXPECT_EQ(mode->dmFields, DM_ORIENTATION) << "the landscape wish only";
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(record.hDevMode);

    // This driver cannot supply a device mode. The record is reused and still holds the first
    // printer's handle, so the null below shows that FillPrintDlg overwrites it.
    WinTestAddPrinter("Plain Printer", "KPLAIN", 300, kWinTestPrinterNoExtDeviceMode);
    WinTestSetProfileString("windows", "device", "Plain Printer,KPLAIN,FILE:");
    RWinPrinter plain;
    plain.FillPrintDlg(record);
    EXPECT_EQ(record.hDevMode, nullptr);
}

// Runs four dialogs on one printer: an unscripted one, a page setup, a print dialog confirmed
// without changes and a cancelled one. Confirmed choices must last, and cancelled ones must leave
// no trace.
TEST_F(WinPrinterTest, TheDialogsResultCarriesFromOneDialogToTheNext) {
    RWinPrinter printer;
    EXPECT_FALSE(printer.PrintDialog()) << "no script: cancelled";
    const std::uint8_t before = ModalStateByte();
    std::uint8_t during = 0;
    // Steps run in the order listed. The flag is read by a step because it can be seen set only
    // before the closing click on OK.
    WinTestScriptPrintDialog({WinTestDialogClick(kPrintDialogLandscape), WinTestPrintDialogChoosePaper(DMPAPER_A4),
                              PrinterTestAction([&](HWND) { during = ModalStateByte(); }), WinTestDialogClick(IDOK)});
    ASSERT_TRUE(printer.PageSetupDialog());
    EXPECT_EQ(during, 1) << "the in-dialog flag is set while the dialog runs";
    EXPECT_EQ(ModalStateByte(), before) << "the in-dialog flag is put back";
    EXPECT_TRUE(printer.IsLandscape());
    // The log counts the cancelled first dialog too, so the page setup is entry 1 and the next
    // print dialog entry 2.
    ASSERT_EQ(WinTestPrintDialogs().size(), 2u);
    EXPECT_TRUE(WinTestPrintDialogs()[1].flags & PD_PRINTSETUP);

    // Nothing but OK is clicked here, so A4 landscape can come only from the page setup's result.
    // The long side is 297 / 25.4 * 72 = 841.89 points.
    WinTestScriptPrintDialog({WinTestDialogClick(IDOK)});
    ASSERT_TRUE(printer.PrintDialog());
    EXPECT_TRUE(WinTestPrintDialogs()[2].flags & PD_ENABLEPRINTHOOK);
    RFixedPoint paper;
    printer.PaperSize(paper);
    EXPECT_NEAR(PrinterTestPoints(paper.x), 841.89, 0.01) << "A4 landscape kept";

    // A copy of the record from before the cancelled dialog. The same handles afterwards show that
    // Portrait was dropped along with the cancelled result.
    const PRINTDLGA kept = printer.Record();
    WinTestScriptPrintDialog({WinTestDialogClick(kPrintDialogPortrait), WinTestDialogClick(IDCANCEL)});
    EXPECT_FALSE(printer.PrintDialog());
    EXPECT_EQ(printer.Record().hDevMode, kept.hDevMode);
    EXPECT_EQ(printer.Record().hDC, kept.hDC);
    EXPECT_TRUE(printer.IsLandscape());

    // An orientation of 3 is refused after the handles are the printer's
    // (LeakSanitizer sees any block left behind).
    DEVMODEA odd;
    odd.dmSize = sizeof odd;
    odd.dmFields = DM_ORIENTATION;
    odd.dmOrientation = 3;
    // RTryCatch turns the failure raised inside TakeDialogResult into its code, so the refusal can
    // be checked as a value.
    EXPECT_EQ(RTryCatch([&] { TakeMode(printer, odd); }), -1);
}

// Feeds device modes through TakeDialogResult and reads the paper back in points. A field counts
// only when its flag is set, which is why each row names its flags beside its values.
TEST_F(WinPrinterTest, PaperSizesFollowTheDeviceMode) {
    struct Case {
        const char* name;
        DWORD fields;
        short paper, width, length, orientation, scale;
        double x, y;
    };
    // A4 is 210 x 297 mm, or about 595.27 x 841.89 points, and landscape swaps the two. A scale of
    // 50 divides by one half, so 612 becomes 1224. Custom sizes are tenths of a millimetre: 2100
    // is 210 mm.
    const Case cases[] = {
        {"A4 landscape", DM_PAPERSIZE | DM_ORIENTATION, 9, 0, 0, 2, 0, 841.89, 595.27},
        {"Legal", DM_PAPERSIZE, 5, 0, 0, 0, 0, 612, 1008},
        {"a scale of 50 doubles", DM_PAPERSIZE | DM_SCALE, 1, 0, 0, 0, 50, 1224, 1584},
        {"width and length in tenths", DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 2100, 2970, 0, 0, 595.27, 841.89},
        {"an unlisted code keeps Letter", DM_PAPERSIZE, 99, 0, 0, 0, 0, 612, 792},
        {"a scale of 0 changes nothing", DM_PAPERSIZE | DM_SCALE, 1, 0, 0, 0, 0, 612, 792},
    };
    for (const Case& c : cases) {
        RWinPrinter printer;
        DEVMODEA mode;
        mode.dmSize = sizeof mode;
        mode.dmFields = c.fields;
        mode.dmPaperSize = c.paper;
        mode.dmPaperWidth = c.width;
        mode.dmPaperLength = c.length;
        // Rows that give no orientation get 1, portrait. Any other value could be refused by
        // TakeDialogResult, as an orientation of 3 is.
        mode.dmOrientation = c.orientation ? c.orientation : 1;
        mode.dmScale = c.scale;
        TakeMode(printer, mode);
        RFixedPoint size;
        printer.PaperSize(size);
        EXPECT_NEAR(PrinterTestPoints(size.x), c.x, 0.01) << c.name;
        EXPECT_NEAR(PrinterTestPoints(size.y), c.y, 0.01) << c.name;
    }
    // Without a device mode there is nothing to turn, so the landscape wish alone leaves Letter
    // upright at 612 x 792.
    RWinPrinter bare;
    bare.SetLandscape(true);
    RFixedPoint size;
    bare.PaperSize(size);
    EXPECT_EQ(size, RFixedPoint(RFixed(612 << 16), RFixed(792 << 16))) << "no handles, even in landscape";
}

// Two limits guard the reading of a device mode: the size it states in dmSize and the real size of
// its block. A field beyond either must not be read, and name offsets must stay inside their block
// as well.
TEST_F(WinPrinterTest, DeviceModesAreReadInsideTheirBlocks) {
    RWinPrinter printer;
    DEVMODEA mode;
    mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    mode.dmPaperSize = 9;
    mode.dmOrientation = 2;
    // dmFields itself starts at byte 40, so a mode of 40 bytes ends just before its flags. Paper
    // and orientation are then ignored, and the result is upright Letter, exactly 612 points wide.
    mode.dmSize = 40;  // below the fields read: they count as absent
    TakeMode(printer, mode);
    RFixedPoint size;
    printer.PaperSize(size);
    EXPECT_EQ(PrinterTestPoints(size.x), 612);
    EXPECT_FALSE(printer.IsLandscape());

    // A block shorter than its dmSize claims, and names past the block.
    PRINTDLGA record = printer.Record();
    mode.dmSize = sizeof mode;
    // The mode now claims its full size, but the block ends at 60. Orientation at byte 44 and
    // paper size at byte 46 still fit, so A4 landscape is read and its height is the 210 mm side,
    // 595.27 points.
    record.hDevMode = PrinterTestBlock(&mode, 60);
    DEVNAMES names;
    // Both offsets point far beyond the 8-byte block, so following either would read foreign
    // memory.
    names.wDriverOffset = 500;
    names.wDeviceOffset = 600;
    record.hDevNames = PrinterTestBlock(&names, sizeof names);
    record.hDC = nullptr;
    printer.TakeDialogResult(record);
    printer.PaperSize(size);
    EXPECT_NEAR(PrinterTestPoints(size.y), 595.27, 0.01) << "paper and orientation lie inside the 60 bytes";
    PRINTDLGA filled;
    printer.FillPrintDlg(filled);
    // The mode already held is handed out again under the same handle; no new one is asked of a
    // driver that the broken names could not identify.
    EXPECT_EQ(filled.hDevMode, record.hDevMode);
}

TEST_F(WinPrinterTest, TheLetterContextsPrintableAreaAndResolution) {
    RWinPrinter printer;
    DEVMODEA mode;
    mode.dmSize = sizeof mode;
    TakeMode(printer, mode);
    RRect area;
    printer.PrintableArea(area);
    // 203 x 267 mm printable on 612 x 792 points, centred.
    const std::int32_t width = static_cast<std::int32_t>(std::llround(203 * 185768.3456));
    const std::int32_t height = static_cast<std::int32_t>(std::llround(267 * 185768.3456));
    EXPECT_EQ(area.left, ((612 << 16) - width) / 2 + 65536);
    EXPECT_EQ(area.top, ((792 << 16) - height) / 2 + 65536);
    EXPECT_EQ(area.right, area.left + width);
    EXPECT_EQ(area.bottom, area.top + height);
    std::int16_t h = 0, v = 0;
    printer.Resolution(h, v);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(v, 300);

    WinTestAddPrinter("Sizeless Printer", "KNOSIZE", 300, kWinTestPrinterZeroSize);
    RWinPrinter sizeless;
    TakeMode(sizeless, mode, "KNOSIZE", "Sizeless Printer");
    // h and v still hold 300 from the first printer, so the zeros show that Resolution writes both
    // even when the context has no size. RasterDpi differs: it keeps 600 for such a printer.
    sizeless.Resolution(h, v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 0);
}

// Reads one pixel of a PNG file. It answers false, leaving the colour alone, when the file cannot
// be read or the point lies beyond the right or bottom edge. x and y must not be negative.
bool PrinterTestPageAt(const fs::path& path, int x, int y, COLORREF& color) {
    png_image image{};
    // libpng's simplified API needs a zeroed image with its version set before the read begins.
    // Setting the format after the header is read makes the library convert any PNG to three bytes
    // a pixel.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    if (!read || x >= static_cast<int>(image.width) || y >= static_cast<int>(image.height)) return false;
    // A stride of 0 packs the rows without gaps, so in an image 612 wide the pixel (100, 100)
    // starts at byte (100 * 612 + 100) * 3 = 183900.
    const png_byte* p = &rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
    color = RGB(p[0], p[1], p[2]);
    return true;
}

// Follows a job from BeginDocument, which supplies the page port, to EndDocument, which writes the
// page and takes the port away. The port must be gone after a failure too, or a caller could draw
// on a page that no longer exists.
TEST_F(WinPrinterTest, AJobPrintsItsPageAsAPng) {
    RWinPrinter printer;
    WinTestScriptPrintDialog({WinTestDialogClick(IDOK)});
    ASSERT_TRUE(printer.PrintDialog());
    for (const char* job : {"job-001", "job-002"}) {
        printer.BeginDocument();
        ASSERT_NE(printer.PagePort(), nullptr);
        // The rectangle's order is top, left, bottom, right, and its right and bottom edges are
        // exclusive. So x = 600 at y = 300 is black and x = 610 is still white.
        printer.PagePort()->FillRectColor(RRect16{300, 600, 320, 610}, 0, 0, 0);
        printer.EndDocument();
        EXPECT_EQ(printer.PagePort(), nullptr);
        COLORREF color = 0;
        ASSERT_TRUE(PrinterTestPageAt(folder_ / job / "page-001.png", 600, 300, color)) << job;
        EXPECT_EQ(color, RGB(0, 0, 0));
        ASSERT_TRUE(PrinterTestPageAt(folder_ / job / "page-001.png", 610, 300, color));
        EXPECT_EQ(color, RGB(255, 255, 255));
    }
    EXPECT_EQ(RTryCatch([&] { printer.BeginPostScript(); }), kErrUnsupported) << "no passthrough on KPRINT";

    // A page that cannot be written is no printed page.
    printer.BeginDocument();
    // Taking the job's folder away between begin and end leaves the page nowhere to be written, so
    // the failure can surface only in EndDocument.
    fs::remove_all(folder_ / "job-003");
    EXPECT_EQ(RTryCatch([&] { printer.EndDocument(); }), -36);
    EXPECT_EQ(printer.PagePort(), nullptr);

    // A plain file where a folder is needed makes the path impossible to create. This failure
    // comes at BeginDocument, and no port may be left over from it.
    std::ofstream(folder_ / "blocker") << "x";
    setenv("KESTRIN_PRINT_FOLDER", (folder_ / "blocker" / "prints").c_str(), 1);
    EXPECT_EQ(RTryCatch([&] { printer.BeginDocument(); }), -36);
    EXPECT_EQ(printer.PagePort(), nullptr);
    EXPECT_FALSE(fs::exists(folder_ / "blocker" / "prints"));

    RWinPrinter unchosen;
    EXPECT_EQ(RTryCatch([&] { unchosen.BeginDocument(); }), -36) << "no printer context yet";
}

// A view that prints one rectangle through the page port of its behaviour's printer.
class RPrinterTestView final : public RDocViewBase {
public:
    void Print(TPrintBehavior* behavior) override {
        // The count tells a dialog that was cancelled from one that led to printing, which the
        // command's result does not.
        ++prints;
        behavior->Printer().PagePort()->FillRectColor(RRect16{300, 600, 320, 610}, 0, 0, 0);
    }
    void PageSetup(TPrintBehavior*) override {}
    int prints = 0;
};

// Drives the whole route: menu command, print behaviour, dialog, job, and the view's Print drawing
// on the printer's port.
TEST_F(WinPrinterTest, ThePrintCommandPrintsOneJobOfOnePageEachTime) {
    // The override lasts as long as this object. It must be in place before the command runs, so
    // that the behaviour gets a Win32 printer.
    RSeamOverride<seam::NewPlatformPrinterFn> printers{seam::NewPlatformPrinter, NewWinPlatformPrinter};
    RPrinterTestView view;
    view.AddBehavior(new TPrintBehavior);
    for (const char* job : {"job-001", "job-002"}) {
        WinTestScriptPrintDialog({WinTestDialogClick(IDOK)});
        EXPECT_TRUE(view.DispatchMenuCommand(kCommandPrint));
        COLORREF color = 0;
        // The pixel (609, 319) is the last one inside the rectangle, whose edges at 610 and 320
        // are exclusive.
        ASSERT_TRUE(PrinterTestPageAt(folder_ / job / "page-001.png", 609, 319, color)) << job;
        EXPECT_EQ(color, RGB(0, 0, 0));
        EXPECT_FALSE(fs::exists(folder_ / job / "page-002.png"));
    }
    EXPECT_EQ(view.prints, 2);
    WinTestScriptPrintDialog({WinTestDialogClick(IDCANCEL)});
    // Cancelling still answers true: the command was handled, although no job was started.
    EXPECT_TRUE(view.DispatchMenuCommand(kCommandPrint));
    EXPECT_EQ(view.prints, 2) << "a cancelled dialog prints nothing";
    EXPECT_FALSE(fs::exists(folder_ / "job-003"));
}

// Checks that PostScript written to the printer's stream reaches the job file byte for byte,
// though it is passed on in pieces, and then that the result renders.
TEST_F(WinPrinterTest, PostScriptGoesOutInChunksExactlyAsWritten) {
    RWinPrinter printer;
    WinTestScriptPrintDialog({WinTestPrintDialogChoosePrinter("Kestrin PostScript Printer"), WinTestDialogClick(IDOK)});
    ASSERT_TRUE(printer.PrintDialog());
    ASSERT_TRUE(printer.SupportsEPS());
    printer.BeginDocument();
    RMemoryStream* stream = printer.BeginPostScript();
    ASSERT_NE(stream, nullptr);
    const std::string square = "%!PS\n0 0 0 setrgbcolor 72 648 72 72 rectfill showpage\n%";
    // The program ends in "%", which opens a PostScript comment. The padding spaces therefore
    // belong to that comment, and the newline in the last byte closes it, so 70,000 bytes draw the
    // same as the short text.
    std::string bytes = square;
    bytes.resize(70000, ' ');
    bytes.back() = '\n';
    stream->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    printer.EndDocument();
    // 70,000 bytes split into two full chunks of 32,512 and a rest of 70,000 - 65,024 = 4,976.
    EXPECT_EQ(WinTestPassthroughCounts(), (std::vector<int>{32512, 32512, 4976}));
    const fs::path job = folder_ / "job-001" / "job.ps";
    std::ifstream in(job, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, bytes);

    // Skipping ends the test here, after the chunk and byte checks have already run; only the
    // rendering is left out.
    if (!fs::exists("/usr/bin/gs")) GTEST_SKIP() << "Ghostscript is not installed";
    const fs::path rendered = folder_ / "square.png";
    // At 72 dpi one pixel is one point. PostScript counts y from the bottom, so the square from
    // 648 to 720 covers rows 792 - 720 = 72 to 144 from the top. The pixel (100, 100) lies inside
    // it and (200, 100) to its right.
    const std::string command = "/usr/bin/gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=png16m -r72 -g612x792 -sOutputFile='" +
                                rendered.string() + "' '" + job.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    COLORREF color = 0;
    ASSERT_TRUE(PrinterTestPageAt(rendered, 100, 100, color));
    EXPECT_EQ(color, RGB(0, 0, 0));
    ASSERT_TRUE(PrinterTestPageAt(rendered, 200, 100, color));
    EXPECT_EQ(color, RGB(255, 255, 255));
}

LRESULT CALLBACK PrinterTestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(WinPrinterTest, TheWindowActiveAtTheStartIsGivenBackIfItStillExists) {
    WNDCLASSA info{};
    info.lpfnWndProc = PrinterTestWindowProc;
    info.lpszClassName = "PrinterTestWindow";
    ASSERT_NE(RegisterClassA(&info), 0);
    auto make = [] {
        return CreateWindowExA(0, "PrinterTestWindow", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
    };
    HWND document = make();
    HWND other = make();
    RWinPrinter printer;
    WinTestScriptPrintDialog({WinTestDialogClick(IDOK)});
    ASSERT_TRUE(printer.PrintDialog());
    // The document window has to be active before BeginDocument, which is when the printer notes
    // the window to give back.
    SetActiveWindow(document);
    printer.BeginDocument();
    SetActiveWindow(other);
    printer.EndDocument();
    EXPECT_EQ(GetActiveWindow(), document);

    SetActiveWindow(document);
    printer.BeginDocument();
    // The noted handle is stale by the time of EndDocument, so the printer must check that the
    // window still exists and otherwise leave the current one active.
    DestroyWindow(document);
    SetActiveWindow(other);
    printer.EndDocument();
    EXPECT_EQ(GetActiveWindow(), other);
    // The last window goes before its class, because a class with live windows cannot be
    // unregistered.
    DestroyWindow(other);
    UnregisterClassA("PrinterTestWindow", nullptr);
}

// Text beyond 63 characters is cut off. The zeroed buffer makes a missing control read as an empty
// string.
std::string PrinterTestText(HWND window, int id) {
    char text[64] = {};
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

TEST_F(WinPrinterTest, TheRasteriseExtensionSitsInThePrintDialogsBand) {
    WinTestAddPrinter("Fine Printer", "KFINE", 600, 0);
    WinTestAddPrinter("Draft Printer", "KDRAFT", 200, 0);
    HDC fine = CreateDCA("winspool", "Fine Printer", nullptr, nullptr);
    // 4,800 pixels over 203 whole millimetres.
    const std::uint16_t fineMaximum = PrinterResolution(fine);
    DeleteDC(fine);
    EXPECT_EQ(fineMaximum, 601);

    RWinPrinter plain;
    // Starts as false, so the check also fails if the step never ran.
    bool childless = false;
    WinTestScriptPrintDialog({PrinterTestAction([&](HWND) { childless = plain.ExtensionWindow() == nullptr; }),
                              WinTestDialogClick(IDCANCEL)});
    EXPECT_FALSE(plain.PrintDialog());
    EXPECT_TRUE(childless) << "no extension without the rasterise option";

    RWinPrinter printer;
    printer.SetRasterize(true);
    std::vector<std::string> seen;
    int entries = 0;
    // Each flag starts at the opposite of what is expected, so a step that is skipped or leaves
    // early cannot pass unnoticed.
    bool placed = false, enabledBefore = true, enabledAfter = false;
    WinTestScriptPrintDialog({
        WinTestPrintDialogChoosePrinter("Fine Printer"),
        PrinterTestAction([&](HWND dialog) {
            HWND extension = printer.ExtensionWindow();
            // A failed ASSERT leaves only this lambda; the dialog goes on with the remaining
            // steps.
            ASSERT_NE(extension, nullptr);
            RECT client{}, band{};
            GetClientRect(dialog, &client);
            GetWindowRect(extension, &band);
            // GetWindowRect answers in screen coordinates, so the band's lower left corner is
            // converted before it is compared with the dialog's client area.
            POINT corner{band.left, band.bottom};
            ScreenToClient(dialog, &corner);
            placed = corner.x == 0 && corner.y == client.bottom;
            seen.push_back(PrinterTestText(extension, kRasterizeCheckBoxId));
            seen.push_back(PrinterTestText(extension, kRasterDpiLabelId));
            HWND combo = GetDlgItem(extension, kRasterResolutionComboId);
            entries = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
            enabledBefore = IsWindowEnabled(combo) != FALSE;
            // BM_CLICK acts like a user's click: it ticks the box and notifies the parent, which
            // then enables the resolution list.
            SendMessageA(GetDlgItem(extension, kRasterizeCheckBoxId), BM_CLICK, 0, 0);
            enabledAfter = IsWindowEnabled(combo) != FALSE;
            // Moving the focus away is what makes the extension check typed text. Both 1200, above
            // the maximum, and "abc", no number, become the printer's maximum of 601.
            for (const char* typed : {"1200", "abc"}) {
                SetDlgItemTextA(extension, kRasterResolutionComboId, typed);
                SetFocus(combo);
                SetFocus(GetDlgItem(extension, kRasterizeCheckBoxId));
                seen.push_back(PrinterTestText(extension, kRasterResolutionComboId));
            }
            // 300 is valid for the fine printer but above the draft printer's 200, so choosing
            // that one next must lower it.
            SetDlgItemTextA(extension, kRasterResolutionComboId, "300");
        }),
        WinTestPrintDialogChoosePrinter("Draft Printer"),
        PrinterTestAction([&](HWND) { seen.push_back(PrinterTestText(printer.ExtensionWindow(), kRasterResolutionComboId)); }),
        WinTestDialogClick(IDOK)});
    ASSERT_TRUE(printer.PrintDialog());
    EXPECT_TRUE(placed) << "at the bottom of the client area";
    EXPECT_EQ(entries, 5) << "72, 200, 300, 600 and the maximum";
    EXPECT_FALSE(enabledBefore) << "the box starts unticked";
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(seen, (std::vector<std::string>{"Rasterize Before Printing", "dpi", "601", "601", "200"}));
    EXPECT_TRUE(printer.Rasterize());
    EXPECT_EQ(printer.RasterDpi(), 200);
    EXPECT_EQ(printer.ExtensionWindow(), nullptr) << "gone with the dialog";
}

// The list is the fixed steps below the maximum, followed by the maximum itself: 360 gives 72,
// 200, 300, 360. A maximum equal to a step is not listed twice, and 0 sets no limit, so all the
// fixed steps stay.
TEST(RasterResolutions, TheListEndsWithThePrintersMaximum) {
    struct Case {
        std::uint16_t maximum;
        std::vector<std::uint16_t> list;
    };
    const Case cases[] = {
        {600, {72, 200, 300, 600}}, {360, {72, 200, 300, 360}}, {72, {72}},
        {1200, {72, 200, 300, 600, 1200}}, {0, {72, 200, 300, 600}},
    };
    for (const Case& c : cases) EXPECT_EQ(RasterResolutionList(c.maximum), c.list) << c.maximum;
}

}  // namespace
}  // namespace win32_test
