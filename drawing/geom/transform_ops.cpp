// TransformHandle: ownership, comparison and the composing operations.
#include <algorithm>
#include <cmath>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/seams.h"
#include "drawing/geom/sine_table.h"
#include "drawing/geom/transform_store.h"

namespace {


}  // namespace

// Handles hold values that refer to records in the global gTransformStore, and the composing
// operations here change those records. A value of 0 stands for identity and a nonzero one for a
// translation or a full matrix, so operations branch on the form. Points are row vectors: x' =
// x*m11 + y*m21 + tx and y' = x*m12 + y*m22 + ty, both divided by x*p1 + y*p2 + w. A composing
// call applies the existing transform first and the new step second, and returns the handle so
// that calls chain in reading order. Some results pass through Reduce, which falls back to a
// translation when the numbers allow it.
TransformHandle& TransformHandle::operator=(TransformHandle&& other) noexcept {
    // Without this test a self-move would release its own record and end as identity.
    if (this != &other) {
        Release();
        value_ = other.value_;
        other.value_ = 0;
    }
    return *this;
}

TransformHandle TransformHandle::Adopt(TransformHandleValue value) { return TransformHandle(value); }

TransformHandle TransformHandle::Translation(float tx, float ty) {
    return TransformHandle(gTransformStore.NewTranslation(tx, ty));
}

TransformHandle TransformHandle::Matrix(const TransformMatrix& m) { return TransformHandle(gTransformStore.NewMatrix(m)); }

// Gives the value up without releasing it, so the caller takes over the record and this handle
// becomes identity.
TransformHandleValue TransformHandle::Detach() {
    const TransformHandleValue value = value_;
    value_ = 0;
    return value;
}

TransformMatrix TransformHandle::Numbers() const { return gTransformStore.MatrixOf(value_); }

void TransformHandle::Release() {
    const TransformHandleValue value = value_;
    value_ = 0;
    gTransformStore.Release(value);
}

// The release is skipped when the new value equals the old one, because it would give up the
// record the handle still refers to.
void TransformHandle::Replace(TransformHandleValue newValue) {
    const TransformHandleValue old = value_;
    value_ = newValue;
    if (old != newValue) gTransformStore.Release(old);
}

// Adds other's numbers to the store again instead of sharing its value, so each handle has a value
// of its own to release. An identity source leaves fresh at 0, and Replace then just drops the old
// record.
TransformHandle& TransformHandle::CopyFrom(const TransformHandle& other) {
    if (&other == this) return *this;
    TransformHandleValue fresh = 0;
    if (other.IsTranslation()) {
        // Copied out by value, so the add does not read through a pointer into the store it is
        // changing.
        const TranslationRecord numbers = *gTransformStore.LookupTranslation(other.value_);
        fresh = gTransformStore.AddTranslation(numbers);
    } else if (other.IsMatrix()) {
        const TransformMatrix numbers = *gTransformStore.LookupMatrix(other.value_);
        fresh = gTransformStore.AddMatrix(numbers);
    }
    Replace(fresh);
    return *this;
}

bool TransformHandle::Equals(const TransformHandle& other) const {
    if (value_ == other.value_) return true;
    // Identity is matched by value alone: a matrix that happens to hold identity numbers does not
    // equal a handle of 0.
    if (value_ == 0 || other.value_ == 0) return false;
    if (IsTranslation() && other.IsTranslation()) {
        const TranslationRecord* a = gTransformStore.LookupTranslation(value_);
        const TranslationRecord* b = gTransformStore.LookupTranslation(other.value_);
        return a->tx == b->tx && a->ty == b->ty;
    }
    // Mixed forms are compared as full matrices, so a translation by (3, 4) equals a matrix with
    // that tx and ty and an otherwise identity content. The comparison is exact, without
    // tolerance.
    const TransformMatrix a = Numbers();
    const TransformMatrix b = other.Numbers();
    return a.tx == b.tx && a.ty == b.ty && a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 &&
           a.m22 == b.m22 && a.p1 == b.p1 && a.p2 == b.p2 && a.w == b.w;
}

// Stores m as the handle's new transform in the simplest form. The translation test comes first,
// so a matrix whose rotation or scale has cancelled out stops being a matrix; otherwise an
// existing matrix record is overwritten in place and keeps its value.
void TransformHandle::Reduce(const TransformMatrix& m) {
    if (m.IsFuzzyTranslation()) {
        value_ = gTransformStore.SetTranslation(value_, m.tx, m.ty);
    } else if (IsMatrix()) {
        *gTransformStore.LookupMatrix(value_) = m;
    } else {
        Replace(gTransformStore.AddMatrix(m));
    }
}

TransformHandle& TransformHandle::Translate(float dx, float dy) {
    if (value_ == 0) {
        value_ = gTransformStore.NewTranslation(dx, dy);
    } else if (IsTranslation()) {
        TranslationRecord* t = gTransformStore.LookupTranslation(value_);
        t->tx = ToFloat(static_cast<double>(t->tx) + dx);
        t->ty = ToFloat(static_cast<double>(t->ty) + dy);
    } else {
        TransformMatrix* m = gTransformStore.LookupMatrix(value_);
        // The offset is weighted by the perspective column because the divide comes later. With tx
        // = 10, w = 2 and dx = 5, tx becomes 20, and 20 / 2 = 10 is the old 10 / 2 plus 5. For p1
        // = p2 = 0 and w = 1 this is a plain addition to tx and ty.
        m->tx = ToFloat(m->tx + static_cast<double>(m->w) * dx);
        m->ty = ToFloat(m->ty + static_cast<double>(m->w) * dy);
        m->m11 = ToFloat(m->m11 + static_cast<double>(m->p1) * dx);
        m->m12 = ToFloat(m->m12 + static_cast<double>(m->p1) * dy);
        m->m21 = ToFloat(m->m21 + static_cast<double>(m->p2) * dx);
        m->m22 = ToFloat(m->m22 + static_cast<double>(m->p2) * dy);
    }
    return *this;
}

namespace {

// this then the rotation with cosine c and sine s.
TransformMatrix RotatedNumbers(const TransformMatrix& a, double c, double s, bool translation) {
    TransformMatrix m = translation ? TransformMatrix::FromTranslation(a.tx, a.ty) : a;
    // Both lines read a, not m, since the new tx must not feed into ty. For (10, 0) with c = 0 and
    // s = 1 the result is (0, 10). The perspective entries stay as they are, because a rotation
    // does not touch the divisor.
    m.tx = ToFloat(a.tx * c - a.ty * s);
    m.ty = ToFloat(a.ty * c + a.tx * s);
    if (translation) {
        m.Set(m.tx, m.ty, ToFloat(c), ToFloat(s), ToFloat(-s), ToFloat(c), 0.0f, 0.0f, 1.0f);
    } else {
        m.m11 = ToFloat(a.m11 * c - a.m12 * s);
        m.m12 = ToFloat(a.m12 * c + a.m11 * s);
        m.m21 = ToFloat(a.m21 * c - a.m22 * s);
        m.m22 = ToFloat(a.m21 * s + a.m22 * c);
    }
    return m;
}

}  // namespace

TransformHandle& TransformHandle::RotateRadians(float angle) {
    // Rounded to float before use, so a fresh matrix and a composed one get the same cosine and
    // sine.
    const float c = ToFloat(std::cos(static_cast<double>(angle)));
    const float s = ToFloat(std::sin(static_cast<double>(angle)));
    if (value_ == 0) {
        value_ = gTransformStore.NewMatrix(0.0f, 0.0f, c, s, -s, c, 0.0f, 0.0f, 1.0f);
    } else {
        Reduce(RotatedNumbers(Numbers(), c, s, IsTranslation()));
    }
    return *this;
}

// Same composition as RotateRadians, but the sine and cosine come from the table lookup for a
// 16-bit angle.
TransformHandle& TransformHandle::Rotate(std::uint16_t angle) {
    const SinCos sc = LookupSinCos(angle);
    const float c = ToFloat(sc.cos);
    const float s = ToFloat(sc.sin);
    if (value_ == 0) {
        value_ = gTransformStore.NewMatrix(0.0f, 0.0f, c, s, -s, c, 0.0f, 0.0f, 1.0f);
    } else {
        Reduce(RotatedNumbers(Numbers(), c, s, IsTranslation()));
    }
    return *this;
}

TransformHandle& TransformHandle::Scale(float sx, float sy) {
    if (value_ == 0) {
        value_ = gTransformStore.NewMatrix(0.0f, 0.0f, sx, 0.0f, 0.0f, sy, 0.0f, 0.0f, 1.0f);
    } else if (IsTranslation()) {
        const TranslationRecord t = *gTransformStore.LookupTranslation(value_);
        TransformMatrix m;
        m.Set(ToFloat(static_cast<double>(t.tx) * sx), ToFloat(static_cast<double>(t.ty) * sy), sx, 0.0f, 0.0f, sy, 0.0f,
              0.0f, 1.0f);
        // A scale close enough to 1 on both axes leaves the handle a translation.
        Reduce(m);
    } else {
        // Scales the x column by sx and the y column by sy, in place and without Reduce. A matrix
        // scaled by 2 and then by 0.5 therefore remains a matrix.
        TransformMatrix* m = gTransformStore.LookupMatrix(value_);
        m->m11 = ToFloat(static_cast<double>(m->m11) * sx);
        m->m21 = ToFloat(static_cast<double>(m->m21) * sx);
        m->tx = ToFloat(static_cast<double>(m->tx) * sx);
        m->m12 = ToFloat(static_cast<double>(m->m12) * sy);
        m->m22 = ToFloat(static_cast<double>(m->m22) * sy);
        m->ty = ToFloat(static_cast<double>(m->ty) * sy);
    }
    return *this;
}

TransformHandle& TransformHandle::Shear(float a, float b) {
    if (value_ == 0) {
        value_ = gTransformStore.NewMatrix(0.0f, 0.0f, 1.0f, b, a, 1.0f, 0.0f, 0.0f, 1.0f);
    } else if (IsTranslation()) {
        const TranslationRecord t = *gTransformStore.LookupTranslation(value_);
        TransformMatrix m;
        // x gains a times y and y gains b times x, both from the old values: (10, 4) with a = b =
        // 1 gives (14, 14).
        m.Set(ToFloat(t.tx + static_cast<double>(t.ty) * a), ToFloat(t.ty + static_cast<double>(t.tx) * b), 1.0f, b, a, 1.0f,
              0.0f, 0.0f, 1.0f);
        Reduce(m);
    } else {
        TransformMatrix* m = gTransformStore.LookupMatrix(value_);
        // The copy keeps the old entries, since each new entry needs its partner from before the
        // shear.
        const TransformMatrix o = *m;
        m->m11 = ToFloat(o.m11 + static_cast<double>(o.m12) * a);
        m->m12 = ToFloat(o.m12 + static_cast<double>(o.m11) * b);
        m->m21 = ToFloat(o.m21 + static_cast<double>(o.m22) * a);
        m->m22 = ToFloat(o.m22 + static_cast<double>(o.m21) * b);
        m->tx = ToFloat(o.tx + static_cast<double>(o.ty) * a);
        m->ty = ToFloat(o.ty + static_cast<double>(o.tx) * b);
    }
    return *this;
}

TransformHandle& TransformHandle::Mirror() {
    if (value_ == 0) {
        value_ = gTransformStore.NewMatrix(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f);
    } else if (IsTranslation()) {
        const TranslationRecord t = *gTransformStore.LookupTranslation(value_);
        TransformMatrix m;
        m.Set(t.tx, -t.ty, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f);
        // Goes straight to a matrix without Reduce, as an m22 of -1 can never be a translation.
        Replace(gTransformStore.AddMatrix(m));
    } else {
        TransformMatrix* m = gTransformStore.LookupMatrix(value_);
        m->m12 = -m->m12;
        m->m22 = -m->m22;
        m->ty = -m->ty;
    }
    return *this;
}

// Replaces the current transform, rather than composing with it, by the map from the unit square
// to a quadrilateral: (0,0), (0,1), (1,0) and (1,1) go to the corners with the matching suffix.
TransformHandle& TransformHandle::SetPerspective(float x00, float y00, float x01, float y01, float x10, float y10,
                                                 float x11, float y11) {
    // sx and sy measure how far the corners are from a parallelogram; when both are 0, g and h are
    // 0 and the map is affine. The intermediate values are rounded to float on purpose-relevant
    // steps, so removing a ToFloat changes the low digits of the result.
    const double sx = ToFloat(static_cast<double>(x10) - x00 - x11 + x01);
    const double sy = ToFloat(static_cast<double>(y10) - y00 - y11 + y01);
    const double ux = ToFloat(static_cast<double>(x11) - x10);
    const double uy = ToFloat(static_cast<double>(y11) - y10);
    const double vx = ToFloat(static_cast<double>(x11) - x01);
    const double vy = ToFloat(static_cast<double>(y11) - y01);
    const double d = ToFloat(ux * vy - uy * vx);
    double g = 0.0;
    double h = 0.0;
    // g and h solve g*u + h*v = s for x and y. Corners (0,0), (0,1), (2,0), (1,1) give s = (1, 0),
    // d = -1, g = 0 and h = 1, and (1,1) maps to (2/2, 2/2). When d is near zero both stay 0, and
    // the map follows the first three corners alone.
    if (!IsFuzzyZero(d, gFuzzy3e9)) {
        g = ToFloat((sx * vy - sy * vx) / d);
        h = ToFloat((sy * ux - sx * uy) / d);
    }
    TransformMatrix m;
    m.Set(x00, y00, ToFloat(x10 * (1.0 + g) - x00), ToFloat(y10 * (1.0 + g) - y00), ToFloat(x01 * (1.0 + h) - x00),
          ToFloat(y01 * (1.0 + h) - y00), ToFloat(g), ToFloat(h), 1.0f);
    Reduce(m);
    return *this;
}

TransformHandle& TransformHandle::Invert() {
    if (value_ == 0) return *this;
    if (IsTranslation()) {
        TranslationRecord* t = gTransformStore.LookupTranslation(value_);
        t->tx = -t->tx;
        t->ty = -t->ty;
        return *this;
    }
    TransformMatrix* r = gTransformStore.LookupMatrix(value_);
    const TransformMatrix m = *r;
    // k1, k2 and k3 are the cofactors of the perspective column, so they give both the determinant
    // d and the last row of the inverse. For a scale of 2 with tx = 10: k2 = 4, k3 = -20, d = 4,
    // hence tx = -5 and m11 = 0.5.
    const double k1 = ToFloat(static_cast<double>(m.tx) * m.m12 - static_cast<double>(m.ty) * m.m11);
    const double k2 = ToFloat(static_cast<double>(m.m11) * m.m22 - static_cast<double>(m.m12) * m.m21);
    const double k3 = ToFloat(static_cast<double>(m.ty) * m.m21 - static_cast<double>(m.tx) * m.m22);
    const double d = ToFloat(m.w * k2 + m.p2 * k1 + m.p1 * k3);
    // A matrix with no usable inverse turns into identity, and the return value does not tell the
    // caller so.
    if (IsFuzzyZero(d, gFuzzy5e12)) {
        Release();
        return *this;
    }
    const double tx = m.tx, ty = m.ty, m11 = m.m11, m12 = m.m12, m21 = m.m21, m22 = m.m22;
    const double p1 = m.p1, p2 = m.p2, w = m.w;
    r->Set(ToFloat(k3 / d), ToFloat(k1 / d), ToFloat((m22 * w - ty * p2) / d), ToFloat((ty * p1 - m12 * w) / d),
           ToFloat((tx * p2 - w * m21) / d), ToFloat((m11 * w - tx * p1) / d), ToFloat((p2 * m12 - m22 * p1) / d),
           ToFloat((m21 * p1 - m11 * p2) / d), ToFloat(k2 / d));
    return *this;
}

TransformHandle& TransformHandle::Concat(const TransformHandle& other) {
    if (value_ == 0) return CopyFrom(other);
    if (other.value_ == 0) return *this;
    if (other.IsTranslation()) {
        // Copied first, so concatenating a translation with itself doubles it correctly.
        const TranslationRecord o = *gTransformStore.LookupTranslation(other.value_);
        if (IsTranslation()) {
            TranslationRecord* t = gTransformStore.LookupTranslation(value_);
            t->tx = ToFloat(static_cast<double>(t->tx) + o.tx);
            t->ty = ToFloat(static_cast<double>(t->ty) + o.ty);
            return *this;
        }
        return Translate(o.tx, o.ty);
    }
    const TransformMatrix o = *gTransformStore.LookupMatrix(other.value_);
    if (IsTranslation()) {
        const TranslationRecord t = *gTransformStore.LookupTranslation(value_);
        const double tx = t.tx, ty = t.ty;
        // The upper rows of a translation are those of identity, so the product differs from o
        // only in tx, ty and w. Translating by 10 and then scaling by 2 gives tx = 20.
        TransformMatrix m = o;
        m.tx = ToFloat(tx * o.m11 + ty * o.m21 + o.tx);
        m.ty = ToFloat(tx * o.m12 + ty * o.m22 + o.ty);
        m.w = ToFloat(tx * o.p1 + ty * o.p2 + o.w);
        Replace(gTransformStore.NewMatrix(m));
        return *this;
    }
    TransformMatrix* r = gTransformStore.LookupMatrix(value_);
    const TransformMatrix a = *r;
    // Sums in double and rounds once per entry. The rows are (m11, m12, p1), (m21, m22, p2) and
    // (tx, ty, w), and the result is not reduced.
    auto dot = [](double x0, double y0, double z0, double x1, double y1, double z1) {
        return ToFloat(x0 * x1 + y0 * y1 + z0 * z1);
    };
    // Rows of a times the columns of o.
    r->Set(dot(a.tx, a.ty, a.w, o.m11, o.m21, o.tx), dot(a.tx, a.ty, a.w, o.m12, o.m22, o.ty),
           dot(a.m11, a.m12, a.p1, o.m11, o.m21, o.tx), dot(a.m11, a.m12, a.p1, o.m12, o.m22, o.ty),
           dot(a.m21, a.m22, a.p2, o.m11, o.m21, o.tx), dot(a.m21, a.m22, a.p2, o.m12, o.m22, o.ty),
           dot(a.m11, a.m12, a.p1, o.p1, o.p2, o.w), dot(a.m21, a.m22, a.p2, o.p1, o.p2, o.w),
           dot(a.tx, a.ty, a.w, o.p1, o.p2, o.w));
    return *this;
}

// Estimates the enlargement as one number: the larger reach of the two axis rows, divided by the
// perspective divisor at (1, 1). A scale of (2, 3) gives 3, while identity and translations give
// 1.
double TransformHandle::ScaleFactor() const {
    if (!IsMatrix()) return 1.0;
    const TransformMatrix m = *gTransformStore.LookupMatrix(value_);
    const double r1 = std::max({std::fabs(double{m.m11}), std::fabs(double{m.m12}), std::fabs(double{m.m11} + m.m12)});
    const double r2 = std::max({std::fabs(double{m.m21}), std::fabs(double{m.m22}), std::fabs(double{m.m21} + m.m22)});
    double denominator = static_cast<double>(m.p1) + m.p2 + m.w;
    // A vanishing denominator would make widths and tolerances infinite.
    if (IsFuzzyZero(denominator, gFuzzy3e9)) denominator = 1.0;
    return std::max(r1, r2) / denominator;
}

