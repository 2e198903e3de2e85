/*
 * Turns a transform into bracketed text and back. Write picks one of three layouts from the kind
 * of handle, and Read tells them apart by what follows the opening bracket and the second number.
 * The two buffer functions put a memory stream around the same pair. Read builds its result
 * through the store's reducing calls, so three rows of text can come back as a translation or the
 * identity.
 */
#include "drawing/geom/transform_text.h"

#include <cstring>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/stream.h"

#include "drawing/seams.h"

void TransformHandle::Write(RStream& sink) const {
    FractionDigitsScope digits(sink, 10);
    auto row = [&sink](float a, float b, float c) {
        sink.WriteCString("[");
        sink.WriteFloat(a);
        sink.WriteCString(",");
        sink.WriteFloat(b);
        sink.WriteCString(",");
        sink.WriteFloat(c);
        sink.WriteCString("]\r\n");
    };
    if (value_ == 0) {
        sink.WriteCString("[]\r\n");
    } else if (IsTranslation()) {
        const TranslationRecord* t = gTransformStore.LookupTranslation(value_);
        sink.WriteCString("[");
        sink.WriteFloat(t->tx);
        sink.WriteCString(",");
        sink.WriteFloat(t->ty);
        sink.WriteCString("]\r\n");
    } else {
        const TransformMatrix m = *gTransformStore.LookupMatrix(value_);
        // Rows follow the matrix layout, not the field order of the record, so the offsets come
        // last. Read must assign its numbers in this same order.
        row(m.m11, m.m12, m.p1);
        row(m.m21, m.m22, m.p2);
        row(m.tx, m.ty, m.w);
    }
}

void TransformHandle::Read(RStream& source) {
    constexpr std::uint32_t kEndFlag = 1;
    constexpr std::uint32_t kErrorFlag = 2;
    // The old record goes before anything is parsed, so an error raised before Replace leaves the
    // identity.
    Release();
    char c = source.SkipBlanks();
    if (source.Flags() != 0 || c != '[') RaiseError(kErrSilent, 0);  // not a transform: silently
    c = source.SkipBlanks();
    if (c != ']' || (source.Flags() & kEndFlag) != 0) {
        double a = 0, b = 0;
        // This character already belongs to the first number, so ReadDouble needs it back.
        if ((source.Flags() & kEndFlag) == 0) source.Unread(c);
        a = source.ReadDouble();
        source.SkipBlanks();
        b = source.ReadDouble();
        c = source.SkipBlanks();
        // A bracket after two numbers ends a translation; otherwise the two were m11 and m12 of a
        // first row.
        if (c == ']') {
            Replace(gTransformStore.NewTranslation(static_cast<float>(a), static_cast<float>(b)));
        } else {
            double p1 = 0, m21 = 0, m22 = 0, p2 = 0, tx = 0, ty = 0, w = 0;
            p1 = source.ReadDouble();
            // Between rows two characters are taken, the closing bracket and the next opening one;
            // within a row just the comma.
            source.SkipBlanks();
            source.SkipBlanks();
            m21 = source.ReadDouble();
            source.SkipBlanks();
            m22 = source.ReadDouble();
            source.SkipBlanks();
            p2 = source.ReadDouble();
            source.SkipBlanks();
            source.SkipBlanks();
            tx = source.ReadDouble();
            source.SkipBlanks();
            ty = source.ReadDouble();
            source.SkipBlanks();
            w = source.ReadDouble();
            c = source.SkipBlanks();
            auto f = [](double v) { return static_cast<float>(v); };
            // The rows [1,0,0], [0,1,0], [5,6,1] end up as the translation (5, 6).
            Replace(gTransformStore.NewMatrix(f(tx), f(ty), f(a), f(b), f(m21), f(m22), f(p1), f(p2), f(w)));
        }
    }
    // The result is already stored when this test runs. The end flag alone is accepted, since text
    // may stop right after the bracket.
    if ((source.Flags() & kErrorFlag) != 0 || c != ']') FailureOccurred();  // a malformed end
}

std::size_t FormatTransformText(const TransformHandle& transform, char* buffer, std::size_t capacity) {
    RMemoryStream stream;
    transform.Write(stream);
    const std::size_t length = static_cast<std::size_t>(stream.Offset());
    if (capacity > 0) {
        // One byte is kept for the terminator: the four characters of the identity text fit a
        // capacity of 5, while a capacity of 4 keeps three. With capacity 0 the buffer is not
        // touched, so a caller can measure first.
        const std::size_t kept = length < capacity ? length : capacity - 1;
        stream.Seek(0, 0);
        stream.Read(buffer, static_cast<std::int32_t>(kept));
        buffer[kept] = '\0';
    }
    return length;
}

std::size_t ParseTransformText(TransformHandle& transform, const char* text, std::size_t length) {
    if (length == 0) {
        RMemoryStream stream("");
        transform.Read(stream);
        return 0;
    }
    RMemoryStream stream(const_cast<char*>(text), static_cast<std::int32_t>(length), 1);
    transform.Read(stream);
    return static_cast<std::size_t>(stream.Tell());
}
