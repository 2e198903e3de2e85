// Drawing sinks for tests that log every call they receive, one line a call
// ("MoveTo 10 10"), points in document units, so that a test compares whole
// sequences. Supports answers what `supported` says.
//
// LoggingSink logs a plain TDrawingSink's calls. LoggingOutputSink is an
// output sink that logs what it would draw: nothing while the state-tracking
// layer records, and the clipping groups of the expansions as they arrive;
// with `colors` set, a MoveTo also shows its fill colour's components.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "render/drawing_sink.h"
#include "render/output_sink.h"

// Turns drawing calls into short text lines and collects them in order, so a test can compare a
// whole sequence with a list of strings. The static functions here do the formatting for both
// sinks, which keeps their lines identical for the same call. The plain sink just notes each call,
// while the output sink also passes it to TOutputSink and must therefore ask whether that base is
// recording before it writes a line. Changing a format here changes the lines that tests compare.
struct SinkLines {
    // Converts 16.16 fixed point to a decimal: 0x18000 / 65536 gives "1.5" and 0xA0000 gives "10".
    // The %g format keeps six significant digits, so larger values lose their last fraction
    // digits.
    static std::string Number(RFixed v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v.value / 65536.0);
        return text;
    }
    static std::string Point(const RFixedPoint& p) { return Number(p.x) + " " + Number(p.y); }
    static std::string Bounds(const TBoundsAttr& b) {
        return "BeginDocument " + Number(b.minH) + " " + Number(b.minV) + " " + Number(b.maxH) + " " + Number(b.maxV);
    }
    // Shows the translation alone, and only when a transform is present; other attributes that
    // differ leave the line the same.
    static std::string Object(const TObjectAttr& a) {
        std::string line = "BeginObject mode " + std::to_string(a.mode);
        if (a.transform.hasTransform) line += " by " + Point(a.transform.translation);
        return line;
    }
    // The parts come in a fixed order: point, fill, stroke, gradient, pattern, colour. A filled
    // path at 10, 10 with colors set may read "MoveTo 10 10 fill 1,0,0". An empty gradient or
    // pattern name means there is none, and the colour is left out when there is no fill.
    static std::string Move(const RFixedPoint& p, const TPaintStyle& s, bool colors) {
        std::string line = "MoveTo " + Point(p) + (s.hasFill ? " fill" : "") + (s.hasStroke ? " stroke" : "");
        if (!s.gradient.name.IsEmpty()) line += std::string(" gradient ") + s.gradient.name.CStr();
        if (!s.pattern.name.IsEmpty()) line += std::string(" pattern ") + s.pattern.name.CStr();
        if (colors && s.hasFill)
            line += " " + Number(s.fillColor.Component(0)) + "," + Number(s.fillColor.Component(1)) + "," +
                    Number(s.fillColor.Component(2));
        return line;
    }
    static std::string Quad(const RFixedPoint& c, const RFixedPoint& e) { return "QuadTo " + Point(c) + ", " + Point(e); }
    static std::string Curve(const RFixedPoint& c1, const RFixedPoint& c2, const RFixedPoint& e) {
        return "CurveTo " + Point(c1) + ", " + Point(c2) + ", " + Point(e);
    }
};

class LoggingSink : public TDrawingSink {
public:
    std::vector<std::string> calls;
    std::set<std::int32_t> supported;
    // Set to false to keep feature queries out of the sequence; the answers stay the same.
    bool logSupports = true;

    std::int32_t Supports(std::int32_t feature) override {
        if (logSupports) calls.push_back("Supports " + std::to_string(feature));
        return supported.count(feature) ? 1 : 0;
    }
    void BeginDocument(const TBoundsAttr& b) override { calls.push_back(SinkLines::Bounds(b)); }
    void BeginObject(const TObjectAttr& a) override { calls.push_back(SinkLines::Object(a)); }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override { calls.push_back(SinkLines::Move(p, s, false)); }
    void LineTo(const RFixedPoint& p) override { calls.push_back("LineTo " + SinkLines::Point(p)); }
    void QuadTo(const RFixedPoint& c, const RFixedPoint& e) override { calls.push_back(SinkLines::Quad(c, e)); }
    void CurveTo(const RFixedPoint& c1, const RFixedPoint& c2, const RFixedPoint& e) override {
        calls.push_back(SinkLines::Curve(c1, c2, e));
    }
    void EndPath() override { calls.push_back("EndPath"); }
    void EndObject() override { calls.push_back("EndObject"); }
    void EndDocument() override { calls.push_back("EndDocument"); }
    void BeginHitTest(std::int16_t x, std::int16_t y) override {
        calls.push_back("BeginHitTest " + std::to_string(x) + " " + std::to_string(y));
    }
    // Always reports no hit, so code under test carries on as if nothing had been found.
    bool EndHitTest() override {
        calls.push_back("EndHitTest");
        return false;
    }
    void BeginGradient(const TGradient& g) override { calls.push_back(std::string("BeginGradient ") + g.name.CStr()); }
    // Notes just the ramp position, so two stops that differ in colour alone give equal lines.
    void AddGradientStop(const TGradientStop& s) override {
        calls.push_back("AddGradientStop " + SinkLines::Number(s.rampPosition));
    }
    void EndGradient() override { calls.push_back("EndGradient"); }
    void BeginPattern(const TPatternRef& p) override { calls.push_back(std::string("BeginPattern ") + p.name.CStr()); }
    void EndPattern() override { calls.push_back("EndPattern"); }
    void BeginLayer(const TLayerAttr& l) override { calls.push_back(std::string("BeginLayer ") + l.name.CStr()); }
    void EndLayer() override { calls.push_back("EndLayer"); }
};

// Each drawing override calls the base first, because that call may start a recording. A MoveTo
// with a gradient, for example, switches recording on, and its own line is then left out. Document
// calls are not overridden here and leave no line.
class LoggingOutputSink : public TOutputSink {
public:
    std::vector<std::string> calls;
    std::set<std::int32_t> supported;
    bool colors = false;
    // Called after every MoveTo that is drawn (counters are then current).
    std::function<void()> onMoveTo;

    std::int32_t Supports(std::int32_t feature) override { return supported.count(feature) ? 1 : 0; }
    void BeginObject(const TObjectAttr& a) override {
        TOutputSink::BeginObject(a);
        Log(SinkLines::Object(a));
    }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
        TOutputSink::MoveTo(p, s);
        Log(SinkLines::Move(p, s, colors));
        // Checked after the base call, so the callback runs exactly for the MoveTo calls that were
        // logged.
        if (onMoveTo && !IsRecording()) onMoveTo();
    }
    void LineTo(const RFixedPoint& p) override {
        TOutputSink::LineTo(p);
        Log("LineTo " + SinkLines::Point(p));
    }
    void QuadTo(const RFixedPoint& c, const RFixedPoint& e) override {
        TOutputSink::QuadTo(c, e);
        Log(SinkLines::Quad(c, e));
    }
    void CurveTo(const RFixedPoint& c1, const RFixedPoint& c2, const RFixedPoint& e) override {
        TOutputSink::CurveTo(c1, c2, e);
        Log(SinkLines::Curve(c1, c2, e));
    }
    // A path or bracket that ends a recording is logged before the flush
    // draws the expansion, so the lines read in drawing order.
    void EndPath() override { Closing("EndPath", [&] { TOutputSink::EndPath(); }); }
    void EndObject() override { Closing("EndObject", [&] { TOutputSink::EndObject(); }); }

private:
    // Looks at the recording state as it is after the base call; the caller must have made that
    // call already.
    void Log(const std::string& line) {
        if (!IsRecording()) calls.push_back(line);
    }
    template <class F>
    void Closing(const char* line, F&& base) {
        // The state is read before the base call, since that call may end the recording. A closing
        // call that arrives during recording gets no line of its own; what the expansion then
        // draws is logged by the overrides it passes through.
        if (IsRecording()) {
            base();
            return;
        }
        // Written first so that anything the base draws while closing comes after this line.
        calls.push_back(line);
        base();
    }
};
