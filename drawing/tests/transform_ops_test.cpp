/*
 * Checks the operations of transform handles against plain 3x3 arithmetic in doubles. ToM3,
 * Product and Map form an independent reference: the operation under test changes a handle, and
 * ExpectMapsLike compares where the handle and the reference send nine points. Later tests fix
 * which form a handle ends in (identity, translation or matrix) and which records of the shared
 * gTransformStore stay live. That store outlives a single test, so page counts are compared with a
 * count taken earlier, not with a fixed number.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "core/failure_frames.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/view_mapping.h"

namespace {

using M3 = std::array<std::array<double, 3>, 3>;

M3 ToM3(const TransformMatrix& m) {
    return M3{{{m.m11, m.m12, m.p1}, {m.m21, m.m22, m.p2}, {m.tx, m.ty, m.w}}};
}

// Points are row vectors, so Product(a, b) applies a first and then b, the same order as
// a.Concat(b).
M3 Product(const M3& a, const M3& b) {
    M3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// The image of (x, y) under a row-vector matrix.
std::array<double, 2> Map(const M3& m, double x, double y) {
    const double X = x * m[0][0] + y * m[1][0] + m[2][0];
    const double Y = x * m[0][1] + y * m[1][1] + m[2][1];
    const double W = x * m[0][2] + y * m[1][2] + m[2][2];
    return {X / W, Y / W};
}

// The perspective terms are kept small so that the denominator stays away from zero at the sample
// points: with |x| up to 50 and |y| up to 40 it lies between 0.82 and 1.18. C++ leaves open the
// order in which the arguments draw from rng, so a seed need not give the same matrix under
// another compiler, and tests should not rely on particular entries.
TransformMatrix RandomMatrix(std::mt19937& rng, bool projective) {
    std::uniform_real_distribution<float> linear(-2.0f, 2.0f);
    std::uniform_real_distribution<float> move(-100.0f, 100.0f);
    std::uniform_real_distribution<float> perspective(-0.002f, 0.002f);
    TransformMatrix m;
    m.Set(move(rng), move(rng), linear(rng), linear(rng), linear(rng), linear(rng),
          projective ? perspective(rng) : 0.0f, projective ? perspective(rng) : 0.0f, 1.0f);
    return m;
}

// tolerance is relative to the size of the image plus `size` (the size of
// the numbers that float rounding cancels against).
void ExpectMapsLike(const TransformHandle& h, const M3& reference, double tolerance, double size = 1.0) {
    // Images are compared, not entries, because two projective matrices that differ by a common
    // factor are the same map. With tolerance 1e-4 and size 100, an image coordinate of 50 may be
    // off by 0.015.
    const M3 actual = ToM3(h.Numbers());
    for (double x : {-50.0, 0.0, 13.0}) {
        for (double y : {-20.0, 0.5, 40.0}) {
            const auto a = Map(actual, x, y);
            const auto r = Map(reference, x, y);
            EXPECT_NEAR(a[0], r[0], tolerance * (size + std::fabs(r[0]))) << x << "," << y;
            EXPECT_NEAR(a[1], r[1], tolerance * (size + std::fabs(r[1]))) << x << "," << y;
        }
    }
}

TEST(TransformOps, ConcatMatchesTheMatrixProduct) {
    std::mt19937 rng(1234);
    for (int i = 0; i < 200; ++i) {
        const bool projective = i % 2 == 1;
        const TransformMatrix a = RandomMatrix(rng, projective);
        const TransformMatrix b = RandomMatrix(rng, projective);
        TransformHandle ha = TransformHandle::Matrix(a);
        TransformHandle hb = TransformHandle::Matrix(b);
        ha.Concat(hb);
        ExpectMapsLike(ha, Product(ToM3(a), ToM3(b)), 1e-4);
        // A translation before and after a matrix.
        TransformHandle t = TransformHandle::Translation(3.5f, -7.0f);
        t.Concat(hb);
        ExpectMapsLike(t, Product(ToM3(TransformMatrix::FromTranslation(3.5f, -7.0f)), ToM3(b)), 1e-4);
        TransformHandle mt = TransformHandle::Matrix(b);
        mt.Concat(TransformHandle::Translation(3.5f, -7.0f));
        // A move after a projective matrix changes more than tx and ty: the product puts m11 + 3.5
        // * p1 into m11, for instance.
        ExpectMapsLike(mt, Product(ToM3(b), ToM3(TransformMatrix::FromTranslation(3.5f, -7.0f))), 1e-4);
    }
}

TEST(TransformOps, InvertUndoesTheTransform) {
    std::mt19937 rng(99);
    for (int i = 0; i < 200; ++i) {
        const TransformMatrix a = RandomMatrix(rng, i % 2 == 1);
        const M3 reference = ToM3(a);
        const double det = reference[0][0] * reference[1][1] - reference[0][1] * reference[1][0];
        if (std::fabs(det) < 0.3) continue;  // keep the float inverse well conditioned
        TransformHandle h = TransformHandle::Matrix(a);
        h.Invert();
        ASSERT_TRUE(h.IsMatrix());
        ExpectMapsLike(h, [&] {
            // The independent inverse: solve through the adjugate in doubles.
            const M3& m = reference;
            M3 inv{};
            const double d = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                             m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    // The cyclic indices give each cofactor its sign without a separate factor of
                    // -1, and taking rows from c and columns from r does the transposing. For r =
                    // 0, c = 1 this gives m[2][1] * m[0][2] - m[2][2] * m[0][1].
                    const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                    inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / d;
                }
            return inv;
        }(), 1e-4, 100.0);
        // A second check that needs no computed inverse: the matrix followed by its inverse has to
        // leave the points in place. The size of 100 matches the largest move RandomMatrix draws,
        // which has to cancel here.
        TransformHandle round = TransformHandle::Matrix(a);
        round.Concat(h);
        ExpectMapsLike(round, M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1e-4, 100.0);
    }
}

TEST(TransformOps, ElementaryOperationsComposeAfterTheTransform) {
    // Each operation on a random matrix agrees with the product by its
    // elementary matrix.
    std::mt19937 rng(7);
    const double c = std::cos(0.3), s = std::sin(0.3);
    const M3 rotation{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
    const M3 scale{{{2, 0, 0}, {0, -0.5, 0}, {0, 0, 1}}};
    // Shear's first argument lands in m21 and its second in m12, so Shear(0.5, 0.25) sends (2, 4)
    // to (4, 4.5).
    const M3 shear{{{1, 0.25, 0}, {0.5, 1, 0}, {0, 0, 1}}};
    const M3 mirror{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    const M3 move{{{1, 0, 0}, {0, 1, 0}, {4, -6, 1}}};
    for (int i = 0; i < 50; ++i) {
        for (int form = 0; form < 3; ++form) {
            TransformMatrix base = RandomMatrix(rng, i % 2 == 1);
            if (form == 0) base = TransformMatrix{};
            if (form == 1) base = TransformMatrix::FromTranslation(base.tx, base.ty);
            // The operations change the handle in place, so a new one is made from the same base
            // before each of them.
            auto make = [&] { return TransformHandle::Matrix(base); };
            TransformHandle h = make();
            ExpectMapsLike(h.RotateRadians(0.3f), Product(ToM3(base), rotation), 1e-5);
            h = make();
            ExpectMapsLike(h.Scale(2.0f, -0.5f), Product(ToM3(base), scale), 1e-5);
            h = make();
            ExpectMapsLike(h.Shear(0.5f, 0.25f), Product(ToM3(base), shear), 1e-5);
            h = make();
            ExpectMapsLike(h.Mirror(), Product(ToM3(base), mirror), 1e-5);
            h = make();
            ExpectMapsLike(h.Translate(4.0f, -6.0f), Product(ToM3(base), move), 1e-5);
        }
    }
}

TEST(TransformOps, FormsAndReductions) {
    TransformHandle h;
    h.Rotate(0);
    EXPECT_TRUE(h.IsIdentity());
    // A full turn is 65536 units and angles round to a multiple of four, as (a + 2) & ~3: 1
    // becomes 0 and leaves the identity, while 2 becomes 4 and makes a matrix.
    h.Rotate(1);
    EXPECT_TRUE(h.IsIdentity());
    h.Rotate(2);
    EXPECT_TRUE(h.IsMatrix());

    TransformHandle t = TransformHandle::Translation(3, 4);
    // A quarter turn takes x towards y, so the move (3, 4) becomes (-4, 3).
    t.Rotate(16384);
    ASSERT_TRUE(t.IsMatrix());
    const TransformMatrix r = t.Numbers();
    EXPECT_NEAR(r.tx, -4, 1e-6);
    EXPECT_NEAR(r.ty, 3, 1e-6);
    EXPECT_NEAR(r.m11, 0, 1e-6);
    EXPECT_NEAR(r.m12, 1, 1e-6);
    EXPECT_NEAR(r.m21, -1, 1e-6);
    EXPECT_NEAR(r.m22, 0, 1e-6);
    const TransformHandleValue matrixValue = t.Value();
    // 16384 + 49152 is a whole turn. The linear part is the identity again, so the handle goes
    // back to a translation and its matrix record has to be released.
    t.Rotate(49152);  // back to a pure move
    EXPECT_TRUE(t.IsTranslation());
    EXPECT_FALSE(gTransformStore.IsLive(matrixValue));

    TransformHandle moved;
    // Unlike the turn above, moves that cancel do not reduce the form: the handle remains a
    // translation by zero. The scales and mirrors below likewise remain matrices with unit
    // entries.
    moved.Translate(2, 0).Translate(-2, 0);
    ASSERT_TRUE(moved.IsTranslation());
    EXPECT_EQ(moved.Numbers().tx, 0.0f);

    TransformHandle scaled;
    scaled.Scale(2, 2).Scale(0.5f, 0.5f);
    ASSERT_TRUE(scaled.IsMatrix());
    EXPECT_EQ(scaled.Numbers().m11, 1.0f);

    TransformHandle unit;
    EXPECT_TRUE(unit.Scale(1, 1).IsIdentity());
    TransformHandle keep = TransformHandle::Translation(1, 1);
    EXPECT_TRUE(keep.Scale(1, 1).IsTranslation());

    TransformHandle mirrored;
    mirrored.Mirror().Mirror();
    ASSERT_TRUE(mirrored.IsMatrix());
    EXPECT_EQ(mirrored.Numbers().m22, 1.0f);

    TransformHandle a, b;
    EXPECT_TRUE(a.Concat(b).IsIdentity());
}

TEST(TransformOps, SetPerspectiveMapsTheUnitSquare) {
    TransformHandle h;
    EXPECT_TRUE(h.SetPerspective(0, 0, 0, 1, 1, 0, 1, 1).IsIdentity());
    // The arguments are the images of (0, 0), (0, 1), (1, 0) and (1, 1), in that order. Here the
    // last is the sum of the middle two less the first, (40 + 12 - 10, 8 + 30 - 10) = (42, 28), so
    // no perspective is needed.
    h.SetPerspective(10, 10, 12, 30, 40, 8, 42, 28);  // a parallelogram
    ASSERT_TRUE(h.IsMatrix());
    EXPECT_EQ(h.Numbers().p1, 0.0f);
    EXPECT_EQ(h.Numbers().p2, 0.0f);
    struct Case {
        float q[8];
    };
    const Case cases[] = {{{0, 0, -1, 10, 12, 1, 9, 12}}, {{5, 5, 5, 20, 30, 6, 22, 18}}, {{0, 0, 0, 1, 1, 0, 1, 1}}};
    for (const Case& c : cases) {
        TransformHandle p;
        p.SetPerspective(c.q[0], c.q[1], c.q[2], c.q[3], c.q[4], c.q[5], c.q[6], c.q[7]);
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
            const FloatPoint image = TransformPoint(p, FloatPoint{corners[k][0], corners[k][1]});
            EXPECT_NEAR(image.x, c.q[2 * k], 1e-4) << k;
            EXPECT_NEAR(image.y, c.q[2 * k + 1], 1e-4) << k;
        }
    }
    // Images of (1, 0), (0, 1) and (1, 1) collinear: the affine map of three corners.
    TransformHandle flat;
    // The three images lie on x + y = 2. The fourth corner is given up: the affine map of the
    // others sends (1, 1) to (2, 2), not to the requested (1, 1).
    flat.SetPerspective(0, 0, 0, 2, 2, 0, 1, 1);
    EXPECT_EQ(flat.Numbers().p1, 0.0f);
    EXPECT_EQ(flat.Numbers().p2, 0.0f);
    const FloatPoint image = TransformPoint(flat, FloatPoint{1, 0});
    EXPECT_NEAR(image.x, 2, 1e-6);
    EXPECT_NEAR(image.y, 0, 1e-6);
}

TEST(TransformOps, SingularInvertsToIdentityAndScaleFactor) {
    TransformHandle singular = TransformHandle::Matrix([] {
        TransformMatrix m;
        // The linear part has rows (0, 0) and (3, 4), so its determinant is 0.
        m.Set(1, 2, 0, 0, 3, 4, 0, 0, 1);
        return m;
    }());
    EXPECT_TRUE(singular.Invert().IsIdentity());

    TransformHandle scaled;
    EXPECT_DOUBLE_EQ(scaled.Scale(2, 2).ScaleFactor(), 2.0);
    TransformHandle turned;
    // A turn changes no lengths, yet an eighth of a turn gives sqrt(2). That agrees with the width
    // of the box around the turned unit square, cos 45 + sin 45 degrees.
    EXPECT_NEAR(turned.Rotate(8192).ScaleFactor(), std::sqrt(2.0), 1e-6);
    EXPECT_EQ(TransformHandle::Translation(5, 5).ScaleFactor(), 1.0);
    // A vanishing denominator does not give an infinite factor.
    TransformMatrix m;
    // The denominator 0.5x + 0.5y - 1 is zero at (1, 1).
    m.Set(0, 0, 2, 0, 0, 2, 0.5f, 0.5f, -1.0f);
    EXPECT_DOUBLE_EQ(TransformHandle::Matrix(m).ScaleFactor(), 2.0);
}

TEST(TransformHandles, CopiesEqualityAndOwnership) {
    const auto before = gTransformStore.PageCount(false);
    TransformHandle a = TransformHandle::Translation(1, 2);
    TransformHandle b;
    b.CopyFrom(a);
    EXPECT_NE(a.Value(), b.Value());
    EXPECT_TRUE(a.Equals(b));
    b.Assign(b);  // itself: nothing happens
    EXPECT_TRUE(gTransformStore.IsLive(b.Value()));
    EXPECT_TRUE(a.Equals(b));

    // AddMatrix stores the record without reducing it, which is how a matrix holding identity
    // numbers can exist. Equals tells it from the plain identity handle, yet finds a matrix and a
    // translation with the same numbers equal.
    TransformHandle identityMatrix = TransformHandle::Adopt(gTransformStore.AddMatrix(TransformMatrix{}));
    TransformHandle identity;
    EXPECT_FALSE(identity.Equals(identityMatrix));
    EXPECT_TRUE(identityMatrix.Equals(identityMatrix));
    TransformHandle asMatrix = TransformHandle::Adopt(gTransformStore.AddMatrix(TransformMatrix::FromTranslation(1, 2)));
    EXPECT_TRUE(asMatrix.Equals(a));

    const TransformHandleValue old = b.Value();
    b.Assign(identityMatrix);
    EXPECT_FALSE(gTransformStore.IsLive(old));
    EXPECT_TRUE(b.IsMatrix());
    {
        TransformHandle scoped = TransformHandle::Translation(9, 9);
        const TransformHandleValue v = scoped.Value();
        // The move hands over the record itself and leaves the source as the identity, so the two
        // handles do not both own it.
        TransformHandle moved = std::move(scoped);
        EXPECT_EQ(moved.Value(), v);
        EXPECT_TRUE(scoped.IsIdentity());
    }
    EXPECT_EQ(gTransformStore.PageCount(false), before);
    EXPECT_TRUE(gTransformStore.CheckInvariants());
}

TEST(TransformHandles, AFailedAllocationKeepsTheOldTransform) {
    // Fill the translation pool's free slots so that the next record needs a page.
    std::vector<TransformHandle> filler;
    // PageCount(false) and AddMatrix both work on the matrix pool, which is where Rotate has to
    // put its result. The filler keeps its handles alive because a released slot would let the
    // rotation succeed without a new page.
    while (true) {
        const auto pages = gTransformStore.PageCount(false);
        TransformHandle next = TransformHandle::Adopt(gTransformStore.AddMatrix(TransformMatrix{}));
        const bool opened = gTransformStore.PageCount(false) != pages;
        filler.push_back(std::move(next));
        if (opened) break;
    }
    // The last page just opened; fill it too.
    for (int i = 0; i < 7; ++i) filler.push_back(TransformHandle::Adopt(gTransformStore.AddMatrix(TransformMatrix{})));
    TransformHandle t = TransformHandle::Translation(3, 4);
    // Armed after t is made, so that the failure hits the rotation, which needs a matrix record to
    // replace the translation. The old record must not be given up before the new one exists, and
    // the heap is reset before the checks go on.
    RuntimeHeapTestFailAfter(0);
    EXPECT_EQ(RTryCatch([&] { t.Rotate(16384); }), kErrNoMemory);
    RuntimeHeapTestReset();
    ASSERT_TRUE(t.IsTranslation());
    EXPECT_EQ(t.Numbers().tx, 3.0f);
    EXPECT_TRUE(gTransformStore.CheckInvariants());
}

}  // namespace
