// Fonts for text tests: the stand-in's faces pinned to named families, a
// fresh font list over them, and the program's resource file (STR# 1512 and
// 1516) as the current one, all put back at the end.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fixed.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "core/seams.h"
#include "drawing/seams.h"
#include "drawing/text/font_record.h"
#include "drawing/text/text_comp.h"
#include "drawing/text/text_style.h"
#include "platform/winapi/tests/support/freetype_reference.h"
#include "platform/winapi/winapi_testing.h"

class RPinnedFonts {
public:
    // The DejaVu families that scripts/packages installs.
    static std::vector<std::string> DejaVu() { return {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}; }

    explicit RPinnedFonts(const std::vector<std::string>& families, bool withResources = true)
        : saved_(gCurrentResourceFile) {
        if (withResources) {
            file_ = OpenResourceFile(KESTRIN_RESOURCE_FILE);
            EXPECT_NE(file_, nullptr) << KESTRIN_RESOURCE_FILE;
            gCurrentResourceFile = file_;
        } else {
            gCurrentResourceFile = nullptr;
        }
        WinTestPinFontFamilies(families);
        ResetFontList();
    }
    ~RPinnedFonts() {
        ResetFontList();
        WinTestUnpinFontFamilies();
        if (file_) CloseResourceFile(file_);
        gCurrentResourceFile = saved_;
    }
    RPinnedFonts(const RPinnedFonts&) = delete;
    RPinnedFonts& operator=(const RPinnedFonts&) = delete;

    static bool Installed() { return font_reference::DejaVuSansInstalled(); }

private:
    RResourceFile* saved_ = nullptr;
    RResourceFile* file_ = nullptr;
};

#define SKIP_WITHOUT_DEJAVU()                                                                 \
    do {                                                                                      \
        if (!RPinnedFonts::Installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed"; \
    } while (0)

// Seam fonts with known advances, so that positions can be worked out by
// hand: every character is a box as wide as its advance ('i' 4 points, a
// space 5, anything else 10, whatever the size), every font has ascent 8 and
// descent 2, and one pair is kerned.
namespace boxfont {
inline float Advance(std::uint16_t code) { return code == 'i' ? 4.0f : code == ' ' ? 5.0f : 10.0f; }

inline void Outline(const TTextCharAttr& character, const TFontSpec&, const seam::OutlineCallbacks& callbacks,
                    RFixedPoint* advance, void* context) {
    const float w = Advance(character.code);
    auto at = [](float x, float y) { return RFixedPoint(DoubleToFixed(x), DoubleToFixed(y)); };
    if (character.code != ' ') {
        callbacks.moveTo(at(0, 0), 0, context);
        callbacks.lineTo(at(w, 0), context);
        callbacks.lineTo(at(w, 7), context);
        callbacks.lineTo(at(0, 0), context);
        callbacks.close(context);
    }
    *advance = at(w, 0);
}

inline void Metrics(const TFontSpec&, std::int32_t* ascent, std::int32_t* descent, std::int32_t* internalLeading) {
    *ascent = 8;
    *descent = 2;
    *internalLeading = 0;
}

// One kerning pair, "b" before "i": 0.6 points at size 12 (the amount is
// stored divided by 7000). Tracking is the font's kerning offset.
class Kerning : public RKerningTable {
public:
    explicit Kerning(TFontSpec& font) : RKerningTable(font) {}
    RFixed GetKerning(std::uint16_t first, std::uint16_t second) override {
        return KerningOffset() + (first == 'b' && second == 'i' ? RFixed(350 << 16) : RFixed(0));
    }
};
inline std::unique_ptr<RKerningTable> NewKerning(TFontSpec& font) { return std::make_unique<Kerning>(font); }

inline TextStyleRun RunOf(float leading = -1.0f, float size = 12.0f, const char* face = "DejaVu Sans") {
    TextStyleRun run;
    run.style = std::make_unique<TextStyle>();
    run.style->Set(RString255(face), size, 0, 400, 0, leading, false, false, false, 0);
    return run;
}
// A text of one run, laid out.
inline std::unique_ptr<TextComp> MakeText(const char* text, std::uint16_t flags = 1, float leading = -1.0f) {
    auto t = std::make_unique<TextComp>(text, RunOf(leading), flags, nullptr, nullptr);
    std::int32_t first = 0, last = t->Count() - 1;
    t->Layout(first, last);
    return t;
}
}  // namespace boxfont

// The DejaVu faces pinned, with the box fonts' outlines and metrics.
class RBoxFontTest : public ::testing::Test {
  protected:
    RPinnedFonts fonts_{RPinnedFonts::DejaVu()};
    RSeamOverride<seam::GetCharOutlineFn> outline_{seam::GetCharOutline, boxfont::Outline};
    RSeamOverride<seam::GetFontMetricsFn> metrics_{seam::GetFontMetrics, boxfont::Metrics};
    RSeamOverride<seam::NewKerningTableFn> kerning_{seam::NewKerningTable, boxfont::NewKerning};

    static std::unique_ptr<TextComp> Make(const char* text, std::uint16_t flags = 1, float leading = -1.0f) {
        return boxfont::MakeText(text, flags, leading);
    }
};
