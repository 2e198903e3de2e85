// Fonts as the drawing core knows them: one face at one size (TFontSpec), its
// kerning table (RKerningTable), the program-wide list of installed faces
// (TFontList) and the two records that carry text to drawing sinks.
//
// The platform side (listing faces and styles, outlines, kerning pairs,
// metrics) is reached through the font seams of drawing/seams.h.
#pragma once

#include <cstdint>
#include <memory>

#include "core/fixed.h"
#include "core/ptr_list.h"
#include "core/rstring.h"
#include "core/tagged_text.h"
#include "drawing/seams.h"

class RStream;
class TFontSpec;
class TTextCharAttr;

// The kerning of one font, in ems. Made on demand by TFontSpec through the
// NewKerningTable seam; the font outlives it (a style change drops it).
class RKerningTable {
public:
    explicit RKerningTable(TFontSpec& font);
    virtual ~RKerningTable() = default;
    RKerningTable(const RKerningTable&) = delete;
    RKerningTable& operator=(const RKerningTable&) = delete;

    // The kerning offset plus the pair's amount; the base raises -3.
    virtual RFixed GetKerning(std::uint16_t first, std::uint16_t second);

    TFontSpec& Font() const { return font_; }
    RFixed KerningOffset() const { return kerningOffset_; }

protected:
    bool loaded_ = false;

private:
    TFontSpec& font_;
    RFixed kerningOffset_;  // the font's, when the table was made
};

// Style bits.
namespace fontstyle {
inline constexpr std::uint16_t kPlain = 0;
inline constexpr std::uint16_t kBold = 1;
inline constexpr std::uint16_t kItalic = 2;
inline constexpr std::uint16_t kUnderline = 4;
inline constexpr std::uint16_t kS = 64;
// The current style before one is chosen.
inline constexpr std::uint16_t kNone = 0x8000;
// The style mask before it is computed (-32768: bits 15-31 set).
inline constexpr std::uint32_t kStylesUnknown = 0xFFFF8000u;
}  // namespace fontstyle

// One face at one size. Its tagged-record slots are the base's (no keys).
class TFontSpec : public RTaggedRecord {
public:
    static constexpr std::int16_t kKindUnset = -1;
    static constexpr std::int16_t kTrueType = 0;
    static constexpr std::int16_t kType1 = 1;

    TFontSpec();
    // A new name, then Assign (the kerning table is not copied).
    TFontSpec(const TFontSpec& other);
    TFontSpec& operator=(const TFontSpec&) = delete;
    ~TFontSpec() override;

    // Number, kind, the thirteen parameters, the style mask, the current
    // style and the name; not the kerning table.
    void Assign(const TFontSpec& other);
    // Gives target this face (name, number, kind, style mask) and then
    // SetStyle(current style) on it; its size and parameters stay.
    void CopyFace(TFontSpec& target) const;

    // Bit n (mod 32) of the style mask, computed first when unknown.
    bool HasStyle(std::uint16_t n);
    // For TrueType faces with an unknown mask: the ListFontStyles seam.
    void ComputeStyles();
    void AddAvailableStyle(std::uint16_t n);
    // NearestStyle(s) becomes the current style; the kerning table goes.
    void SetStyle(std::uint16_t s);
    // Of s's bold and italic bits: both; else without italic, else without
    // bold, else plain (the first available); s's other bits (underline, S)
    // are kept. When none is available, the current style.
    std::uint16_t NearestStyle(std::uint16_t s);

    // size x the table's kerning (points); the table is made on first use
    // and -5 raised when none can be made.
    double KerningAmount(std::uint16_t first, std::uint16_t second);
    // The outline of one character through the GetCharOutline seam; the
    // advance (points, before the horizontal scale) goes into *advance.
    void GetOutline(const TTextCharAttr& character, const seam::OutlineCallbacks& callbacks, RFixedPoint* advance,
                    void* context) const;

    // The earlier text form, read inside old text styles: a name token (looked
    // up in the font list and assigned from the face found; a name the list
    // does not know is kept, at most 31 characters), the size, the style
    // (SetStyle), then the twelve other parameters from letter spacing to
    // horizontal scale. Nothing writes it any more.
    void ReadEarlierForm(RStream& stream);

    RKerningTable* KerningTable() const { return kerning_.get(); }

    RString31 name;
    std::uint16_t number = 0;  // 1-based place in the font list, 0 when not listed
    std::int16_t kind = kKindUnset;
    // The thirteen parameters.
    RFixed size{72 << 16};
    RFixed letterSpacing;
    RFixed unusedFirst[4];  // kept, copied and read
    RFixed kerningOffset;   // ems, added to every kerning value
    RFixed leading{78643};  // 1.2; negative: automatic
    RFixed unusedSecond[3];
    RFixed baselineShift;
    RFixed horizontalScale = gFixedOne;
    std::uint32_t availableStyles = fontstyle::kStylesUnknown;
    std::uint16_t currentStyle = fontstyle::kNone;

private:
    std::unique_ptr<RKerningTable> kerning_;
};

// Handed with an object's attributes to a drawing sink when a block of text
// begins (importers fill the first and third numbers from the text position).
class TTextBlockAttr : public RTaggedRecord {
public:
    std::uint16_t unused = 0;
    RFixed numbers[4];
    RFixed scale = gFixedOne;
    RFixed last;
};

// One character for the outline request (which fills the advances) and for
// drawing sinks.
class TTextCharAttr : public RTaggedRecord {
public:
    std::uint16_t code = 0;
    RFixed advanceX;
    RFixed advanceY;
};

// The installed faces, sorted by name without regard to case (a TrueType
// face before a Type 1 face of the same name). Reached through GetFontList.
class TFontList {
public:
    TFontList() = default;
    ~TFontList();
    TFontList(const TFontList&) = delete;
    TFontList& operator=(const TFontList&) = delete;

    std::int32_t Count() const { return fonts_.Count(); }
    // 1-based; nil outside 1..Count().
    TFontSpec* At(std::int32_t i) const { return static_cast<TFontSpec*>(fonts_.At(i)); }
    // Takes the face, before the first face whose name sorts after it (or the
    // first of the same name when it is TrueType), and counts it by kind.
    void Insert(std::unique_ptr<TFontSpec> font);

    // The first face of STR# 1512 that Find finds (1 when none does, 0 for an
    // empty list); a failure on the way ends the search silently.
    void ChooseDefault();
    std::uint16_t DefaultIndex() const { return defaultIndex_; }
    // The default face after SetStyle(0); nil for an empty list or index 0.
    TFontSpec* DefaultFont();
    // The face for a name: "_" first dropped; the exact name (ignoring case);
    // the LookupFontByName seam ("Family-Suffix" tries the family); a face
    // whose name holds the name's first four characters; the default. The
    // face found gets SetStyle(0). A name above 255 characters finds nothing.
    TFontSpec* Find(const RString& name);
    TFontSpec* FindByCName(const char* name);

    std::uint16_t type1Count = 0;
    std::uint16_t trueTypeCount = 0;
    std::uint16_t totalCount = 0;

private:
    RPtrList fonts_;  // owned TFontSpec*
    std::uint16_t defaultIndex_ = 0;
};

inline constexpr std::int16_t kPreferredFontList = 1512;
inline constexpr std::int16_t kFontProgressList = 1516;

// Whether Type 1 and TrueType faces are listed (set by BuildFontList).
extern bool gType1FontsEnabled;
extern bool gTrueTypeFontsEnabled;

// The program's list, built on first use.
TFontList& GetFontList();
// A new list: the families through the ListFontFamilies seam (under a progress
// display with item 1 of STR# 1516 unless one is running), then the default.
// A failure of the listing ends the display and is raised again; the old list
// stays then.
void BuildFontList();
// Forgets the list, so the next GetFontList builds it again (tests that pin
// the stand-in's faces).
void ResetFontList();
