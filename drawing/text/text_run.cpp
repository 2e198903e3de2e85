// Text runs: copying a stretch of a text and pasting it into a text.

#include "drawing/text/text_run.h"

#include <algorithm>
#include <new>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/text/glyph_path.h"

// Copies a stretch of text into a detached object and pastes such a copy into a text. The
// constructor takes characters first to end - 1 and rebases the run starts: with first 5, runs
// starting at 3 and 8 get 0 and 3. An invalid range copies nothing. Attributes are stored per
// character only when they differ. InsertTextRun adds the insertion index back to the starts, then
// rebuilds and lays out the new range.
TextRun::TextRun(TextComp& text, std::int32_t first, std::int32_t end) : GraphComp(comptype::kTextRun, nullptr) {
    flags = kSelected;
    if (first < 0 || first >= text.Count() || end > text.Count() || end <= first) return;
    TextStyleRunList& source = text.Runs();
    for (std::int32_t r = source.RunIndexAt(first); r < source.Count() && source.EntryAt(r)->start < end; ++r) {
        TextStyleRun* copy = runs_.InsertEntries(runs_.Count(), 1);
        copy->Assign(*source.EntryAt(r));
        copy->start = static_cast<std::uint16_t>(std::max<std::int32_t>(copy->start - first, 0));
    }
    count_ = end - first;
    records_.reset(new (std::nothrow) TextCharRecord[static_cast<std::size_t>(count_)]);
    if (!records_) RaiseError(kErrNoMemory, 0);
    for (std::int32_t i = 0; i < count_; ++i) records_[static_cast<std::size_t>(i)] = text.Record(first + i);

    GraphComp* glyph = text.Glyph(first);
    if (!glyph) return;
    attr.Assign(glyph->attr);
    attr.typeCode = comptype::kTextRun;
    bool differ = false;
    GraphComp* g = glyph;
    for (std::int32_t i = 0; i < count_ && g && !differ; ++i, g = g->next) differ = !g->attr.Equals(glyph->attr);
    if (!differ) return;
    charAttributes_.reserve(static_cast<std::size_t>(count_));
    g = glyph;
    for (std::int32_t i = 0; i < count_ && g; ++i, g = g->next) charAttributes_.emplace_back(g->attr);
}

TextRun::~TextRun() {
    charAttributes_.clear();
    records_.reset();
    runs_.Clear();
}

// Falls back to the shared attributes when the glyphs agreed, or when the glyph list ended before
// character i.
const GraphAttr& TextRun::CharAttributes(std::int32_t i) const {
    if (i >= 0 && static_cast<std::size_t>(i) < charAttributes_.size()) return charAttributes_[static_cast<std::size_t>(i)];
    return attr;
}

// Records, glyphs and runs must be in place before RebuildGlyphs, which walks them together.
void TextComp::InsertTextRun(ViewTransform* view, const TextRun& run, std::int32_t index, CharBox** boxes) {
    const std::int32_t n = run.Count();
    if (n <= 0) return;
    index = std::clamp(index, 0, count_);
    std::vector<std::int32_t> codes(static_cast<std::size_t>(n));
    std::vector<const GraphAttr*> attributes(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k) {
        codes[static_cast<std::size_t>(k)] = run.Record(k).code;
        attributes[static_cast<std::size_t>(k)] = &run.CharAttributes(k);
    }
    OpenRecords(index, n, codes.data());
    LinkEmptyGlyphs(index, n, attributes.data());
    count_ += n;

    runs_.SplitAt(index);
    const TextStyleRunList& pasted = run.Runs();
    if (pasted.Count() > 0) {
        // The run now starting at index follows the pasted characters, which
        // take the run's own styles in front of it.
        const std::int32_t at = runs_.RunIndexAt(index);
        runs_.EntryAt(at)->start = static_cast<std::uint16_t>(index + n);
        runs_.InsertEntries(at, pasted.Count());
        for (std::int32_t k = 0; k < pasted.Count(); ++k) {
            TextStyleRun* entry = runs_.EntryAt(at + k);
            entry->Assign(*pasted.EntryAt(k));
            // With index 4 and three pasted characters, the following run starts at 7, and pasted
            // starts of 0 and 2 become 4 and 6.
            entry->start = static_cast<std::uint16_t>(pasted.EntryAt(k)->start + index);
        }
    }
    if (boxes) InsertCharBoxes(boxes, index, index + n - 1);
    RebuildGlyphs(index, index + n - 1);
    std::int32_t first = index, last = index + n - 1;
    Layout(first, last);
    if (boxes) {
        // Layout may have widened first and last, so characters moved outside the pasted range are
        // covered too. Without boxes, no area is invalidated here.
        InvalidateRange(first, last, view);
        GetCharBoxes(*this, *boxes, first, last);
    }
}
