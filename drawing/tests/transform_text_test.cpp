/*
 * Checks the text form of a transform in both directions. Format wraps the writer, and its text is
 * compared with literal strings or fed back to ParseTransformText, whose numbers must match those
 * written. The identity is written as empty brackets, a translation as two numbers, and a scaled
 * transform as three rows of three. Bad input is judged by the raised error code and by the shared
 * list of recorded alerts, which has to be cleared before each count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/seams.h"
#include "drawing/geom/transform_text.h"

namespace {

// The writer returns the length the full text needs, not the length stored, so n must stay below
// the buffer size to serve as the length of the string.
std::string Format(const TransformHandle& h) {
    char buffer[256];
    const std::size_t n = FormatTransformText(h, buffer, sizeof(buffer));
    EXPECT_LT(n, sizeof(buffer));
    return std::string(buffer, n);
}

TEST(TransformText, Forms) {
    EXPECT_EQ(Format(TransformHandle()), "[]\r\n");
    EXPECT_EQ(Format(TransformHandle::Translation(12.5f, -3.0f)), "[12.5,-3]\r\n");
    TransformHandle m;
    m.Scale(2, 0.5f).Translate(1, 2);
    // The last row stays 1,2 because the translation is applied after the scale; the other order
    // would give 2,1.
    EXPECT_EQ(Format(m), "[2,0,0]\r\n[0,0.5,0]\r\n[1,2,1]\r\n");
    // Cut short: the length says how much room it needs.
    char small[5];
    EXPECT_EQ(FormatTransformText(TransformHandle::Translation(12.5f, -3.0f), small, sizeof(small)), 11u);
    EXPECT_STREQ(small, "[12.");
}

TEST(TransformText, ReadsTheForms) {
    struct Case {
        const char* text;
        bool identity;
        bool translation;
        float tx, ty, m11;
    };
    const Case cases[] = {
        {"[]", true, false, 0, 0, 1},
        {"  [ ]\n", true, false, 0, 0, 1},
        {"[2,3]", false, true, 2, 3, 1},
        {"[2 ; 3]", false, true, 2, 3, 1},  // any separator
        {"[1,0,0]\r\n[0,1,0]\r\n[5,6,1]\r\n", false, true, 5, 6, 1},
        {"[1,0,0]\r\n[0,1,0]\r\n[0,0,1]\r\n", true, false, 0, 0, 1},
        {"[2,0,0] [0,2,0] [1.25e2,-.5,1]", false, false, 125, -0.5f, 2},
    };
    for (const Case& c : cases) {
        // Starting from a translation by 7,7 shows that reading replaces the old contents; a
        // handle left alone would fail the identity rows.
        TransformHandle h = TransformHandle::Translation(7, 7);
        ParseTransformText(h, c.text, std::strlen(c.text));
        EXPECT_EQ(h.IsIdentity(), c.identity) << c.text;
        EXPECT_EQ(h.IsTranslation(), c.translation) << c.text;
        const TransformMatrix m = h.Numbers();
        EXPECT_EQ(m.tx, c.tx) << c.text;
        EXPECT_EQ(m.ty, c.ty) << c.text;
        EXPECT_EQ(m.m11, c.m11) << c.text;
    }
}

TEST(TransformText, Failures) {
    seam::ClearRecordedAlerts();
    struct Case {
        const char* text;
        std::int16_t error;
        bool alert;
    };
    // Two numbers may be closed by a bracket, but a third commits the text to nine, so "[1,2,3]"
    // fails where the fourth is wanted. In this table an alert goes only with a wrong or absent
    // bracket after the ninth number.
    const Case cases[] = {
        {"", kErrSilent, false},
        {"  (1,2)", kErrSilent, false},
        {"[1,2", kErrNoDigit, false},  // a third number is wanted where the text ends
        {"[1,2,3]", kErrNoDigit, false},
        {"[x]", kErrNoDigit, false},
        {"[1,0,0][0,1,0][0,0,1)", kErrSilent, true},
        {"[1,0,0][0,1,0][0,0,1", kErrSilent, true},
    };
    for (const Case& c : cases) {
        seam::ClearRecordedAlerts();
        TransformHandle h = TransformHandle::Translation(1, 1);
        EXPECT_EQ(RaisedBy([&] { ParseTransformText(h, c.text, std::strlen(c.text)); }), c.error) << c.text;
        EXPECT_EQ(seam::RecordedAlerts().size(), c.alert ? 1u : 0u) << c.text;
        // A failed size check above does not end the test, so the list is tested again before its
        // first entry is read.
        if (c.alert && !seam::RecordedAlerts().empty()) {
            EXPECT_EQ(seam::RecordedAlerts()[0], "Failure occur!!!");
        }
    }
    seam::ClearRecordedAlerts();
}

TEST(TransformText, RoundTrips) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> linear(-4.0f, 4.0f);
    std::uniform_real_distribution<float> move(-5000.0f, 5000.0f);
    for (int i = 0; i < 300; ++i) {
        TransformHandle h;
        // The cases turn in threes: a translation, a matrix without perspective, and one whose p1
        // is at most 4/64 = 0.0625 in size.
        if (i % 3 == 0) {
            h = TransformHandle::Translation(move(rng), move(rng));
        } else {
            TransformMatrix m;
            m.Set(move(rng), move(rng), linear(rng), linear(rng), linear(rng), linear(rng),
                  i % 3 == 2 ? linear(rng) / 64 : 0.0f, 0.0f, 1.0f);
            h = TransformHandle::Matrix(m);
        }
        const std::string text = Format(h);
        TransformHandle back;
        // The reader stops after the last "]", before the line end.
        EXPECT_EQ(ParseTransformText(back, text.data(), text.size()), text.size() - 2);
        const TransformMatrix a = h.Numbers();
        const TransformMatrix b = back.Numbers();
        // Ten truncated fraction digits carry floats of 0.01 or more exactly;
        // smaller ones (perspective terms) come back within a float step of 1e-10.
        const float na[9] = {a.tx, a.ty, a.m11, a.m12, a.m21, a.m22, a.p1, a.p2, a.w};
        const float nb[9] = {b.tx, b.ty, b.m11, b.m12, b.m21, b.m22, b.p1, b.p2, b.w};
        for (int k = 0; k < 9; ++k) {
            // Floats just above 0.01 lie about 9.3e-10 apart, so cutting less than 1e-10 off the
            // decimal text still leaves the same float nearest.
            if (std::fabs(na[k]) >= 0.01f)
                EXPECT_EQ(na[k], nb[k]) << text << " number " << k;
            else
                EXPECT_NEAR(na[k], nb[k], 2.5e-10) << text << " number " << k;
        }
    }
}

}  // namespace
