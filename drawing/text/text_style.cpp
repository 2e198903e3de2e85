// Text styles, style runs and the run list.

#include "drawing/text/text_style.h"

#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "render/checksum.h"

namespace {

// UpdateFromFont writes back just these two weights, so a weight of 600 given with a face whose
// bold style takes effect comes back as 700.
constexpr std::int32_t kBoldWeight = 700;
constexpr std::int32_t kPlainWeight = 400;
// Above this weight a style counts as bold.
constexpr std::int32_t kBoldThreshold = 550;

std::uint16_t StyleBits(bool bold, bool s, bool u, bool i) {
    return static_cast<std::uint16_t>((bold ? fontstyle::kBold : 0) | (i ? fontstyle::kItalic : 0) |
                                      (u ? fontstyle::kUnderline : 0) | (s ? fontstyle::kS : 0));
}

// SameFace and SameStyle compare this number in place of the names, so it has to be renewed
// whenever the face name changes. A null name hashes like an empty one.
std::int16_t HashOf(const char* name) { return static_cast<std::int16_t>(Checksum16(name ? name : "", -1)); }

// A copy of a text, or nil when it cannot be had.
std::unique_ptr<char[]> CopyName(const char* name) {
    if (!name) return nullptr;
    const std::size_t length = std::strlen(name);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy) std::memcpy(copy.get(), name, length + 1);
    return copy;
}

}  // namespace

// ---- TextStyle ----------------------------------------------------------------

TextStyle::TextStyle() = default;

TextStyle::TextStyle(std::unique_ptr<TFontSpec> given) : font(std::move(given)) {
    if (font) UpdateFromFont();
}

// The fields are copied, not derived again through UpdateFromFont: that would turn a kept weight
// of 600 on a bold font into 700 and clear reserved.
TextStyle::TextStyle(const TextStyle& other)
    : font(other.font ? std::make_unique<TFontSpec>(*other.font) : nullptr),
      kind(other.kind),
      size(other.size),
      reserved(other.reserved),
      weight(other.weight),
      leading(other.leading),
      flagS(other.flagS),
      flagU(other.flagU),
      flagI(other.flagI),
      extra(other.extra),
      nameHash(other.nameHash) {
    transform.CopyFrom(other.transform);
    faceName_ = CopyName(other.faceName_.get());
}

TextStyle::~TextStyle() = default;

// The copy is made before the old name is released, so name may point into the present face name.
// Null clears the name, but a failed copy leaves the old one in place.
void TextStyle::SetFaceName(const char* name) {
    std::unique_ptr<char[]> copy = CopyName(name);
    if (copy || !name) faceName_ = std::move(copy);
}

// Builds the new font completely before it replaces the old one, then brings the fields in line
// with it. Set and SetFaceFrom both end here, and both must have stored the weight beforehand,
// because the branch for an unknown face keeps the field as it stands.
void TextStyle::MakeFont(const RString& name, float fontSize, float fontLeading, bool bold, bool s, bool u,
                         bool i) {
    auto made = std::make_unique<TFontSpec>();
    made->size = DoubleToFixed(fontSize);
    const TFontSpec* face = GetFontList().Find(name);
    if (face) face->CopyFace(*made);
    made->leading = DoubleToFixed(fontLeading);
    const std::uint16_t style = StyleBits(bold, s, u, i);
    // A face the list does not have keeps the style asked for, so that the
    // fields derived from the font stay those of the text.
    if (!face) made->AddAvailableStyle(static_cast<std::uint16_t>(style & (fontstyle::kBold | fontstyle::kItalic)));
    made->SetStyle(style);
    font = std::move(made);
    if (face) {
        UpdateFromFont();
        return;
    }
    // UpdateFromFont would overwrite these four from a font without a face: reserved would become
    // 0 and a weight of 600 would become 700 or 400. They are saved around the call, which is
    // still needed for the kind and the flags.
    const float keptSize = size, keptReserved = reserved, keptLeading = leading;
    const std::int32_t keptWeight = weight;
    UpdateFromFont();
    size = keptSize;
    reserved = keptReserved;
    leading = keptLeading;
    weight = keptWeight;
    // The font's own name is not the one asked for here, so the face name and its hash are set
    // from the request. A later SetFaceFrom can then look the same name up again.
    SetFaceName(name.CStr());
    nameHash = HashOf(name.CStr());
}

// The unnamed parameter is the kind, which UpdateFromFont derives from the font instead.
void TextStyle::Set(const RString& name, float newSize, float newReserved, std::int32_t newWeight, std::int32_t,
                    float newLeading, bool s, bool u, bool i, std::int32_t newExtra) {
    faceName_.reset();
    font.reset();
    size = newSize;
    reserved = newReserved;
    weight = newWeight;
    leading = newLeading;
    flagS = s ? 1 : 0;
    flagU = u ? 1 : 0;
    flagI = i ? 1 : 0;
    extra = newExtra;
    // An identity working transform is stored as a released handle, the same as having none at
    // all.
    const TransformHandle* working = seam::WorkingTransform();
    if (working && !working->IsIdentity()) {
        transform.CopyFrom(*working);
    } else {
        transform.Release();
    }
    // This must come last: when the list has no such face, MakeFont keeps the size, reserved,
    // leading and weight fields assigned above.
    MakeFont(name, newSize, newLeading, newWeight > kBoldThreshold, s, u, i);
}

void TextStyle::SetFaceFrom(const TextStyle& other) {
    const float keptSize = size, keptLeading = leading;
    // The weight is stored before MakeFont because that keeps the field when the face is unknown.
    // The flags are derived again from the new font in either case.
    weight = other.weight;
    flagS = other.flagS;
    flagU = other.flagU;
    flagI = other.flagI;
    const RHeapString name(other.faceName_ ? other.faceName_.get() : "");
    MakeFont(name, keptSize, keptLeading, other.weight > kBoldThreshold, other.flagS, other.flagU, other.flagI);
}

// An existing font is assigned in place, so pointers to it stay valid. The fields are then derived
// afresh, which also drops a weight or name kept for an unknown face.
void TextStyle::SetFont(const TFontSpec& source) {
    if (font) {
        font->Assign(source);
    } else {
        font = std::make_unique<TFontSpec>(source);
    }
    UpdateFromFont();
}

void TextStyle::UpdateFromFont() {
    if (!font) return;
    // A field that the font holds already (to its 16.16 precision) keeps its
    // own digits, so that a style reads and writes back the same text.
    if (!(DoubleToFixed(size) == font->size)) size = static_cast<float>(FixedToDouble(font->size));
    // The font and the style number their kinds differently: font kind 1 stays 1, 3 becomes 2, and
    // everything else counts as 0.
    switch (font->kind) {
        case 1:
            kind = 1;
            break;
        case 3:
            kind = 2;
            break;
        default:
            kind = 0;
    }
    const std::uint16_t style = font->currentStyle;
    flagI = (style & fontstyle::kItalic) ? 1 : 0;
    flagU = (style & fontstyle::kUnderline) ? 1 : 0;
    flagS = (style & fontstyle::kS) ? 1 : 0;
    reserved = 0.0f;
    weight = (style & fontstyle::kBold) ? kBoldWeight : kPlainWeight;
    SetFaceName(font->name.CStr());
    // As with the size, the comparison is made in 16.16 units. A leading of 14.4 is 943718.4 such
    // units, so converting it back from the font would not give 14.4 again.
    if (!(DoubleToFixed(leading) == font->leading)) leading = static_cast<float>(FixedToDouble(font->leading));
    nameHash = HashOf(font->name.CStr());
}

// Field and font are set together. The field keeps the digits given, and a later UpdateFromFont
// finds them equal in 16.16 and leaves them alone.
void TextStyle::SetSize(float v) {
    size = v;
    if (font) font->size = DoubleToFixed(v);
}

void TextStyle::SetLeading(float v) {
    leading = v;
    if (font) font->leading = DoubleToFixed(v);
}

// The scale lives in the font only, so without a font the value is dropped.
void TextStyle::SetHorizontalScale(float v) {
    if (font) font->horizontalScale = DoubleToFixed(v);
}

// Reads the font, not the size field: a style without a font answers 0 even after SetSize(12).
float TextStyle::Size() const { return font ? static_cast<float>(FixedToDouble(font->size)) : 0.0f; }

float TextStyle::Leading() const { return font ? static_cast<float>(FixedToDouble(font->leading)) : 1.0f; }

float TextStyle::HorizontalScale() const {
    return font ? static_cast<float>(FixedToDouble(font->horizontalScale)) : 1.0f;
}

double TextStyle::KerningAmount(std::uint16_t first, std::uint16_t second) {
    return font ? font->KerningAmount(first, second) : 0.0;
}

// The fonts are tested before identity, so a style without a font does not match even itself.
bool TextStyle::SameFace(const TextStyle* a, const TextStyle* b) {
    if (!a || !b || !a->font || !b->font) return false;
    if (a == b) return true;
    return a->nameHash == b->nameHash && a->weight == b->weight && a->kind == b->kind && a->flagS == b->flagS &&
           a->flagU == b->flagU && a->flagI == b->flagI;
}

// The first test also guards the font accesses below. Transform, reserved and extra take no part,
// so styles that differ only in those count as the same.
bool TextStyle::SameStyle(const TextStyle* a, const TextStyle* b) {
    if (!a || !b || !a->font || !b->font) return false;
    if (a == b) return true;
    return a->nameHash == b->nameHash && a->font->horizontalScale == b->font->horizontalScale &&
           a->weight == b->weight && IsFuzzyZero(static_cast<double>(a->size) - b->size, gFuzzy5e10) &&
           a->kind == b->kind && a->flagS == b->flagS && a->flagU == b->flagU && a->flagI == b->flagI &&
           IsFuzzyZero(static_cast<double>(a->leading) - b->leading, gFuzzy5e10);
}

void ReleaseTextStyle(std::unique_ptr<TextStyle>& holder) { holder.reset(); }

// ---- TextStyleRun ----------------------------------------------------------------

void TextStyleRun::Assign(const TextStyleRun& source) {
    if (&source == this) return;
    flags = source.flags;
    start = source.start;
    ascent = source.ascent;
    descent = source.descent;
    style = source.style ? std::make_unique<TextStyle>(*source.style) : nullptr;
}

// Has to be called again after the style's size or face changes, since the setters of the run
// leave ascent and descent untouched. The third metric, l, is not kept.
void TextStyleRun::ComputeMetrics() {
    ascent = 0.0f;
    descent = 0.0f;
    if (!style || !style->font) return;
    std::int32_t a = 0, d = 0, l = 0;
    seam::GetFontMetrics(*style->font, &a, &d, &l);
    ascent = static_cast<float>(a);
    descent = static_cast<float>(d);
}

// Start, ascent and descent are left out, so runs at different places in a text can match.
bool TextStyleRun::SameRun(const TextStyleRun& a, const TextStyleRun& b) {
    return a.style && b.style && TextStyle::SameStyle(a.style.get(), b.style.get()) && a.flags == b.flags;
}

// A run whose style or font is missing differs even from itself.
bool TextStyleRun::RunsDiffer(const TextStyleRun& a, const TextStyleRun& b) { return !SameRun(a, b); }

double TextStyleRun::KerningAmount(std::uint16_t first, std::uint16_t second) {
    return style ? style->KerningAmount(first, second) : 0.0;
}

bool TextStyleRun::SameFace(const TextStyleRun& other) const {
    // Only this run's style needs a test, because TextStyle::SameFace answers false for a null
    // argument.
    return style && TextStyle::SameFace(style.get(), other.style.get());
}

float TextStyleRun::Size() const { return style ? style->Size() : 0.0f; }
float TextStyleRun::Leading() const { return style ? style->Leading() : 1.0f; }
float TextStyleRun::HorizontalScale() const { return style ? style->HorizontalScale() : 1.0f; }

void TextStyleRun::SetSize(float v) {
    if (style) style->SetSize(v);
}

void TextStyleRun::SetLeading(float v) {
    if (style) style->SetLeading(v);
}

void TextStyleRun::SetHorizontalScale(float v) {
    if (style) style->SetHorizontalScale(v);
}

void TextStyleRun::SetFaceFrom(const TextStyleRun& other) {
    if (!other.style) return;
    if (!style) {
        // With no style of its own the run takes the other's size and leading too; otherwise those
        // two stay its own.
        style = std::make_unique<TextStyle>(*other.style);
        return;
    }
    style->SetFaceFrom(*other.style);
}

// ---- TextStyleRunList ----------------------------------------------------------------

TextStyleRun* TextStyleRunList::EntryAt(std::int32_t i) {
    return i >= 0 && i < Count() ? &entries_[static_cast<std::size_t>(i)] : nullptr;
}

const TextStyleRun* TextStyleRunList::EntryAt(std::int32_t i) const {
    return i >= 0 && i < Count() ? &entries_[static_cast<std::size_t>(i)] : nullptr;
}

// Walks past every entry that starts at or before i, which relies on ascending starts. With starts
// 0, 5 and 9, character 7 stops at k = 2 and gives index 1; character 20 runs to k = 3 and gives
// index 2.
std::uint16_t TextStyleRunList::RunIndexAt(std::int32_t i) const {
    constexpr std::uint16_t kNoRun = 65535;
    if (entries_.empty()) return kNoRun;
    std::size_t k = 0;
    while (k < entries_.size() && entries_[k].start <= i) ++k;
    // k is 0 only when the first entry starts after i, as for a negative i; the first entry then
    // answers.
    return static_cast<std::uint16_t>(k == 0 ? 0 : k - 1);
}

TextStyleRun* TextStyleRunList::RunAt(std::int32_t i) {
    // The list is tested first because RunIndexAt gives 65535 for an empty one, which must not be
    // used as an index.
    return entries_.empty() ? nullptr : &entries_[RunIndexAt(i)];
}

// With starts 0, 5 and 9, splitting at 7 copies entry 1 and inserts the copy behind it, giving 0,
// 5, 7, 9. Both halves have equal styles but own them separately, so one can be changed alone.
TextStyleRun* TextStyleRunList::SplitAt(std::int32_t i) {
    if (entries_.empty()) return nullptr;
    const std::uint16_t covering = RunIndexAt(i);
    if (entries_[covering].start == i) return &entries_[covering];
    TextStyleRun copy;
    copy.Assign(entries_[covering]);
    copy.start = static_cast<std::uint16_t>(i);
    // Inserting may move the entries, so pointers obtained earlier from EntryAt, RunAt or SplitAt
    // must not be used afterwards.
    auto at = entries_.insert(entries_.begin() + covering + 1, std::move(copy));
    return &*at;
}

// The new entries have no style and start at 0. The caller must fill in both before the list is
// searched again, or the ascending order that RunIndexAt needs is lost.
TextStyleRun* TextStyleRunList::InsertEntries(std::int32_t at, std::int32_t n) {
    if (at < 0) at = 0;
    if (at > Count()) at = Count();
    if (n > 0) {
        std::vector<TextStyleRun> fresh(static_cast<std::size_t>(n));
        // Entries own their styles through unique_ptr and cannot be copied, hence the move
        // iterators.
        entries_.insert(entries_.begin() + at, std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
    }
    // When nothing was inserted this is the entry already at that place, or nil at the end of the
    // list.
    return EntryAt(at);
}

// n is cut twice, first against the whole list and then against what follows at. Of four entries,
// at = 1 and n = 10 gives n = 3 and leaves the first; at = 0 and n = 4 leaves the last. Remaining
// starts are not adjusted.
void TextStyleRunList::RemoveEntries(std::int32_t at, std::int32_t n) {
    if (n >= Count()) n = Count() - 1;
    if (at < 0 || n <= 0 || at >= Count()) return;
    if (n > Count() - at) n = Count() - at;
    entries_.erase(entries_.begin() + at, entries_.begin() + at + n);
}

void TextStyleRunList::CopyFrom(const TextStyleRunList& other) {
    if (&other == this) return;
    // The copy is completed before it replaces the entries, so an exception while copying leaves
    // this list as it was.
    std::vector<TextStyleRun> copy(other.entries_.size());
    for (std::size_t k = 0; k < copy.size(); ++k) copy[k].Assign(other.entries_[k]);
    entries_ = std::move(copy);
}
