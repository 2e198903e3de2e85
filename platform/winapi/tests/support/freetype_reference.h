// FreeType's own reading of a glyph, for tests that compare what the font
// calls (or the drawing layer over them) deliver with the face itself.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <string>
#include <vector>

namespace font_reference {

// The DejaVu Sans face that the project's package list installs.
inline const char* const kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline bool DejaVuSansInstalled() {
    std::FILE* file = std::fopen(kDejaVuSansFile, "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

// One step of an outline: 'M' move, 'L' line, 'Q' quadratic (control, end),
// 'C' close; points scaled from font units.
struct Step {
    char op = 0;
    std::vector<double> points;
};

// Gathers steps in one normal form, whoever delivers them: a line of no
// length is left out, and a contour that does not end at its start gets its
// closing line before the close.
class StepRecorder {
public:
    explicit StepRecorder(std::vector<Step>& steps) : steps_(steps) {}
    void Move(double x, double y) {
        Close();
        startX_ = lastX_ = x;
        startY_ = lastY_ = y;
        open_ = true;
        steps_.push_back({'M', {x, y}});
    }
    void Line(double x, double y) {
        if (x == lastX_ && y == lastY_) return;
        steps_.push_back({'L', {x, y}});
        lastX_ = x;
        lastY_ = y;
    }
    void Quad(double cx, double cy, double x, double y) {
        steps_.push_back({'Q', {cx, cy, x, y}});
        lastX_ = x;
        lastY_ = y;
    }
    void Close() {
        if (!open_) return;
        Line(startX_, startY_);
        steps_.push_back({'C', {}});
        open_ = false;
    }

private:
    std::vector<Step>& steps_;
    double startX_ = 0, startY_ = 0, lastX_ = 0, lastY_ = 0;
    bool open_ = false;
};

struct Glyph {
    bool loaded = false;
    std::vector<Step> steps;
    double advance = 0;  // scaled
};

// The glyph of a Unicode character, decomposed by FT_Outline_Decompose into
// the recorder's form; scale is applied to font units.
inline Glyph ReadGlyph(const char* file, unsigned long character, double scale) {
    Glyph glyph;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return glyph;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, 0, &face) == 0) {
        const FT_UInt index = FT_Get_Char_Index(face, character);
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
            glyph.loaded = true;
            glyph.advance = static_cast<double>(face->glyph->advance.x) * scale;
            struct Context {
                StepRecorder recorder;
                double scale;
            } context{StepRecorder(glyph.steps), scale / 2};
            FT_Outline_Funcs funcs{};
            funcs.move_to = [](const FT_Vector* to, void* user) {
                auto* c = static_cast<Context*>(user);
                c->recorder.Move(to->x * c->scale, to->y * c->scale);
                return 0;
            };
            funcs.line_to = [](const FT_Vector* to, void* user) {
                auto* c = static_cast<Context*>(user);
                c->recorder.Line(to->x * c->scale, to->y * c->scale);
                return 0;
            };
            funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
                auto* c = static_cast<Context*>(user);
                c->recorder.Quad(control->x * c->scale, control->y * c->scale, to->x * c->scale, to->y * c->scale);
                return 0;
            };
            funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; };
            // Doubled, so that the midpoints the walk puts between two
            // controls are exact (it halves integer sums).
            FT_Outline doubled{};
            const FT_Outline& source = face->glyph->outline;
            if (FT_Outline_New(library, static_cast<FT_UInt>(source.n_points), source.n_contours, &doubled) != 0 ||
                FT_Outline_Copy(&source, &doubled) != 0) {
                glyph.loaded = false;
            } else {
                for (int i = 0; i < doubled.n_points; ++i) {
                    doubled.points[i].x *= 2;
                    doubled.points[i].y *= 2;
                }
                if (FT_Outline_Decompose(&doubled, &funcs, &context) != 0) glyph.loaded = false;
            }
            FT_Outline_Done(library, &doubled);
            context.recorder.Close();
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return glyph;
}

// FreeType's kerning of a pair of Unicode characters, in font units.
inline long ReadKerning(const char* file, unsigned long first, unsigned long second, bool* hasKerning) {
    long amount = 0;
    *hasKerning = false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 0;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, 0, &face) == 0) {
        *hasKerning = FT_HAS_KERNING(face);
        FT_Vector v{0, 0};
        if (FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second),
                           FT_KERNING_UNSCALED, &v) == 0)
            amount = v.x;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return amount;
}

}  // namespace font_reference
