// Font specifications, kerning tables and the font list.

#include "drawing/text/font_record.h"

#include <utility>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/stream.h"

bool gType1FontsEnabled = false;
bool gTrueTypeFontsEnabled = true;

// ---- RKerningTable ----------------------------------------------------------------

RKerningTable::RKerningTable(TFontSpec& font) : font_(font), kerningOffset_(font.kerningOffset) {}

RFixed RKerningTable::GetKerning(std::uint16_t, std::uint16_t) { RaiseAbstractCall(); }

// ---- TFontSpec -----------------------------------------------------------------------

TFontSpec::TFontSpec() = default;

TFontSpec::TFontSpec(const TFontSpec& other) : RTaggedRecord() { Assign(other); }

TFontSpec::~TFontSpec() = default;

void TFontSpec::Assign(const TFontSpec& other) {
    if (&other == this) return;
    number = other.number;
    kind = other.kind;
    size = other.size;
    letterSpacing = other.letterSpacing;
    for (int i = 0; i < 4; ++i) unusedFirst[i] = other.unusedFirst[i];
    kerningOffset = other.kerningOffset;
    leading = other.leading;
    for (int i = 0; i < 3; ++i) unusedSecond[i] = other.unusedSecond[i];
    baselineShift = other.baselineShift;
    horizontalScale = other.horizontalScale;
    availableStyles = other.availableStyles;
    currentStyle = other.currentStyle;
    name = other.name;
}

void TFontSpec::CopyFace(TFontSpec& target) const {
    target.name = name;
    target.number = number;
    target.kind = kind;
    target.availableStyles = availableStyles;
    target.SetStyle(currentStyle);
}

bool TFontSpec::HasStyle(std::uint16_t n) {
    if (availableStyles == fontstyle::kStylesUnknown) ComputeStyles();
    return (availableStyles >> (n % 32)) & 1u;
}

void TFontSpec::ComputeStyles() {
    if (availableStyles != fontstyle::kStylesUnknown) return;
    if (kind == kTrueType) seam::ListFontStyles(*this);
}

void TFontSpec::AddAvailableStyle(std::uint16_t n) {
    if (availableStyles == fontstyle::kStylesUnknown) availableStyles = 0;
    availableStyles |= 1u << (n % 32);
}

std::uint16_t TFontSpec::NearestStyle(std::uint16_t s) {
    // Bold and italic are looked for among the faces; underline and S are
    // drawn by the program, so they stay as asked (a face never lists them,
    // and testing them against the faces dropped bold and italic too).
    constexpr std::uint16_t kFaceBits = fontstyle::kBold | fontstyle::kItalic;
    const auto face = static_cast<std::uint16_t>(s & kFaceBits);
    const auto drawn = static_cast<std::uint16_t>(s & ~kFaceBits);
    if (HasStyle(face)) return s;
    if ((face & fontstyle::kItalic) && HasStyle(static_cast<std::uint16_t>(face - fontstyle::kItalic)))
        return static_cast<std::uint16_t>((face - fontstyle::kItalic) | drawn);
    if ((face & fontstyle::kBold) && HasStyle(static_cast<std::uint16_t>(face - fontstyle::kBold)))
        return static_cast<std::uint16_t>((face - fontstyle::kBold) | drawn);
    if (HasStyle(fontstyle::kPlain)) return drawn;
    return currentStyle;
}

void TFontSpec::SetStyle(std::uint16_t s) {
    const std::uint16_t chosen = NearestStyle(s);
    kerning_.reset();
    currentStyle = chosen;
}

double TFontSpec::KerningAmount(std::uint16_t first, std::uint16_t second) {
    if (!kerning_) kerning_ = seam::NewKerningTable(*this);
    if (!kerning_) RaiseError(kErrNilPointer, 0);
    return FixedToDouble(size) * FixedToDouble(kerning_->GetKerning(first, second));
}

void TFontSpec::GetOutline(const TTextCharAttr& character, const seam::OutlineCallbacks& callbacks,
                           RFixedPoint* advance, void* context) const {
    seam::GetCharOutline(character, *this, callbacks, advance, context);
}

// ---- TFontList -----------------------------------------------------------------------

namespace {

// The longest name a lookup takes (the string it was copied into).
constexpr std::int32_t kLookupNameLimit = 255;
// A face whose name holds this many first characters of the wanted name.
constexpr std::int32_t kPrefixLength = 4;

bool ContainsIgnoreCase(const RString& text, const RString& part) {
    RString255 upperText(text);
    RString255 upperPart(part);
    upperText.ToUpper();
    upperPart.ToUpper();
    return upperPart.IsEmpty() || upperText.Find(upperPart, 1) > 0;
}

TFontList* gFontList = nullptr;

}  // namespace

TFontList::~TFontList() {
    for (std::int32_t i = 1; i <= fonts_.Count(); ++i) delete At(i);
}

void TFontList::Insert(std::unique_ptr<TFontSpec> font) {
    std::int32_t at = fonts_.Count() + 1;
    for (std::int32_t i = 1; i <= fonts_.Count(); ++i) {
        const TFontSpec* other = At(i);
        if (LessIgnoreCase(font->name, other->name) ||
            (font->kind == TFontSpec::kTrueType && StringsEqual(font->name, other->name))) {
            at = i;
            break;
        }
    }
    if (font->kind == TFontSpec::kTrueType) ++trueTypeCount;
    if (font->kind == TFontSpec::kType1) ++type1Count;
    fonts_.InsertAt(at, font.get());
    font.release();
    ++totalCount;
}

TFontSpec* TFontList::DefaultFont() {
    if (fonts_.IsEmpty() || defaultIndex_ == 0) return nullptr;
    TFontSpec* font = At(defaultIndex_);
    if (font) font->SetStyle(fontstyle::kPlain);
    return font;
}

TFontSpec* TFontList::Find(const RString& wanted) {
    // A name too long for the lookup's string is no face's name: it finds
    // nothing instead of failing the read of the text that holds it.
    if (wanted.Length() > kLookupNameLimit) return nullptr;
    RString255 name(wanted);
    if (name.Length() > 0 && name.CStr()[0] == '_') name.Delete(1, 1);

    TFontSpec* found = nullptr;
    for (std::int32_t i = 1; i <= Count() && !found; ++i)
        if (EqualsIgnoreCase(At(i)->name, name)) found = At(i);
    if (!found) found = seam::LookupFontByName(*this, name);
    if (!found) {
        const RString255 prefix(name.CStr(), name.Length() < kPrefixLength ? name.Length() : kPrefixLength);
        for (std::int32_t i = 1; i <= Count() && !found; ++i)
            if (ContainsIgnoreCase(At(i)->name, prefix)) found = At(i);
    }
    if (!found) found = DefaultFont();
    if (found) found->SetStyle(fontstyle::kPlain);
    return found;
}

TFontSpec* TFontList::FindByCName(const char* name) {
    const std::int32_t length = static_cast<std::int32_t>(std::char_traits<char>::length(name ? name : ""));
    if (length > kLookupNameLimit) return nullptr;
    return Find(RString255(name ? name : ""));
}

void TFontList::ChooseDefault() {
    if (fonts_.IsEmpty()) {
        defaultIndex_ = 0;
        return;
    }
    defaultIndex_ = 0;
    std::int32_t found = 0;
    RGuarded(
        [&] {
            for (std::int32_t item = 1;; ++item) {
                RString255 preferred;
                FetchListString(preferred, kPreferredFontList, item);
                if (preferred.IsEmpty()) break;
                if (TFontSpec* face = Find(preferred)) {
                    found = fonts_.IndexOf(face);
                    break;
                }
            }
        },
        [](RFailureFrame&) {});
    defaultIndex_ = static_cast<std::uint16_t>(found > 0 ? found : 1);
}

TFontList& GetFontList() {
    if (!gFontList) BuildFontList();
    return *gFontList;
}

void BuildFontList() {
    gType1FontsEnabled = seam::IsATMAvailable();
    gTrueTypeFontsEnabled = true;
    auto list = std::make_unique<TFontList>();
    const bool showProgress = !seam::ProgressRunning();
    if (showProgress) {
        RString255 text;
        FetchListString(text, kFontProgressList, 1);
        seam::BeginProgress(100, text);
        seam::ReportProgress(0);
    }
    RGuarded([&] { seam::ListFontFamilies(*list); },
             [&](RFailureFrame& frame) {
                 if (showProgress) seam::EndProgress();
                 RaiseError(frame.error, frame.message);
             });
    if (showProgress) seam::EndProgress();
    delete gFontList;
    gFontList = list.release();
    gFontList->ChooseDefault();
}

void ResetFontList() {
    delete gFontList;
    gFontList = nullptr;
}
