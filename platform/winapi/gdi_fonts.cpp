// Fonts: the TrueType faces of the machine (fontconfig), their metrics,
// outlines and kerning pairs (FreeType), as the GDI font calls report them.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro and Clang through __has_feature. Either way this
// define brings in the leak checker's header and the exemption used in Fonts().
#define KESTRIN_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_LEAK_CHECKS 1
#endif
#endif
#if defined(KESTRIN_LEAK_CHECKS)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/text_1252.h"
#include "platform/winapi/winapi_testing.h"

namespace gdi {

namespace {

// ---- The catalogue of installed faces --------------------------------------------

struct FaceFile {
    std::string path;
    // Which face inside the file, since a collection holds several. Together with the path it is
    // the key under which OpenFace caches the face.
    int index = 0;
    // On the OpenType scale that LOGFONT uses, so ClosestFace can subtract it directly from a
    // requested weight.
    LONG weight = FW_NORMAL;
    bool italic = false;
    std::string style;     // Windows-1252
    std::string fullName;  // Windows-1252
};

// One name with its faces. Pointers to families and their faces are handed around freely, which
// works because the catalogue is sorted before it is stored and is not changed afterwards.
struct Family {
    std::string name;  // Windows-1252, at most LF_FACESIZE - 1 bytes
    std::vector<FaceFile> faces;
};

// UTF-8 to Windows-1252; nothing when a character has no byte there.
std::optional<std::string> To1252(const char* utf8) {
    // Decodes one character per turn: the lead byte gives the first bits and the number of
    // continuation bytes, and each of those adds six bits. The bytes C3 A9 give 3, then (3 << 6) |
    // 0x29 = 0xE9.
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        std::uint32_t cp = *p;
        int extra = 0;
        if (cp >= 0xF0) {
            cp &= 0x07;
            extra = 3;
        } else if (cp >= 0xE0) {
            cp &= 0x0F;
            extra = 2;
        } else if (cp >= 0xC0) {
            cp &= 0x1F;
            extra = 1;
        } else if (cp >= 0x80) {
            // A continuation byte cannot start a character.
            return std::nullopt;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            // The terminating zero fails this test as well, so a sequence cut short ends the
            // conversion before reading past the string.
            if ((*p & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (*p & 0x3F);
        }
        const int byte = winapi_text::ByteOf(cp);
        if (byte < 0) return std::nullopt;
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

// Case-insensitive, as Windows compares face names. Grouping, pinning and lookup share this test,
// so they agree on which names are equal.
bool SameName(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// The family a face belongs to as Windows groups faces: the last English
// family name fontconfig gives (the first is the typographic family, which
// puts light and condensed faces beside the four styles of a family).
const char* WindowsFamilyName(FcPattern* pattern) {
    const char* chosen = nullptr;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        FcChar8* lang = nullptr;
        // A name without a language tag counts as English.
        const bool english = FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) != FcResultMatch ||
                             std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0;
        // Later English names overwrite earlier ones, so "Foo" followed by "Foo Light" yields "Foo
        // Light". Without an English name the first one stays. The result belongs to the pattern
        // and must be used or copied before that is destroyed.
        if (english || !chosen) chosen = reinterpret_cast<const char*>(name);
    }
    return chosen;
}

// Lists the outline fonts, keeps the TrueType ones whose family name fits Windows-1252, and groups
// them by name. It takes the configuration as an argument because it runs while Fonts() is still
// initialising its static, when calling Fonts() again would be undefined.
std::vector<Family> ReadCatalogue(FcConfig* config) {
    std::vector<Family> families;
    if (!config) return families;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_FULLNAME, FC_FILE, FC_INDEX,
                                            FC_WEIGHT, FC_SLANT, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* format = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // Fontconfig keeps the instance number above the low 16 bits, and a plain face index fits
        // below them.
        if (index < 0 || index > 0xFFFF) continue;  // named instances of variable fonts
        const char* familyName = WindowsFamilyName(font);
        std::optional<std::string> name = familyName ? To1252(familyName) : std::nullopt;
        if (!name || name->empty()) continue;
        // Cut to what lfFaceName can hold with its terminator. EnumFontFamiliesA copies the name
        // whole and relies on this limit. Names that become equal when cut land in one family.
        if (name->size() >= static_cast<size_t>(LF_FACESIZE)) name->resize(LF_FACESIZE - 1);

        FaceFile face;
        face.path = reinterpret_cast<const char*>(file);
        face.index = index;
        // The defaults stand when the font states no weight or slant.
        double weight = FC_WEIGHT_REGULAR;
        FcPatternGetDouble(font, FC_WEIGHT, 0, &weight);
        // Fontconfig has its own weight scale, on which regular is 80 and bold 200; the conversion
        // turns these into 400 and 700.
        face.weight = static_cast<LONG>(FcWeightToOpenTypeDouble(weight));
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        // Oblique faces count as italic, because LOGFONT has a single flag for both.
        face.italic = slant != FC_SLANT_ROMAN;
        FcChar8* text = nullptr;
        // A style or full name that cannot be converted becomes empty instead of dropping the
        // face; only the family name is needed to find it.
        if (FcPatternGetString(font, FC_STYLE, 0, &text) == FcResultMatch)
            face.style = To1252(reinterpret_cast<const char*>(text)).value_or("");
        if (FcPatternGetString(font, FC_FULLNAME, 0, &text) == FcResultMatch)
            face.fullName = To1252(reinterpret_cast<const char*>(text)).value_or("");

        auto it = std::find_if(families.begin(), families.end(),
                               [&](const Family& f) { return SameName(f.name, name->c_str()); });
        if (it == families.end()) {
            families.push_back(Family{*name, {}});
            // The push may have moved the vector's storage, so the iterator is taken again.
            it = families.end() - 1;
        }
        it->faces.push_back(std::move(face));
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    // A fixed order, whatever order the configuration lists the files in.
    for (Family& family : families)
        std::sort(family.faces.begin(), family.faces.end(), [](const FaceFile& a, const FaceFile& b) {
            // Upright before italic, then lighter before heavier. The order has effects elsewhere:
            // ClosestFace settles ties by it, and EnumFontFamiliesA shows a family by its first
            // face. Path and index make it independent of the listing order.
            return std::tie(a.italic, a.weight, a.path, a.index) < std::tie(b.italic, b.weight, b.path, b.index);
        });
    // Alphabetical, so the last-resort family in FamilyOf is the first visible one by name.
    std::sort(families.begin(), families.end(),
              [](const Family& a, const Family& b) { return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0; });
    return families;
}

// What the font calls share. The configuration, catalogue and opened faces last as long as the
// program, while the matches and text faces depend on the pins and are dropped by ForgetMatches.
struct FontState {
    FcConfig* config = nullptr;
    std::vector<Family> catalogue;
    bool pinned = false;
    std::vector<std::string> pins;
    FT_Library library = nullptr;
    // Holds null for files that could not be opened, so they are not tried again.
    std::map<std::pair<std::string, int>, FT_Face> faces;
    // The family each unknown name and pitch-and-family byte stands for, and
    // the text faces by face and em size; both forgotten when pins change.
    std::map<std::pair<std::string, int>, const Family*> substitutes;
    // Owns the text faces. The em size in the key is in 64ths of a pixel.
    std::map<std::pair<FT_Face, long>, std::unique_ptr<TextFace>> textFaces;
    // Non-owning pointers into textFaces by FontKey, or null for a font without a face. It must be
    // cleared whenever textFaces is.
    std::map<std::string, const TextFace*> byFont;
};

// Built on first use and never destroyed, like the rest of the GDI state.
FontState& Fonts() {
    static FontState& state = [] () -> FontState& {
        auto* s = new FontState;
        {
#if defined(KESTRIN_LEAK_CHECKS)
            // This fontconfig loses a block while it parses its configuration;
            // the configuration itself lives until the program ends.
            __lsan::ScopedDisabler unchecked;
#endif
            s->config = FcInitLoadConfigAndFonts();
        }
        s->catalogue = ReadCatalogue(s->config);
        // With no library OpenFace returns null, so fonts have no face and the calls report
        // failure instead of stopping the program.
        if (FT_Init_FreeType(&s->library) != 0) s->library = nullptr;
        return *s;
    }();
    return state;
}

// The families the calls see: all installed ones, or those a test pinned.
std::vector<const Family*> VisibleFamilies() {
    // Pins are a filter and not an order: the result keeps the catalogue's sorting, and a pin that
    // names no installed family has no effect. Pinning an empty list hides every family.
    FontState& state = Fonts();
    std::vector<const Family*> visible;
    for (const Family& family : state.catalogue)
        if (!state.pinned || std::any_of(state.pins.begin(), state.pins.end(), [&](const std::string& pin) {
                return SameName(family.name, pin.c_str());
            }))
            visible.push_back(&family);
    return visible;
}

// Opens a file once and returns the same FT_Face from then on. The face is therefore shared by all
// sizes, and code that depends on its current size must set that size itself.
FT_Face OpenFace(const FaceFile& file) {
    FontState& state = Fonts();
    if (!state.library) return nullptr;
    auto key = std::make_pair(file.path, file.index);
    auto it = state.faces.find(key);
    if (it != state.faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(state.library, file.path.c_str(), file.index, &face) != 0) face = nullptr;
    state.faces.emplace(key, face);
    return face;
}

// ---- A logical font made real ------------------------------------------------------

struct Realised {
    // Family and file point into the catalogue. Callers test face alone: it is null when there is
    // no context, no family or no usable file, even if the other two are set.
    const Family* family = nullptr;
    const FaceFile* file = nullptr;
    FT_Face face = nullptr;
    double scale = 0;  // logical units per font unit
};

// The face's ascent and descent in font units, as Windows measures cells.
std::pair<double, double> CellOf(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The Windows fields of the OS/2 table decide the cell when they are filled in. The fallback
    // negates FreeType's descender, which is negative below the baseline, so both results count as
    // positive distances.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) return {os2->usWinAscent, os2->usWinDescent};
    return {face->ascender, -face->descender};
}

// Scores each face by its distance in weight plus 10000 for the wrong slant, so slant outranks
// ordinary weights. Asking for 700 italic among 400, 700 and 400 italic scores 10300, 10000 and
// 300 and picks the italic. On a tie the earlier face stays: 550 between 400 and 700 gives 400.
const FaceFile* ClosestFace(const Family& family, LONG weight, bool italic) {
    if (weight == FW_DONTCARE) weight = FW_NORMAL;
    const FaceFile* best = nullptr;
    long bestScore = 0;
    for (const FaceFile& file : family.faces) {
        const long score = std::labs(static_cast<long>(file.weight) - weight) + (file.italic != italic ? 10000 : 0);
        if (!best || score < bestScore) {
            best = &file;
            bestScore = score;
        }
    }
    return best;
}

// The generic family that Windows' own face names and the pitch-and-family
// byte ask for: "sans-serif", "serif", "monospace", or none.
const char* GenericOf(const LOGFONTA& logical) {
    static const struct {
        const char* name;
        const char* generic;
    } kWindowsNames[] = {
        {"MS Sans Serif", "sans-serif"}, {"MS Shell Dlg", "sans-serif"}, {"System", "sans-serif"},
        {"Arial", "sans-serif"}, {"Helvetica", "sans-serif"}, {"Small Fonts", "sans-serif"},
        {"MS Serif", "serif"}, {"Times New Roman", "serif"}, {"Times", "serif"},
        {"Courier", "monospace"}, {"Courier New", "monospace"}, {"Fixedsys", "monospace"},
        {"Terminal", "monospace"},
    };
    for (const auto& entry : kWindowsNames)
        if (SameName(entry.name, logical.lfFaceName)) return entry.generic;
    // The low two bits hold the pitch and the high four the family. A fixed pitch wins over the
    // family bits.
    if ((logical.lfPitchAndFamily & 0x03) == FIXED_PITCH) return "monospace";
    switch (logical.lfPitchAndFamily & 0xF0) {
        case FF_MODERN: return "monospace";
        case FF_ROMAN: return "serif";
        case FF_SWISS: return "sans-serif";
        default: return nullptr;
    }
}

// The first visible family in fontconfig's order of preference for a generic name.
const Family* PreferredFamily(const char* generic, const std::vector<const Family*>& visible) {
    FontState& state = Fonts();
    if (!state.config) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcConfigSubstitute(state.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(state.config, pattern, FcFalse, nullptr, &result);
    const Family* found = nullptr;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        const char* name = WindowsFamilyName(sorted->fonts[i]);
        const std::optional<std::string> converted = name ? To1252(name) : std::nullopt;
        if (!converted) continue;
        for (const Family* family : visible)
            if (SameName(family->name, converted->c_str())) found = family;
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return found;
}

// The family of the face name; else, for Windows' own names and the
// pitch-and-family byte, the family fontconfig prefers among those shown;
// else the first one, so that text always has outlines while any face is
// there. Without one the font has no face.
const Family* FamilyOf(const LOGFONTA& logical) {
    std::vector<const Family*> visible = VisibleFamilies();
    for (const Family* family : visible)
        if (SameName(family->name, logical.lfFaceName)) return family;
    if (visible.empty()) return nullptr;
    const char* generic = GenericOf(logical);
    if (!generic) return visible.front();
    FontState& state = Fonts();
    // Only the generic name varies in this key, so fonts asking for the same kind of family share
    // one answer. Sorting the fonts is costly enough to do once per set of pins.
    auto key = std::make_pair(std::string(generic), 0);
    auto it = state.substitutes.find(key);
    if (it == state.substitutes.end()) {
        // The first visible family is stored when nothing is preferred, so a failed search is not
        // repeated either.
        const Family* preferred = PreferredFamily(generic, visible);
        it = state.substitutes.emplace(key, preferred ? preferred : visible.front()).first;
    }
    return it->second;
}

// Finds the family, then the closest face, then the scale that turns font units into logical
// units. Everything measured or drawn for a font goes through this result, so sizes agree between
// calls.
Realised Realise(const LOGFONTA& logical) {
    Realised r;
    r.family = FamilyOf(logical);
    if (!r.family) return r;
    r.file = ClosestFace(*r.family, logical.lfWeight, logical.lfItalic != 0);
    r.face = r.file ? OpenFace(*r.file) : nullptr;
    // A face without an em size cannot be scaled, so it is treated like one that would not open.
    if (!r.face || r.face->units_per_EM == 0) {
        r.face = nullptr;
        return r;
    }
    const double units = r.face->units_per_EM;
    if (logical.lfHeight < 0) {
        // A negative height asks for the em square: -16 with 2048 units per em gives 16 / 2048 =
        // 0.0078125.
        r.scale = -static_cast<double>(logical.lfHeight) / units;
    } else {
        const auto [ascent, descent] = CellOf(r.face);
        // A positive height asks for the whole cell, ascent plus descent: 16 with 1854 + 434 units
        // gives 16 / 2288, a smaller scale than -16 would. Zero stands for a cell of 16.
        const double cell = logical.lfHeight == 0 ? 16.0 : logical.lfHeight;
        r.scale = ascent + descent > 0 ? cell / (ascent + descent) : cell / units;
    }
    return r;
}

// An unknown context gives an empty result, so the callers' test for a face covers bad handles
// too. A context without a font uses the stock system font.
Realised RealiseDC(HDC dcHandle) {
    DC* dc = FindDC(dcHandle);
    if (!dc) return {};
    Font* font = dc->font ? dc->font : static_cast<Font*>(TheState().stock[SYSTEM_FONT]);
    return Realise(font->logical);
}

LONG Scaled(double units, double scale) { return static_cast<LONG>(std::lround(units * scale)); }

// Needs a result with a face. At 0.0078125 with a cell of 1854 + 434 units, the ascent rounds to
// 14 and the descent to 3.
void FillTextMetrics(const Realised& r, TEXTMETRICA& tm) {
    tm = TEXTMETRICA{};
    const auto [ascent, descent] = CellOf(r.face);
    tm.tmAscent = Scaled(ascent, r.scale);
    tm.tmDescent = Scaled(descent, r.scale);
    // Summed from the rounded parts, not rounded on its own, so height equals ascent plus descent
    // exactly.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // What the cell has beyond the em: a height of 17 for an em of 16 gives 1. Faces whose cell is
    // smaller than the em report 0.
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - Scaled(r.face->units_per_EM, r.scale));
    // The line spacing the face asks for beyond its ascender and descender, and not less than 0.
    tm.tmExternalLeading =
        std::max<LONG>(0, Scaled(r.face->height - (r.face->ascender - r.face->descender), r.scale));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(r.face, FT_SFNT_OS2));
    tm.tmAveCharWidth = os2 ? Scaled(os2->xAvgCharWidth, r.scale) : 0;
    tm.tmMaxCharWidth = Scaled(r.face->max_advance_width, r.scale);
    tm.tmWeight = r.file->weight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 32;
    tm.tmLastChar = 255;
    tm.tmDefaultChar = 31;
    tm.tmBreakChar = 32;
    tm.tmItalic = r.file->italic ? 1 : 0;
    // Windows gives TMPF_FIXED_PITCH the opposite sense of its name: the bit is set for
    // variable-pitch fonts.
    tm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | (FT_IS_FIXED_WIDTH(r.face) ? 0 : TMPF_FIXED_PITCH);
    tm.tmCharSet = ANSI_CHARSET;
}

// ---- Outlines -----------------------------------------------------------------------

FIXED ToFixed(double v) {
    // Splits a 16.16 number into its halves, clamped so the conversion to 32 bits cannot overflow.
    // 1.5 becomes 0x18000, value 1 and fraction 0x8000. For negatives the fraction still counts
    // upwards: -0.25 is value -1 and fraction 0xC000.
    const double bits = std::clamp(std::round(v * 65536.0), -2147483648.0, 2147483647.0);
    const auto word = static_cast<std::uint32_t>(static_cast<std::int32_t>(bits));
    FIXED f;
    f.fract = static_cast<WORD>(word & 0xFFFF);
    f.value = static_cast<SHORT>(static_cast<std::int16_t>(word >> 16));
    return f;
}

// Builds the GGO_NATIVE byte stream: per contour a polygon header, then curve records of a type, a
// count and that many points. Sizes and counts are not known in advance, so they are patched in
// afterwards. The calls must run Polygon, Add as needed, EndPolygon. A triangle takes 16 bytes of
// header and 4 + 2 * 8 for one line record, 36 in all.
class NativeWriter {
public:
    explicit NativeWriter(double scale) : scale_(scale) {}

    void Polygon(FT_Vector start) {
        polygonStart_ = bytes_.size();
        TTPOLYGONHEADER header;
        header.dwType = TT_POLYGON_TYPE;
        header.pfxStart = Point(start);
        Append(&header, sizeof header);
        // No primitive type is 0, so the first point of the contour opens a record of its own
        // instead of extending one from the contour before.
        recordType_ = 0;
    }
    // Adds a point to a record of the type, starting a new record when the
    // type changes or `fresh` asks for one.
    void Add(WORD type, FT_Vector v, bool fresh) {
        if (type != recordType_ || fresh) {
            recordStart_ = bytes_.size();
            // The count starts at 0 and is raised in place for each point added.
            const WORD header[2] = {type, 0};
            Append(header, sizeof header);
            recordType_ = type;
        }
        const POINTFX p = Point(v);
        Append(&p, sizeof p);
        // Goes through memcpy because the position in the byte vector need not be aligned for a
        // WORD. Offsets are stored instead of pointers since appending can move the buffer.
        WORD count = 0;
        std::memcpy(&count, bytes_.data() + recordStart_ + sizeof(WORD), sizeof count);
        ++count;
        std::memcpy(bytes_.data() + recordStart_ + sizeof(WORD), &count, sizeof count);
    }
    void EndPolygon() {
        // The size covers the polygon header as well as its records, so a reader can step from one
        // contour to the next with it.
        const auto cb = static_cast<DWORD>(bytes_.size() - polygonStart_);
        std::memcpy(bytes_.data() + polygonStart_, &cb, sizeof cb);
    }
    const std::vector<BYTE>& Bytes() const { return bytes_; }

private:
    POINTFX Point(FT_Vector v) const {
        POINTFX p;
        p.x = ToFixed(static_cast<double>(v.x) * scale_);
        p.y = ToFixed(static_cast<double>(v.y) * scale_);
        return p;
    }
    void Append(const void* data, size_t n) {
        const auto* b = static_cast<const BYTE*>(data);
        bytes_.insert(bytes_.end(), b, b + n);
    }

    double scale_;
    std::vector<BYTE> bytes_;
    size_t polygonStart_ = 0;
    size_t recordStart_ = 0;
    WORD recordType_ = 0;
};

FT_Vector Midpoint(FT_Vector a, FT_Vector b) { return FT_Vector{(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Lays out the contours in Windows' native form. A contour starts where
// FreeType's own walk starts it (its first on-curve point, else the last
// point, else the midpoint of the two), so both walks meet the same points;
// the closing line back to the start is left implicit.
bool WriteNative(const FT_Outline& outline, NativeWriter& out) {
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        // Rejects empty contours and ends beyond the point array before any point is read.
        if (last < first || last >= outline.n_points) return false;
        auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[i]); };
        for (int i = first; i <= last; ++i)
            if (tag(i) == FT_CURVE_TAG_CUBIC) return false;
        FT_Vector start = outline.points[first];
        int from = first + 1;
        int limit = last;
        // With the first point off the curve, the walk includes it as a control. If the last point
        // is on the curve it becomes the start and leaves the walk, so it is not written twice.
        if (tag(first) != FT_CURVE_TAG_ON) {
            if (tag(last) == FT_CURVE_TAG_ON) {
                start = outline.points[last];
                limit = last - 1;
            } else {
                start = Midpoint(outline.points[first], outline.points[last]);
            }
            from = first;
        }
        out.Polygon(start);
        // For points on, off, off, on the start is the first, and one spline record takes the
        // other three. If the contour is only on, off, off, the record closes with the start
        // instead.
        for (int i = from; i <= limit; ++i) {
            if (tag(i) == FT_CURVE_TAG_ON) {
                out.Add(TT_PRIM_LINE, outline.points[i], false);
                continue;
            }
            // A run of controls and the on-curve point that ends it (the
            // start when the run reaches the end of the contour).
            bool freshRecord = true;
            while (i <= limit && tag(i) != FT_CURVE_TAG_ON) {
                out.Add(TT_PRIM_QSPLINE, outline.points[i], freshRecord);
                freshRecord = false;
                ++i;
            }
            // The run stopped on this on-curve point, so the loop's own increment steps past it.
            out.Add(TT_PRIM_QSPLINE, i <= limit ? outline.points[i] : start, false);
        }
        out.EndPolygon();
        first = last + 1;
    }
    return true;
}

// Null is not an identity, so GetGlyphOutline refuses a missing matrix together with rotated or
// scaled ones.
bool IsIdentity(const MAT2* m) {
    auto is = [](FIXED f, SHORT v) { return f.fract == 0 && f.value == v; };
    return m && is(m->eM11, 1) && is(m->eM12, 0) && is(m->eM21, 0) && is(m->eM22, 1);
}

// An index beyond the face becomes 0, the missing glyph. Character codes below 256 are
// Windows-1252 and are converted first; larger ones are taken as Unicode. FreeType answers 0 for a
// character the face lacks.
FT_UInt GlyphOf(FT_Face face, UINT code, bool glyphIndex) {
    if (glyphIndex) return code < face->num_glyphs ? code : 0;
    const std::uint32_t cp = code < 256 ? winapi_text::CodePointOf(static_cast<unsigned char>(code)) : code;
    return FT_Get_Char_Index(face, cp);
}

// ---- Text faces: one-bit glyphs at a pixel size -------------------------------------

// The missing-glyph shape for a face whose own is blank: a hollow box in the
// advance, from the baseline to three quarters of the ascent.
void BoxGlyph(GlyphImage& glyph, int advance, int ascent) {
    // One pixel is left free on both sides. An advance of 8 and an ascent of 12 give a box 6 wide
    // and 9 high; the lower bounds keep tiny sizes from producing an empty bitmap.
    glyph.left = 1;
    glyph.width = std::max(1, advance - 2);
    glyph.height = std::max(1, ascent * 3 / 4);
    // Top is the distance from the baseline up to the first row, so equal to the height it rests
    // the box on the baseline.
    glyph.top = glyph.height;
    glyph.ink.assign(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height), 0);
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            if (y == 0 || y == glyph.height - 1 || x == 0 || x == glyph.width - 1)
                glyph.ink[static_cast<size_t>(y * glyph.width + x)] = 1;
}

// Glyphs are rendered up to this em size; larger text shows its cells, not
// ink, so no font size can make one glyph's bitmap unbounded.
constexpr long kLargestRenderedEm = 2048 * 64;

// The em is in 64ths of a point, and at 72 dpi a point is a pixel: 1024 means 16 pixels. Sizes of
// zero or less are refused here, because FreeType would read a zero as something else.
bool SetSize(FT_Face face, long em) { return em > 0 && FT_Set_Char_Size(face, 0, em, 72, 72) == 0; }

// Measures a realised font once: cell, line positions and the advance of each of the 256 codes.
// Ink is left to TextFace::Glyph, which renders a character on first use.
std::unique_ptr<TextFace> MakeTextFace(const Realised& r) {
    auto text = std::make_unique<TextFace>();
    TEXTMETRICA tm;
    FillTextMetrics(r, tm);
    text->ascent = tm.tmAscent;
    text->descent = tm.tmDescent;
    text->height = tm.tmHeight;
    // At least 1, since it also serves as the advance of characters that cannot be loaded.
    text->aveCharWidth = std::max<LONG>(1, tm.tmAveCharWidth);
    const double thickness = std::max(1.0, std::round(r.face->underline_thickness * r.scale));
    text->underlineThickness = static_cast<int>(thickness);
    // FreeType gives the centre of the underline, negative below the baseline. Negating it and
    // taking off half the thickness gives the top edge as a distance downwards, held between 1 and
    // what lets the line fit in the descent.
    text->underlineOffset =
        std::clamp(static_cast<int>(std::lround(-r.face->underline_position * r.scale - thickness / 2)), 1,
                   std::max(1, text->descent - text->underlineThickness));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(r.face, FT_SFNT_OS2));
    if (os2 && os2->yStrikeoutSize > 0) {
        text->strikeThickness = std::max(1, static_cast<int>(std::lround(os2->yStrikeoutSize * r.scale)));
        text->strikeOffset = static_cast<int>(std::lround(os2->yStrikeoutPosition * r.scale));
    } else {
        // Without a strikeout size in the OS/2 table, the line borrows the underline's thickness
        // and sits a third of the ascent up.
        text->strikeThickness = text->underlineThickness;
        text->strikeOffset = text->ascent / 3;
    }
    text->strikeOffset = std::clamp(text->strikeOffset, text->strikeThickness, std::max(1, text->ascent));

    text->face = r.face;
    // Capped before rounding, so that a huge requested height cannot overflow a long.
    text->em = std::lround(std::min(r.scale * r.face->units_per_EM * 64.0, 1e12));
    const bool sized = SetSize(r.face, text->em);
    for (int code = 0; code < 256; ++code) {
        int& advance = text->advances[static_cast<size_t>(code)];
        const FT_UInt index = GlyphOf(r.face, static_cast<UINT>(code), false);
        // Loads with the same one-bit hinting as Glyph, so the advances match the shapes drawn.
        // They come in 64ths of a pixel and are rounded: 500 gives (500 + 32) >> 6 = 8. The cap of
        // 1 << 24 bounds extreme sizes.
        if (!sized || FT_Load_Glyph(r.face, index, FT_LOAD_TARGET_MONO) != 0)
            advance = text->aveCharWidth;
        else
            advance = static_cast<int>(std::min<FT_Pos>((r.face->glyph->advance.x + 32) >> 6, 1 << 24));
        // A missing character's shape is at least wide enough to show.
        if (index == 0) advance = std::max(advance, std::max(3, text->aveCharWidth));
    }
    // Control characters below 32 are left out of the maximum that GetTextMetricsA reports.
    for (int code = 32; code < 256; ++code)
        text->maxAdvance = std::max(text->maxAdvance, text->advances[static_cast<size_t>(code)]);
    return text;
}

}  // namespace

// Renders a character on first use and keeps it, so a shape that could not be rendered is not
// tried again either. The reference lives as long as this text face.
const GlyphImage& TextFace::Glyph(unsigned char code) const {
    std::unique_ptr<GlyphImage>& slot = glyphs[code];
    if (slot) return *slot;
    // The slot is filled before rendering, so failure leaves a stored blank glyph.
    slot = std::make_unique<GlyphImage>();
    GlyphImage& glyph = *slot;
    auto* ft = static_cast<FT_Face>(face);
    const FT_UInt index = GlyphOf(ft, code, false);
    // The face is shared by every size: set this one before each rendering.
    const bool rendered = em <= kLargestRenderedEm && SetSize(ft, em) &&
                          FT_Load_Glyph(ft, index, FT_LOAD_TARGET_MONO) == 0 &&
                          FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_MONO) == 0 &&
                          ft->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    bool inked = false;
    if (rendered) {
        const FT_GlyphSlot glyphSlot = ft->glyph;
        const FT_Bitmap& bitmap = glyphSlot->bitmap;
        glyph.left = glyphSlot->bitmap_left;
        glyph.top = glyphSlot->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.ink.assign(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height), 0);
        for (int y = 0; y < glyph.height; ++y) {
            // Rows are pitch bytes apart, which can exceed the width. Pixels are packed eight to a
            // byte with the leftmost in the high bit, so x = 10 is byte 1 shifted right by 5. The
            // ink array unpacks them to one entry per pixel.
            const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            for (int x = 0; x < glyph.width; ++x)
                if ((row[x / 8] >> (7 - x % 8)) & 1) {
                    glyph.ink[static_cast<size_t>(y) * static_cast<size_t>(glyph.width) + static_cast<size_t>(x)] = 1;
                    inked = true;
                }
        }
    }
    // Only the missing glyph gets the box; a blank shape for a character the face has, such as the
    // space, stays blank.
    if (index == 0 && !inked && em <= kLargestRenderedEm) BoxGlyph(glyph, advances[code], ascent);
    return glyph;
}

namespace {

// The cache key of a logical font: what decides its face and size.
std::string FontKey(const LOGFONTA& logical) {
    char face[LF_FACESIZE + 1] = {};
    // The copy stops one short of the field and the array is zeroed, so the name is terminated.
    // Lower case makes spellings that SameName treats as equal share a key.
    std::memcpy(face, logical.lfFaceName, LF_FACESIZE - 1);
    CharLowerA(face);
    // Underline, strikeout and width are absent because Realise does not look at them.
    return std::to_string(logical.lfHeight) + "/" + std::to_string(logical.lfWeight) + "/" +
           std::to_string(logical.lfItalic != 0) + "/" + std::to_string(logical.lfPitchAndFamily) + "/" + face;
}

}  // namespace

// Returns null when the font has no face. The pointer belongs to the shared state and ends when
// the pins change, so it should not be kept across that.
const TextFace* TextFaceOf(DC& dc) {
    Font* font = dc.font ? dc.font : static_cast<Font*>(TheState().stock[SYSTEM_FONT]);
    FontState& state = Fonts();
    // One lookup per logical font; the realised face is shared by every
    // logical font of the same face and em size.
    const std::string key = FontKey(font->logical);
    auto known = state.byFont.find(key);
    if (known != state.byFont.end()) return known->second;
    const Realised r = Realise(font->logical);
    const TextFace* face = nullptr;
    if (r.face) {
        // Rounded to 64ths of a pixel, so a request by em and one by cell height meet in the same
        // entry when they come to the same size. An lfHeight of -16 gives 1024.
        const auto em = static_cast<long>(std::lround(r.scale * r.face->units_per_EM * 64.0));
        auto& slot = state.textFaces[std::make_pair(r.face, em)];
        if (!slot) slot = MakeTextFace(r);
        face = slot.get();
    }
    // Null is stored as well, so a font without a face is not matched again on each call.
    state.byFont.emplace(key, face);
    return face;
}

std::string TextFaceName(DC& dc) {
    Font* font = dc.font ? dc.font : static_cast<Font*>(TheState().stock[SYSTEM_FONT]);
    const Realised r = Realise(font->logical);
    return r.face ? r.family->name : std::string();
}

std::string MatchedFamilyName(const LOGFONTA& logical) {
    const Family* family = FamilyOf(logical);
    return family ? family->name : std::string();
}

}  // namespace gdi

using namespace gdi;

// Without a family name it makes one call per visible family; with one, a call per face of that
// family. It returns the callback's last answer, or 1 if nothing matched, and a callback answer of
// 0 ends the listing at once.
int WINAPI EnumFontFamiliesA(HDC dc, LPCSTR familyName, FONTENUMPROCA proc, LPARAM data) {
    if (!FindDC(dc) || !proc) return 0;
    int answer = 1;
    for (const Family* family : VisibleFamilies()) {
        // An empty name counts as no name.
        const bool perFace = familyName && *familyName;
        if (perFace && !SameName(family->name, familyName)) continue;
        for (const FaceFile& file : family->faces) {
            ENUMLOGFONTA font;
            std::memcpy(font.elfLogFont.lfFaceName, family->name.c_str(), family->name.size() + 1);
            std::strncpy(reinterpret_cast<char*>(font.elfStyle), file.style.c_str(), LF_FACESIZE - 1);
            std::strncpy(reinterpret_cast<char*>(font.elfFullName), file.fullName.c_str(),
                         sizeof font.elfFullName - 1);
            font.elfLogFont.lfWeight = file.weight;
            font.elfLogFont.lfItalic = file.italic ? 1 : 0;
            font.elfLogFont.lfCharSet = ANSI_CHARSET;
            font.elfLogFont.lfOutPrecision = OUT_TT_PRECIS;
            NEWTEXTMETRICA metrics;
            FT_Face face = OpenFace(file);
            if (face && face->units_per_EM > 0) {
                // A scale of 1 reports the metrics in font units, since no size has been chosen
                // yet.
                Realised r{family, &file, face, 1.0};
                FillTextMetrics(r, metrics);
                metrics.ntmSizeEM = face->units_per_EM;
                metrics.ntmCellHeight = static_cast<UINT>(metrics.tmHeight);
                metrics.ntmAvgWidth = static_cast<UINT>(metrics.tmAveCharWidth);
                font.elfLogFont.lfHeight = metrics.tmHeight;
            }
            answer = proc(&font.elfLogFont, &metrics, TRUETYPE_FONTTYPE, data);
            if (answer == 0) return 0;
            if (!perFace) break;  // one call per family
        }
    }
    return answer;
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* logical) {
    if (!logical) return nullptr;
    auto font = std::make_unique<Font>();
    font->logical = *logical;
    // The copied name may fill its field without a terminator, and SameName reads it as a C
    // string.
    font->logical.lfFaceName[LF_FACESIZE - 1] = 0;
    // Taken before the move, which hands the object over and leaves the local pointer empty.
    HFONT handle = font.get();
    Register(std::move(font));
    return handle;
}

BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
    const Realised r = RealiseDC(dc);
    if (!r.face || !metrics) return FALSE;
    FillTextMetrics(r, *metrics);
    // A face was found above, so the handle is known to be valid and the result can be
    // dereferenced.
    DC& context = *FindDC(dc);
    // The widest of the characters text can draw, as drawn (hinted).
    if (const TextFace* text = TextFaceOf(context)) metrics->tmMaxCharWidth = text->maxAdvance;
    const LOGFONTA& logical =
        (context.font ? context.font : static_cast<Font*>(TheState().stock[SYSTEM_FONT]))->logical;
    // These come from the logical font, because the cached faces are shared by fonts with and
    // without the lines.
    metrics->tmUnderlined = logical.lfUnderline ? 1 : 0;
    metrics->tmStruckOut = logical.lfStrikeOut ? 1 : 0;
    return TRUE;
}

UINT WINAPI GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* metrics) {
    const Realised r = RealiseDC(dc);
    if (!r.face) return 0;
    // Asking with no buffer returns the size needed; a buffer smaller than that fails without
    // being written.
    if (size == 0 || !metrics) return sizeof(OUTLINETEXTMETRICA);
    if (size < sizeof(OUTLINETEXTMETRICA)) return 0;
    *metrics = OUTLINETEXTMETRICA{};
    metrics->otmSize = sizeof(OUTLINETEXTMETRICA);
    FillTextMetrics(r, metrics->otmTextMetrics);
    metrics->otmEMSquare = r.face->units_per_EM;
    metrics->otmAscent = Scaled(r.face->ascender, r.scale);
    // Keeps FreeType's sign, so the value is negative below the baseline, unlike tmDescent.
    metrics->otmDescent = Scaled(r.face->descender, r.scale);
    return sizeof(OUTLINETEXTMETRICA);
}

DWORD WINAPI GetGlyphOutline(HDC dc, UINT code, UINT format, LPGLYPHMETRICS metrics, DWORD size, LPVOID buffer,
                             const MAT2* matrix) {
    const Realised r = RealiseDC(dc);
    const UINT kind = format & ~GGO_GLYPH_INDEX;
    // Two formats are served, by character or by glyph index, and only with the identity matrix.
    if (!r.face || !metrics || !IsIdentity(matrix) || (kind != GGO_NATIVE && kind != GGO_METRICS)) return GDI_ERROR;
    const FT_UInt glyph = GlyphOf(r.face, code, (format & GGO_GLYPH_INDEX) != 0);
    // Unscaled and unhinted: points and advance stay in font units, and r.scale is applied once at
    // the end.
    if (FT_Load_Glyph(r.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return GDI_ERROR;
    FT_GlyphSlot slot = r.face->glyph;
    *metrics = GLYPHMETRICS{};
    metrics->gmCellIncX = static_cast<SHORT>(Scaled(static_cast<double>(slot->advance.x), r.scale));
    // The missing glyph is reported without an outline even when the face draws one, so text in
    // such characters gets an advance but no contours.
    const bool contours = glyph != 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0;
    if (contours) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // The box grows outwards to whole units: edges at 1.58 and 14.08 become 1 and 15, a width
        // of 14. It is at least 1 wide and high.
        const auto left = static_cast<LONG>(std::floor(static_cast<double>(box.xMin) * r.scale));
        const auto top = static_cast<LONG>(std::ceil(static_cast<double>(box.yMax) * r.scale));
        metrics->gmBlackBoxX =
            static_cast<UINT>(std::max<LONG>(1, static_cast<LONG>(std::ceil(box.xMax * r.scale)) - left));
        metrics->gmBlackBoxY =
            static_cast<UINT>(std::max<LONG>(1, top - static_cast<LONG>(std::floor(box.yMin * r.scale))));
        metrics->gmptGlyphOrigin.x = left;
        metrics->gmptGlyphOrigin.y = top;
    } else {
        metrics->gmBlackBoxX = 1;
        metrics->gmBlackBoxY = 1;
    }
    // The metrics are filled in by now; 0 tells the caller that there is no outline data to fetch.
    if (kind == GGO_METRICS || !contours) return 0;
    NativeWriter writer(r.scale);
    if (!WriteNative(slot->outline, writer)) return GDI_ERROR;
    const std::vector<BYTE>& bytes = writer.Bytes();
    // The outline is built even to answer a size query, so the size matches what the second call
    // copies. A buffer that is too small gets nothing.
    if (!buffer || size == 0) return static_cast<DWORD>(bytes.size());
    if (size < bytes.size()) return GDI_ERROR;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<DWORD>(bytes.size());
}

// Tries each ordered pair of the characters 32 to 255 that the face has and counts those with a
// horizontal adjustment. Without a buffer it returns the total; with one it stops after count
// entries.
DWORD WINAPI GetKerningPairsA(HDC dc, DWORD count, LPKERNINGPAIR pairs) {
    const Realised r = RealiseDC(dc);
    if (!r.face || !FT_HAS_KERNING(r.face)) return 0;
    std::vector<std::pair<WORD, FT_UInt>> glyphs;
    for (UINT c = 32; c < 256; ++c)
        if (FT_UInt g = GlyphOf(r.face, c, false)) glyphs.emplace_back(static_cast<WORD>(c), g);
    DWORD found = 0;
    for (const auto& [first, g1] : glyphs)
        for (const auto& [second, g2] : glyphs) {
            FT_Vector amount{0, 0};
            if (FT_Get_Kerning(r.face, g1, g2, FT_KERNING_UNSCALED, &amount) != 0 || amount.x == 0) continue;
            if (pairs) {
                // Checked before the write, so the array is not overrun and a count of 0 writes
                // nothing.
                if (found == count) return found;
                pairs[found] = KERNINGPAIR{first, second, static_cast<int>(Scaled(amount.x, r.scale))};
            }
            ++found;
        }
    return found;
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    LOGFONTA logical;
    logical.lfHeight = height;
    logical.lfWidth = width;
    logical.lfEscapement = escapement;
    logical.lfOrientation = orientation;
    logical.lfWeight = weight;
    // Compared with zero before narrowing: a cast alone would turn 256 into 0 and lose the flag.
    logical.lfItalic = static_cast<BYTE>(italic != 0);
    logical.lfUnderline = static_cast<BYTE>(underline != 0);
    logical.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    logical.lfCharSet = static_cast<BYTE>(charSet);
    logical.lfOutPrecision = static_cast<BYTE>(outPrecision);
    logical.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    logical.lfQuality = static_cast<BYTE>(quality);
    logical.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Copies one byte less than the field; CreateFontIndirectA sets the last byte to zero.
    if (face) std::strncpy(logical.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&logical);
}

namespace {

// What was matched and rendered for the old pins no longer holds.
void ForgetMatches(FontState& state) {
    state.substitutes.clear();
    state.byFont.clear();
    state.textFaces.clear();
}

}  // namespace

// Replaces earlier pins instead of adding to them. Existing fonts are matched anew on their next
// use, because the logical font is what they keep.
void WinTestPinFontFamilies(const std::vector<std::string>& families) {
    FontState& state = Fonts();
    state.pinned = true;
    state.pins = families;
    ForgetMatches(state);
}

void WinTestUnpinFontFamilies() {
    FontState& state = Fonts();
    state.pinned = false;
    state.pins.clear();
    ForgetMatches(state);
}
