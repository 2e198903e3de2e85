// Internals of the stand-in's GDI, shared by the gdi_*.cpp and user_*.cpp
// files. Nothing outside platform/winapi includes this header.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace gdi {

// ---- Surfaces -----------------------------------------------------------------

// One COLORREF (0x00BBGGRR) a pixel, rows from the top. The depth says how
// colours are matched when they are stored: 32 true colour, 8 palette device
// (colours snapped to the DC's palette), 1 monochrome (black or white).
struct Surface {
    int width = 0;
    int height = 0;
    int bitsPixel = 32;
    std::vector<COLORREF> pixels;

    // The box of pixels written since the display last copied them to the
    // screen (empty while right <= left): every writer adds the box of what
    // it wrote, so presenting never compares pixels. A new surface is dirty
    // all over.
    RECT dirty{0, 0, 0, 0};

    Surface(int w, int h, int bits, COLORREF fill);
    // Adds the half-open box [x0, x1) x [y0, y1), cut to the surface.
    void Touch(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        x0 = x0 < 0 ? 0 : x0;
        y0 = y0 < 0 ? 0 : y0;
        x1 = x1 > width ? width : x1;
        y1 = y1 > height ? height : y1;
        if (x0 >= x1 || y0 >= y1) return;
        if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) {
            dirty = RECT{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1), static_cast<LONG>(y1)};
            return;
        }
        if (x0 < dirty.left) dirty.left = static_cast<LONG>(x0);
        if (y0 < dirty.top) dirty.top = static_cast<LONG>(y0);
        if (x1 > dirty.right) dirty.right = static_cast<LONG>(x1);
        if (y1 > dirty.bottom) dirty.bottom = static_cast<LONG>(y1);
    }
    void TouchPixel(int64_t x, int64_t y) { Touch(x, y, x + 1, y + 1); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    COLORREF& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// ---- Regions --------------------------------------------------------------------

// A region as y-bands; each band holds sorted, disjoint half-open x intervals
// [xs[2i], xs[2i+1]). Bands are sorted, non-empty, and two touching bands never
// hold the same intervals (the form is canonical, so equality is ==).
struct Band {
    int y0 = 0;
    int y1 = 0;
    std::vector<int> xs;
    bool operator==(const Band&) const = default;
};

struct RegionData {
    std::vector<Band> bands;

    static RegionData FromRect(int left, int top, int right, int bottom);
    bool Empty() const { return bands.empty(); }
    RECT Box() const;
    int Type() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
    bool Contains(int x, int y) const;
    // The intervals of row y (nil when the row is empty).
    const std::vector<int>* Row(int y) const;
    void Offset(int dx, int dy);
    // Appends a band, merging it with the last one when they touch and agree.
    void AppendBand(int y0, int y1, std::vector<int> xs);
    bool operator==(const RegionData&) const = default;
};

RegionData CombineRegions(const RegionData& a, const RegionData& b, int mode);

// Scan conversion shared by polygon fills and polygon regions. Pixel (x, y) is
// inside when its centre (x + 0.5, y + 0.5) is inside by the rule (winding or
// alternate); centres on an edge count for the edge's right side, which is the
// top-left rule. Emits runs [x0, x1) of rows top <= y < bottom, in order.
struct Polygons {
    const POINT* points = nullptr;
    const INT* counts = nullptr;
    int polygons = 0;
    int64_t dx = 0;  // offset added to every point
    int64_t dy = 0;
};
void ScanPolygonsInto(const Polygons& shape, bool winding, int top, int bottom,
                      std::vector<std::array<int, 3>>& runs);  // {y, x0, x1}

// ---- Objects --------------------------------------------------------------------

enum class Kind { Pen, Brush, Bitmap, Region, Palette, Font };

struct Object {
    Kind kind;
    bool stock = false;
    int selections = 0;  // DCs that have it selected
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    virtual HGDIOBJ Handle() = 0;
};

struct Pen final : Object, HPEN__ {
    int style = PS_SOLID;
    int width = 1;
    int createdWidth = 1;  // as asked (0 is a one-pixel pen): GetObjectA, metafile records
    COLORREF color = 0;
    Pen() : Object(Kind::Pen) {}
    HGDIOBJ Handle() override { return static_cast<HPEN__*>(this); }
};

enum class BrushStyle { Null, Solid, Hatch, Pattern };

struct Brush final : Object, HBRUSH__ {
    BrushStyle style = BrushStyle::Solid;
    COLORREF color = 0;
    int hatch = 0;
    // A pattern made from a monochrome bitmap: black pixels take the DC's
    // text colour and white ones its background colour, as in Windows.
    bool monochrome = false;
    // Pattern brushes: rows from the top, tiled from the device origin.
    int patternWidth = 0;
    int patternHeight = 0;
    std::vector<COLORREF> pattern;
    Brush() : Object(Kind::Brush) {}
    HGDIOBJ Handle() override { return static_cast<HBRUSH__*>(this); }
};

// The memory of a DIB section: the caller's view of the pixels, in DIB form.
// `shadow` is the bits as they were when surface and bits last agreed, so a
// merge can tell the caller's writes from GDI's.
struct DibSection {
    std::vector<BYTE> header;  // BITMAPINFOHEADER and colour table
    std::vector<BYTE> bits;
    std::vector<BYTE> shadow;
    // A "DIB" device context's bitmap: the pixels are the caller's packed
    // DIB's (shadow.size() bytes there), not `bits`.
    BYTE* external = nullptr;
    BYTE* Data() { return external ? external : bits.data(); }
};

struct Bitmap final : Object, HBITMAP__ {
    Surface surface;
    int bitsPixel = 0;  // the depth asked for (GetObjectA); the surface holds 1, 8 or 32
    std::unique_ptr<DibSection> dib;
    Bitmap(int w, int h, int bits) : Object(Kind::Bitmap), surface(w, h, bits, 0), bitsPixel(bits) {}
    HGDIOBJ Handle() override { return static_cast<HBITMAP__*>(this); }
};

struct Region final : Object, HRGN__ {
    RegionData data;
    Region() : Object(Kind::Region) {}
    HGDIOBJ Handle() override { return static_cast<HRGN__*>(this); }
};

struct Palette final : Object, HPALETTE__ {
    std::vector<PALETTEENTRY> entries;
    Palette() : Object(Kind::Palette) {}
    HGDIOBJ Handle() override { return static_cast<HPALETTE__*>(this); }
};

// A logical font; gdi_fonts.cpp finds its face when it is first used.
struct Font final : Object, HFONT__ {
    LOGFONTA logical;
    Font() : Object(Kind::Font) {}
    HGDIOBJ Handle() override { return static_cast<HFONT__*>(this); }
};

// ---- Device contexts ------------------------------------------------------------

// Window DCs draw on their top-level window's surface: `origin` is where the
// DC's device (0, 0) lies on it (the client or window corner), and
// `visibleRegion` (surface pixels) is the part of the window that shows.
// Printer DCs draw on their page (gdi_printer.cpp), which exists from
// StartPage to EndPage only.
enum class DcKind { Memory, Screen, Metafile, Window, Printer };
struct PrinterContext;

struct DC final : HDC__ {
    DcKind kind = DcKind::Memory;
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Bitmap* bitmap = nullptr;  // memory DCs
    Surface* surface = nullptr;  // window DCs
    HWND window = nullptr;       // window DCs
    POINT origin;                // window DCs: device (0, 0) on the surface
    POINT screenOrigin;          // window DCs: device (0, 0) on the screen
    bool wholeWindow = false;    // window DCs: of the whole window (DCX_WINDOW), not its client area
    RegionData visibleRegion;    // window DCs, surface pixels
    bool ownDC = false;          // a CS_OWNDC window's DC: ReleaseDC keeps it
    bool ownsBitmap = false;     // a "DIB" context: its bitmap goes with it
    std::shared_ptr<PrinterContext> printer;  // printer DCs
    Palette* palette = nullptr;
    Font* font = nullptr;
    POINT position;
    POINT viewportOrigin;
    POINT windowOrigin;
    COLORREF textColor = RGB(0, 0, 0);
    UINT textAlign = 0;  // TA_LEFT | TA_TOP | TA_NOUPDATECP
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    int fillMode = ALTERNATE;
    bool clipped = false;
    RegionData clip;  // device coordinates, when clipped
    long styleStep = 0;  // position in the dash pattern of a styled pen

    Surface& Target();
    // Logical to device coordinates (device = logical - window origin +
    // viewport origin), in 64 bits so that no offset overflows.
    // Window DCs add their origin on the surface.
    int64_t OffsetX() const { return static_cast<int64_t>(viewportOrigin.x) - windowOrigin.x + origin.x; }
    int64_t OffsetY() const { return static_cast<int64_t>(viewportOrigin.y) - windowOrigin.y + origin.y; }
    int64_t DevX(int x) const { return x + OffsetX(); }
    int64_t DevY(int y) const { return y + OffsetY(); }
    // Whether device pixel (x, y) may be written: on the surface and in the clip.
    bool Visible(int64_t x, int64_t y);
};

// ---- Program-wide state ----------------------------------------------------------

struct State {
    std::unordered_map<HGDIOBJ, Object*> objects;
    std::unordered_set<HDC> dcs;
    std::array<Object*, 18> stock{};
    Bitmap* defaultBitmap = nullptr;  // the 1 x 1 monochrome bitmap of new memory DCs
    std::unique_ptr<Surface> screen;
    std::unordered_map<HWND, std::unique_ptr<Surface>> windowSurfaces;
    int screenDepth = 32;
    int freePaletteEntries = 236;
    WinTestGdiCounts counts;
};

// Built on first use and never destroyed: objects may be used until exit.
State& TheState();
Object* FindObject(HGDIOBJ handle);
template <class T>
T* Find(HGDIOBJ handle, Kind kind) {
    Object* object = FindObject(handle);
    return object && object->kind == kind ? static_cast<T*>(object) : nullptr;
}
// Finds a live DC; one over a DIB section first takes in what the caller
// wrote into the section's bits.
DC* FindDC(HDC handle);
// Enters a new object into the table and counts it; answers its handle.
HGDIOBJ Register(std::unique_ptr<Object> object);
Surface& ScreenSurface();
DC* NewDC(DcKind kind);
// A printer DC's drawing surface: its page while one is open, else a blank
// 1 x 1 surface that takes what is drawn outside pages.
Surface& PrinterSurface(DC& dc);
// GetDeviceCaps of a printer DC.
int PrinterDeviceCaps(const DC& dc, int index);
// A bitmap over a caller's packed DIB (a "DIB" device context): GDI draws
// on its surface, which is written back into the caller's pixels whenever
// the section is synchronised (GdiFlush, and when the context goes).
HBITMAP NewDibContextBitmap(const BITMAPINFO* info, BYTE* bits);
// Writes a surface as an 8-bit RGB PNG with its resolution (pHYs).
bool WritePngWithResolution(const Surface& surface, const std::string& path, int dotsPerInch);
// The surface of a top-level window, made or resized to width x height; a
// resize keeps the old pixels at the top-left.
Surface& WindowSurface(HWND topLevel, int width, int height);
// Frees the window's surface (a top-level window going away) and every DC
// drawing for the window.
void WindowGone(HWND window);
// A window DC's clip after the program's clip changed: the program's clip
// (device pixels, `program` nil for none) moved to the surface and cut to the
// visible region.
void SetWindowClip(DC& dc, const RegionData* program);
void FreeDC(DC* dc);

// ---- Colours and raster operations ------------------------------------------------

// The colour stored for `color` on the DC's target surface.
COLORREF MatchColor(DC& dc, COLORREF color);
// The 20 colours of the default palette (the first 20 system colours).
const std::vector<PALETTEENTRY>& DefaultPaletteEntries();

constexpr COLORREF kRgbMask = 0x00FFFFFF;
COLORREF ApplyRop2(int rop2, COLORREF pen, COLORREF dest);
// `rop` is a ternary raster operation; only bits 16-23 matter.
COLORREF ApplyRop3(DWORD rop, COLORREF pattern, COLORREF source, COLORREF dest);
inline bool RopUsesSource(DWORD rop) {
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 2) & 0x33) != (t & 0x33);
}
inline bool RopUsesPattern(DWORD rop) {
    const unsigned t = (rop >> 16) & 0xFF;
    return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// A brush realised for one DC: the colour of every device pixel, or
// kLeaveDest where a hatch brush in TRANSPARENT mode leaves the pixel alone.
constexpr COLORREF kLeaveDest = 0xFF000000;
struct Paint {
    bool null = true;
    int width = 1;
    int height = 1;
    std::vector<COLORREF> colors;
    COLORREF At(int64_t x, int64_t y) const;
};
Paint RealiseBrush(DC& dc, const Brush* brush);

// Writes the run [x0, x1) of device row y with the paint through the DC's
// ROP2 mode, clipped.
void FillRun(DC& dc, int64_t y, int64_t x0, int64_t x1, const Paint& paint);
void PlotPixel(DC& dc, int64_t x, int64_t y, COLORREF matchedColor);

// ---- DIBs ------------------------------------------------------------------------

// A parsed DIB header (40-byte info header or 12-byte core header).
struct DibFormat {
    int width = 0;
    int height = 0;  // always positive
    bool topDown = false;
    int bitCount = 0;
    size_t rowBytes = 0;
    std::vector<COLORREF> colors;  // colour table as COLORREFs
    size_t headerAndTableBytes = 0;
};
// False for a header this stand-in does not draw (compression, depth), and
// for one whose header or colour table does not fit the `available` bytes at
// info (a packed DIB in a memory block; callers that hand over a bare header,
// as Win32 lets them, pass SIZE_MAX).
bool ParseDib(const BITMAPINFO* info, DibFormat& format, size_t available = SIZE_MAX);
// Pixel x of a row that starts at `row`.
COLORREF DibPixel(const DibFormat& format, const BYTE* row, int x);
// With DIB_PAL_COLORS the colour table holds 16-bit indices into the DC's
// selected palette; they become that palette's colours.
bool ParseDibFor(DC* dc, const BITMAPINFO* info, UINT usage, DibFormat& format);
// Brings a DIB section's surface and bits together: pixels the caller changed
// in the bits since they last agreed go into the surface, then the surface is
// written back into the bits.
void SyncDibSection(Bitmap& bitmap);
// Takes in what the caller wrote into the bits of the DC's DIB section.
void ImportDibSectionOf(DC& dc);

// ---- System colours --------------------------------------------------------------

// The brush of system colour `index` (nil for an index out of range): one
// stock-like brush each, recoloured when the colour changes.
Brush* SysColorBrush(int index);

// ---- Text ------------------------------------------------------------------------

// A font realised at a pixel size: the cell of its characters and their
// one-bit glyphs (FreeType, hinted, monochrome), Windows-1252 codes.
struct GlyphImage {
    int left = 0;  // ink origin from the pen position
    int top = 0;   // ink origin above the baseline
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink;  // width * height, 1 where the glyph is set
};
struct TextFace {
    // Advances in pixels, the same for measuring and drawing.
    std::array<int, 256> advances{};
    // The glyph of a code, rendered on first use.
    const GlyphImage& Glyph(unsigned char code) const;
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent: the character cell
    int aveCharWidth = 0;
    int maxAdvance = 0;  // of the characters 32-255
    int underlineOffset = 0;  // rows below the baseline
    int underlineThickness = 1;
    int strikeOffset = 0;  // rows above the baseline
    int strikeThickness = 1;
    void* face = nullptr;  // the FreeType face, and its size in 26.6 pixels
    long em = 0;
    mutable std::array<std::unique_ptr<GlyphImage>, 256> glyphs;
};
// The realised font of the DC (cached per face and size); nil without a face.
const TextFace* TextFaceOf(DC& dc);
// The family name of the DC's realised font (empty without a face).
std::string TextFaceName(DC& dc);
// The installed family a logical font stands for (empty when there is none).
std::string MatchedFamilyName(const LOGFONTA& logical);

// ---- Metafile DCs (gdi_metafile.cpp) --------------------------------------------

// A metafile DC records these calls instead of painting; the hooks answer what
// the call answers.
void MetafileSelected(DC& dc, Object& object);  // a pen or brush, after the swap
BOOL MetafileFillMode(DC& dc, int mode);
BOOL MetafilePoly(DC& dc, bool closed, const POINT* points, int count);
// Before an object is freed: every open recording with a slot for it writes
// the deletion and frees the slot.
void MetafileObjectDeleted(Object& object);
// When a metafile DC is freed without CloseMetaFile.
void MetafileDcFreed(DC& dc);

// One walker over the records of metafile bits (after the 18-byte header, up to
// the end record), shared by playback and enumeration. `params` points at the
// record's parameter words; answers false when the bits are malformed (the
// callback may stop the walk by answering false, which is not a failure).
struct MetafileRecord {
    WORD function = 0;
    const BYTE* params = nullptr;
    size_t paramWords = 0;
    WORD Word(size_t i) const { return static_cast<WORD>(params[2 * i] | params[2 * i + 1] << 8); }
};
bool WalkMetafileImpl(const BYTE* bits, size_t size, bool (*visit)(void*, const MetafileRecord&), void* context);
template <class F>
bool WalkMetafile(const BYTE* bits, size_t size, F&& visit) {
    return WalkMetafileImpl(
        bits, size, [](void* c, const MetafileRecord& r) { return (*static_cast<F*>(c))(r); },
        const_cast<void*>(static_cast<const void*>(&visit)));
}

}  // namespace gdi
