// A drawing sink for tests that logs every call it receives, one line a call
// ("MoveTo 10 10"), points in document units, so that a test compares whole
// sequences. Supports answers what `supported` says.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "render/drawing_sink.h"

class LoggingSink : public TDrawingSink {
public:
    std::vector<std::string> calls;
    std::set<std::int32_t> supported;

    static std::string Number(RFixed v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v.value / 65536.0);
        return text;
    }
    static std::string Point(const RFixedPoint& p) { return Number(p.x) + " " + Number(p.y); }

    std::int32_t Supports(std::int32_t feature) override {
        calls.push_back("Supports " + std::to_string(feature));
        return supported.count(feature) ? 1 : 0;
    }
    void BeginDocument(const TBoundsAttr& b) override {
        calls.push_back("BeginDocument " + Number(b.minH) + " " + Number(b.minV) + " " + Number(b.maxH) + " " +
                        Number(b.maxV));
    }
    void BeginObject(const TObjectAttr& a) override {
        std::string line = "BeginObject mode " + std::to_string(a.mode);
        if (a.transform.hasTransform) line += " by " + Point(a.transform.translation);
        calls.push_back(line);
    }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
        calls.push_back("MoveTo " + Point(p) + (s.hasFill ? " fill" : "") + (s.hasStroke ? " stroke" : ""));
    }
    void LineTo(const RFixedPoint& p) override { calls.push_back("LineTo " + Point(p)); }
    void QuadTo(const RFixedPoint& c, const RFixedPoint& e) override {
        calls.push_back("QuadTo " + Point(c) + ", " + Point(e));
    }
    void CurveTo(const RFixedPoint& c1, const RFixedPoint& c2, const RFixedPoint& e) override {
        calls.push_back("CurveTo " + Point(c1) + ", " + Point(c2) + ", " + Point(e));
    }
    void EndPath() override { calls.push_back("EndPath"); }
    void EndObject() override { calls.push_back("EndObject"); }
    void EndDocument() override { calls.push_back("EndDocument"); }
    void BeginHitTest(std::int16_t x, std::int16_t y) override {
        calls.push_back("BeginHitTest " + std::to_string(x) + " " + std::to_string(y));
    }
    bool EndHitTest() override {
        calls.push_back("EndHitTest");
        return false;
    }
    void BeginGradient(const TGradient& g) override { calls.push_back(std::string("BeginGradient ") + g.name.CStr()); }
    void AddGradientStop(const TGradientStop& s) override { calls.push_back("AddGradientStop " + Number(s.rampPosition)); }
    void EndGradient() override { calls.push_back("EndGradient"); }
    void BeginPattern(const TPatternRef& p) override { calls.push_back(std::string("BeginPattern ") + p.name.CStr()); }
    void EndPattern() override { calls.push_back("EndPattern"); }
    void BeginLayer(const TLayerAttr& l) override { calls.push_back(std::string("BeginLayer ") + l.name.CStr()); }
    void EndLayer() override { calls.push_back("EndLayer"); }
};
