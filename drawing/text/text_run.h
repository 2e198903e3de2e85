// TextRun: a copy of a stretch of a text's characters (codes and records,
// style runs, attributes) that the Text tool carries when characters are cut
// or copied and pastes into a text again (TextComp::InsertTextRun). It is
// transient: never written to a document nor read from one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/model/graph_comp.h"
#include "drawing/text/text_comp.h"
#include "drawing/text/text_style.h"

class TextRun : public GraphComp {
public:
    // Characters first..end - 1 of the text; empty when the text has no
    // character at first, end lies beyond it or end <= first. Style runs
    // start relative to first; the run's attributes are glyph first's, and
    // every glyph's are kept only when they are not all equal.
    TextRun(TextComp& text, std::int32_t first, std::int32_t end);
    ~TextRun() override;

    std::int32_t Count() const { return count_; }
    const TextCharRecord& Record(std::int32_t i) const { return records_[static_cast<std::size_t>(i)]; }
    const TextStyleRunList& Runs() const { return runs_; }
    // The attributes of character i: its own when they differ, else the
    // run's.
    const GraphAttr& CharAttributes(std::int32_t i) const;
    bool HasCharAttributes() const { return !charAttributes_.empty(); }

    // ---- Slots ----
    RStream& Write(RStream& stream) override { return stream; }
    RStream& Read(RStream& stream) override { return stream; }
    std::unique_ptr<PathComp> CvtPathComp() const override { return nullptr; }

private:
    std::int32_t count_ = 0;
    TextStyleRunList runs_;
    std::unique_ptr<TextCharRecord[]> records_;
    std::vector<GraphAttr> charAttributes_;
};
