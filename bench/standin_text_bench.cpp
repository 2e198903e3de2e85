// The stand-in's text and fills: TextOutA of a 40-character line and
// DrawTextA of a word-broken paragraph (DejaVu Sans, 11 pixels) against
// FreeType rendering and blitting the same one-bit glyphs itself
// (FT_Load_Char with FT_LOAD_RENDER into a buffer, each time); FillRect and
// BitBlt of a 1920 x 1080 surface against memset and memcpy of its bytes.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace bench {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kLine = "The quick brown fox jumps over a lazy dog";  // 41 bytes; 40 are drawn
constexpr const char* kParagraph =
    "Kestrin draws its palettes, dialogs and rulers with the text calls of its platform layer. Each line is "
    "broken between words to fit the width of the rectangle, measured with the same advances that the "
    "drawing uses, so the measured rectangle always holds what is drawn. This paragraph has some twenty "
    "lines at this width and font size, enough to see the cost of the layout beside the glyphs.";
constexpr int kTextWidth = 400;
constexpr int kTextHeight = 300;
// The width at which both paragraph cases break their lines; it is narrower than the canvas, so a
// line that fits is not cut at the right edge.
constexpr int kWrapWidth = 240;

// A memory DC over a true-colour bitmap, with DejaVu Sans at 11 pixels.
struct StandinCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    // The families are pinned before CreateFontA asks for the face by name. The destructor undoes
    // these steps, so each new object made here needs its release there.
    StandinCanvas(int width, int height) {
        WinTestPinFontFamilies({"DejaVu Sans"});
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made compatible with the screen DC, not with dc: a new memory DC holds a 1 x 1
        // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bitmap);
        // A negative height asks for a character height of 11 pixels instead of a cell height,
        // which matches FT_Set_Pixel_Sizes in FreeTypeCanvas.
        font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    // GDI does not delete an object that is selected into a DC. The stock font therefore replaces
    // the created one first, and the DC goes before the bitmap it still holds.
    ~StandinCanvas() {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteDC(dc);
        DeleteObject(bitmap);
        DeleteObject(font);
        WinTestUnpinFontFamilies();
    }
    StandinCanvas(const StandinCanvas&) = delete;
    StandinCanvas& operator=(const StandinCanvas&) = delete;
};

// FreeType alone: the face at 11 pixels and a COLORREF buffer.
struct FreeTypeCanvas {
    // Both handles start null so that the destructor can tell which of them were really opened.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int width;
    int height;
    std::vector<COLORREF> pixels;
    // A null face is the sign of failure, whether the library or the font file could not be
    // opened. Callers must test it before Draw, Ascent or LineHeight, which dereference it
    // unchecked.
    FreeTypeCanvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xFFFFFF) {
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontFile, 0, &face) != 0) face = nullptr;
        if (face) FT_Set_Pixel_Sizes(face, 0, 11);
    }
    ~FreeTypeCanvas() {
        // The face belongs to the library, and FT_Done_FreeType destroys the faces still open in
        // it, so the face has to be released first.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    FreeTypeCanvas(const FreeTypeCanvas&) = delete;
    FreeTypeCanvas& operator=(const FreeTypeCanvas&) = delete;

    // Renders and blits one character with its top-left cell corner at x, y; answers its advance.
    int Draw(unsigned char c, int x, int y, int ascent) {
        // A character that fails to load draws nothing and answers 0, so the caller's pen stays
        // where it was. The mono target makes the rendered bitmap one bit per pixel.
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return 0;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& b = slot->bitmap;
        // bitmap_top counts upwards from the baseline while y grows downwards. With y 2, ascent 11
        // and bitmap_top 8 the baseline is at 13 and the first bitmap row at 5.
        const int ox = x + slot->bitmap_left, oy = y + ascent - slot->bitmap_top;
        for (int row = 0; row < static_cast<int>(b.rows); ++row) {
            const int py = oy + row;
            if (py < 0 || py >= height) continue;
            // Rows are pitch bytes apart, which can be more than the width needs because of
            // padding.
            const unsigned char* bits = b.buffer + row * b.pitch;
            for (int col = 0; col < static_cast<int>(b.width); ++col) {
                const int px = ox + col;
                // The leftmost pixel is the highest bit of its byte: column 10 is bit 5 of byte 1.
                // Clear bits leave the buffer alone, so the background shows through, and pixels
                // outside the canvas are dropped.
                if (px >= 0 && px < width && ((bits[col / 8] >> (7 - col % 8)) & 1)) pixels[static_cast<size_t>(py) * width + px] = 0;
            }
        }
        // The advance is in 64ths of a pixel, and adding 32 before the shift rounds to the nearest
        // pixel: 416, or 6.5 pixels, becomes 448 >> 6 = 7.
        return static_cast<int>((slot->advance.x + 32) >> 6);
    }
    // Metrics are in 64ths of a pixel as well and are valid only once the constructor has set the
    // pixel size.
    int Ascent() const { return static_cast<int>((face->size->metrics.ascender + 32) >> 6); }
    int LineHeight() const { return static_cast<int>((face->size->metrics.height + 32) >> 6); }
};

void TextOutStandin(benchmark::State& state) {
    StandinCanvas canvas(kTextWidth, 40);
    // The length is passed explicitly, so the 41st character is left out as it is in the FreeType
    // loop.
    for (auto _ : state) TextOutA(canvas.dc, 2, 2, kLine, 40);
}

void TextOutFreeType(benchmark::State& state) {
    FreeTypeCanvas canvas(kTextWidth, 40);
    if (!canvas.face) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const int ascent = canvas.Ascent();
    for (auto _ : state) {
        int x = 2;
        // Each advance moves the pen for the next character. The buffer is not cleared between
        // passes; the same pixels are simply set to 0 again.
        for (int i = 0; i < 40; ++i) x += canvas.Draw(static_cast<unsigned char>(kLine[i]), x, 2, ascent);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}

void DrawTextStandin(benchmark::State& state) {
    StandinCanvas canvas(kTextWidth, kTextHeight);
    for (auto _ : state) {
        // DrawTextA gets a writable pointer, so the rectangle is set afresh for each pass. The
        // length -1 makes it find the end of the string itself.
        RECT rect{0, 0, kWrapWidth, kTextHeight};
        DrawTextA(canvas.dc, kParagraph, -1, &rect, DT_WORDBREAK);
    }
}

// The same paragraph broken greedily at spaces by the same advances.
void DrawTextFreeType(benchmark::State& state) {
    FreeTypeCanvas canvas(kTextWidth, kTextHeight);
    if (!canvas.face) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    // Read once before timing, since neither changes while the face keeps its size.
    const int ascent = canvas.Ascent(), lineHeight = canvas.LineHeight();
    const std::string text = kParagraph;
    for (auto _ : state) {
        int y = 0;
        size_t from = 0;
        while (from < text.size()) {
            // Measure words until the line is full, then draw it.
            size_t end = from, fits = from;
            int width = 0;
            while (end < text.size()) {
                // Searching from end + 1 steps over the space at which the previous word ended. In
                // "Kestrin draws its" the first word ends at 7 and the next search finds 13, so
                // the second piece is " draws" and its leading space is counted in the width.
                size_t wordEnd = text.find(' ', end + 1);
                if (wordEnd == std::string::npos) wordEnd = text.size();
                int w = width;
                for (size_t i = end; i < wordEnd; ++i) {
                    // Loaded without FT_LOAD_RENDER, because measuring needs the advance alone; it
                    // is rounded as Draw rounds it, so measured and drawn widths agree.
                    FT_Load_Char(canvas.face, static_cast<unsigned char>(text[i]), FT_LOAD_TARGET_MONO);
                    w += static_cast<int>((canvas.face->glyph->advance.x + 32) >> 6);
                }
                // The first word of a line is accepted even when it is wider than the limit.
                // Otherwise fits would stay at from and the outer loop would never advance.
                if (w > kWrapWidth && fits != from) break;
                width = w;
                fits = end = wordEnd;
            }
            int x = 0;
            for (size_t i = from; i < fits; ++i) x += canvas.Draw(static_cast<unsigned char>(text[i]), x, y, ascent);
            y += lineHeight;
            // The spaces at the break are then skipped, so the next line starts on a word, as the
            // search from end + 1 expects.
            from = fits;
            while (from < text.size() && text[from] == ' ') ++from;
        }
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

void FillRectStandin(benchmark::State& state) {
    StandinCanvas canvas(kScreenWidth, kScreenHeight);
    HBRUSH brush = CreateSolidBrush(RGB(192, 192, 192));
    // FillRect leaves out the right and bottom edges, so these bounds cover exactly the whole
    // surface.
    const RECT all{0, 0, kScreenWidth, kScreenHeight};
    for (auto _ : state) FillRect(canvas.dc, &all, brush);
    DeleteObject(brush);
}

void FillRectMemset(benchmark::State& state) {
    std::vector<COLORREF> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (auto _ : state) {
        // memset repeats one byte, which works here because the grey has equal channels: 192 is
        // 0xC0. The unused high byte of each COLORREF is set to 0xC0 too.
        std::memset(pixels.data(), 0xC0, pixels.size() * sizeof(COLORREF));
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BitBltStandin(benchmark::State& state) {
    // Source and destination have the same size and format, so the blit is a plain copy without
    // scaling or colour conversion.
    StandinCanvas source(kScreenWidth, kScreenHeight);
    StandinCanvas dest(kScreenWidth, kScreenHeight);
    for (auto _ : state) BitBlt(dest.dc, 0, 0, kScreenWidth, kScreenHeight, source.dc, 0, 0, SRCCOPY);
}

void BitBltMemcpy(benchmark::State& state) {
    // Filled before timing, so the first timed copy does not pay for touching the source's memory.
    std::vector<COLORREF> source(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0xFFFFFF);
    std::vector<COLORREF> dest(source.size());
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), source.size() * sizeof(COLORREF));
        benchmark::DoNotOptimize(dest.data());
    }
}

// Text cases are reported in microseconds and full-surface cases in milliseconds; the two sides of
// a pair must share a unit to be read side by side.
[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("standin_textout/kestrin", TextOutStandin)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("standin_textout/freetype", TextOutFreeType)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("standin_drawtext/kestrin", DrawTextStandin)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("standin_drawtext/freetype", DrawTextFreeType)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("standin_fillrect/kestrin", FillRectStandin)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("standin_fillrect/memset", FillRectMemset)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("standin_bitblt/kestrin", BitBltStandin)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("standin_bitblt/memcpy", BitBltMemcpy)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace bench
