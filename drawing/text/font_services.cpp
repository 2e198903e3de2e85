// The defaults of the font seams over the stand-in's GDI fonts, the progress
// display and the working transform: what the platform layer does at least.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/seams.h"
#include "drawing/text/font_record.h"
#include "drawing/text/native_outline.h"
#include "platform/winapi/winapi.h"

namespace seam {

ListFontFamiliesFn ListFontFamilies = DefaultListFontFamilies;
ListFontStylesFn ListFontStyles = DefaultListFontStyles;
IsATMAvailableFn IsATMAvailable = DefaultIsATMAvailable;
LookupFontByNameFn LookupFontByName = DefaultLookupFontByName;
GetFontMetricsFn GetFontMetrics = DefaultGetFontMetrics;
NewKerningTableFn NewKerningTable = DefaultNewKerningTable;
GetCharOutlineFn GetCharOutline = DefaultGetCharOutline;
ProgressRunningFn ProgressRunning = DefaultProgressRunning;
BeginProgressFn BeginProgress = DefaultBeginProgress;
ReportProgressFn ReportProgress = DefaultReportProgress;
EndProgressFn EndProgress = DefaultEndProgress;
WorkingTransformFn WorkingTransform = DefaultWorkingTransform;

}  // namespace seam

namespace {

// The em height the metrics and kerning pairs are measured at.
constexpr LONG kMeasureHeight = 2048;
// Shift of an integer into RFixed.
constexpr int kFixedShift = 16;

// The screen's DC with a font of the face selected, all released at the end.
class ScreenFont {
public:
    ScreenFont(const char* face, LONG emHeight, std::uint16_t style) : dc_(GetDC(nullptr)) {
        // Every field the request does not name is 0 (the font mapper's default).
        LOGFONTA logical{};
        logical.lfHeight = -emHeight;
        logical.lfWeight = (style & fontstyle::kBold) ? FW_BOLD : FW_NORMAL;
        logical.lfItalic = (style & fontstyle::kItalic) ? 1 : 0;
        logical.lfCharSet = DEFAULT_CHARSET;
        logical.lfOutPrecision = OUT_TT_PRECIS;
        const std::size_t length = strnlen(face, LF_FACESIZE - 1);
        std::memcpy(logical.lfFaceName, face, length);
        logical.lfFaceName[length] = '\0';
        font_ = CreateFontIndirectA(&logical);
        if (dc_ && font_) old_ = SelectObject(dc_, font_);
    }
    ~ScreenFont() {
        if (old_) SelectObject(dc_, old_);
        if (font_) DeleteObject(font_);
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenFont(const ScreenFont&) = delete;
    ScreenFont& operator=(const ScreenFont&) = delete;

    HDC Dc() const { return dc_; }
    bool Made() const { return dc_ && font_ && old_; }

private:
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

std::uint16_t StyleOf(LONG weight, bool italic) {
    constexpr LONG kBoldWeight = 600;
    return static_cast<std::uint16_t>((weight >= kBoldWeight ? fontstyle::kBold : 0) |
                                      (italic ? fontstyle::kItalic : 0));
}

int AddFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
    auto& list = *reinterpret_cast<TFontList*>(data);
    // Type 1 faces come through Adobe Type Manager, which the stand-in lacks;
    // raster and device faces are not listed.
    if (!(type & TRUETYPE_FONTTYPE) || !gTrueTypeFontsEnabled) return 1;
    auto entry = std::make_unique<TFontSpec>();
    entry->name = font->lfFaceName;
    entry->kind = TFontSpec::kTrueType;
    entry->number = static_cast<std::uint16_t>(list.Count() + 1);
    list.Insert(std::move(entry));
    return 1;
}

int AddStyle(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
    auto& entry = *reinterpret_cast<TFontSpec*>(data);
    const bool first = entry.availableStyles == fontstyle::kStylesUnknown;
    const std::uint16_t style = StyleOf(font->lfWeight, font->lfItalic != 0);
    entry.AddAvailableStyle(style);
    if (first) entry.currentStyle = style;
    return 1;
}

// A copy of a point at the 16.16 scale (the products of the outline reader).
RFixedPoint ScaledPoint(const POINTFX& p, RFixed scale) {
    auto fixed = [](const FIXED& f) {
        return RFixed(static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(f.value))
                                                 << kFixedShift) |
                                                f.fract));
    };
    return RFixedPoint(FixedMultiply(fixed(p.x), scale), FixedMultiply(fixed(p.y), scale));
}

RFixedPoint Midpoint(RFixedPoint a, RFixedPoint b) {
    auto mid = [](RFixed u, RFixed v) {
        return RFixed(static_cast<std::int32_t>((static_cast<std::int64_t>(u.value) + v.value) / 2));
    };
    return RFixedPoint(mid(a.x, b.x), mid(a.y, b.y));
}

std::uint32_t ReadU32(const BYTE* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint16_t ReadU16(const BYTE* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

POINTFX ReadPoint(const BYTE* p) {
    POINTFX point;
    std::memcpy(&point, p, sizeof point);
    return point;
}

}  // namespace

void ReadNativeOutline(const std::uint8_t* bytes, std::size_t size, RFixed scale,
                       const seam::OutlineCallbacks& callbacks, void* context) {
    constexpr size_t kHeader = sizeof(TTPOLYGONHEADER);
    constexpr size_t kRecordHeader = 2 * sizeof(WORD);
    constexpr size_t kPoint = sizeof(POINTFX);
    size_t at = 0;
    bool damaged = false;
    while (!damaged && size - at >= kHeader) {
        const BYTE* polygon = bytes + at;
        const std::uint32_t cb = ReadU32(polygon);
        if (cb < kHeader || cb > size - at || ReadU32(polygon + 4) != TT_POLYGON_TYPE) break;
        const RFixedPoint start = ScaledPoint(ReadPoint(polygon + 8), scale);
        RFixedPoint currentScaled = start;
        callbacks.moveTo(start, 0, context);
        size_t p = kHeader;
        while (p < cb) {
            if (cb - p < kRecordHeader) {
                damaged = true;
                break;
            }
            const WORD type = ReadU16(polygon + p);
            const WORD count = ReadU16(polygon + p + 2);
            if (count == 0 || (cb - p - kRecordHeader) / kPoint < count ||
                (type != TT_PRIM_LINE && type != TT_PRIM_QSPLINE)) {
                damaged = true;
                break;
            }
            const BYTE* points = polygon + p + kRecordHeader;
            for (WORD i = 0; i < count; ++i) {
                const POINTFX point = ReadPoint(points + i * kPoint);
                if (type == TT_PRIM_LINE) {
                    currentScaled = ScaledPoint(point, scale);
                    callbacks.lineTo(currentScaled, context);
                } else if (i + 1 < count) {
                    const POINTFX next = ReadPoint(points + (i + 1) * kPoint);
                    const RFixedPoint control = ScaledPoint(point, scale);
                    currentScaled = i + 2 == count ? ScaledPoint(next, scale)
                                                   : Midpoint(control, ScaledPoint(next, scale));
                    callbacks.quadTo(control, currentScaled, context);
                }
            }
            p += kRecordHeader + count * kPoint;
        }
        if (!(currentScaled == start)) callbacks.lineTo(start, context);
        callbacks.close(context);
        at += cb;
    }
}

namespace {

// The kerning pairs of a face, loaded on first use.
class RWinKerning final : public RKerningTable {
public:
    explicit RWinKerning(TFontSpec& font) : RKerningTable(font) {}

    RFixed GetKerning(std::uint16_t first, std::uint16_t second) override {
        if (first == 0 && second == 0) return KerningOffset();
        if (!loaded_) Load();
        for (const KERNINGPAIR& pair : pairs_)
            if (pair.wFirst == first && pair.wSecond == second) {
                // amount / 2048 in 16.16: the amount is in ems of the measuring height.
                const std::int64_t bits =
                    (static_cast<std::int64_t>(pair.iKernAmount) << kFixedShift) / kMeasureHeight;
                return KerningOffset() + RFixed(static_cast<std::int32_t>(bits));
            }
        return KerningOffset();
    }

private:
    void Load() {
        ScreenFont font(Font().name.CStr(), kMeasureHeight, Font().currentStyle);
        const DWORD count = GetKerningPairsA(font.Dc(), 0, nullptr);
        pairs_.resize(count);
        if (count > 0) pairs_.resize(GetKerningPairsA(font.Dc(), count, pairs_.data()));
        loaded_ = true;
    }

    std::vector<KERNINGPAIR> pairs_;
};

std::vector<std::string>& ProgressTexts() {
    static std::vector<std::string> texts;
    return texts;
}

}  // namespace

namespace seam {

void DefaultListFontFamilies(TFontList& list) {
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesA(screen, nullptr, AddFamily, reinterpret_cast<LPARAM>(&list));
    ReleaseDC(nullptr, screen);
}

void DefaultListFontStyles(TFontSpec& font) {
    if (font.kind != TFontSpec::kTrueType || font.name.IsEmpty()) return;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesA(screen, font.name.CStr(), AddStyle, reinterpret_cast<LPARAM>(&font));
    ReleaseDC(nullptr, screen);
}

bool DefaultIsATMAvailable() { return false; }

TFontSpec* DefaultLookupFontByName(TFontList& list, const RString& name) {
    const std::int32_t dash = name.FindChar('-', 1);
    TFontSpec* found = nullptr;
    if (dash > 1) found = list.Find(RString255(name.CStr(), dash - 1));
    return found ? found : list.DefaultFont();
}

void DefaultGetFontMetrics(const TFontSpec& font, std::int32_t* ascent, std::int32_t* descent,
                           std::int32_t* internalLeading) {
    ScreenFont screen(font.name.CStr(), kMeasureHeight, font.currentStyle);
    TEXTMETRICA metrics;
    const std::int64_t points = font.size.value >> kFixedShift;
    std::int64_t a = 0, d = 0, l = 0;
    if (GetTextMetricsA(screen.Dc(), &metrics)) {
        a = metrics.tmAscent * points / kMeasureHeight;
        d = metrics.tmDescent * points / kMeasureHeight;
        l = metrics.tmInternalLeading * points / kMeasureHeight;
    }
    if (ascent) *ascent = static_cast<std::int32_t>(a);
    if (descent) *descent = static_cast<std::int32_t>(d);
    if (internalLeading) *internalLeading = static_cast<std::int32_t>(l);
}

std::unique_ptr<RKerningTable> DefaultNewKerningTable(TFontSpec& font) { return std::make_unique<RWinKerning>(font); }

void DefaultGetCharOutline(const TTextCharAttr& character, const TFontSpec& font, const OutlineCallbacks& callbacks,
                           RFixedPoint* advance, void* context) {
    if (font.kind != TFontSpec::kTrueType) return;  // Type 1 outlines need Adobe Type Manager
    UINT em = kMeasureHeight;
    {
        ScreenFont measure(font.name.CStr(), kMeasureHeight, font.currentStyle);
        OUTLINETEXTMETRICA metrics;
        if (measure.Made() && GetOutlineTextMetricsA(measure.Dc(), sizeof metrics, &metrics) && metrics.otmEMSquare > 0)
            em = metrics.otmEMSquare;
    }
    constexpr UINT kLargestEm = 16384;
    if (em > kLargestEm) em = kLargestEm;
    ScreenFont outline(font.name.CStr(), static_cast<LONG>(em), font.currentStyle);
    if (!outline.Made()) return;
    const RFixed scale = FixedDivide(font.size, RFixed(static_cast<std::int32_t>(em << kFixedShift)));
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS glyph;
    const DWORD size = GetGlyphOutline(outline.Dc(), character.code, GGO_NATIVE, &glyph, 0, nullptr, &identity);
    if (size == GDI_ERROR) return;
    if (size > 0) {
        std::vector<BYTE> buffer(size);
        const DWORD written =
            GetGlyphOutline(outline.Dc(), character.code, GGO_NATIVE, &glyph, size, buffer.data(), &identity);
        if (written == GDI_ERROR) return;
        buffer.resize(written < size ? written : size);
        ReadNativeOutline(buffer.data(), buffer.size(), scale, callbacks, context);
    }
    if (advance) {
        *advance = RFixedPoint(FixedMultiply(RFixed(static_cast<std::int32_t>(glyph.gmCellIncX) << kFixedShift), scale),
                               FixedMultiply(RFixed(static_cast<std::int32_t>(glyph.gmCellIncY) << kFixedShift), scale));
    }
}

bool DefaultProgressRunning() { return false; }

void DefaultBeginProgress(std::int32_t, const RString& text) { ProgressTexts().emplace_back(text.CStr()); }

const std::vector<std::string>& RecordedProgressTexts() { return ProgressTexts(); }

void DefaultReportProgress(std::int32_t) {}

void DefaultEndProgress() {}

const TransformHandle* DefaultWorkingTransform() { return nullptr; }

}  // namespace seam
