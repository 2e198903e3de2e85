/*
 * Keeps path anchors as parallel arrays of keys, points and optional values under one count, and
 * copies, sorts, reads and writes them. One index addresses the same anchor in each array, so
 * sorting swaps them together. AllocValues takes its size from count, so the count must be set
 * first, by Allocate or Read. A count for which IsSinglePoint holds stands for one point without a
 * key, and Read and Write give it a branch of its own.
 */
#include "drawing/geom/anchor_list.h"

#include <utility>

#include "core/failure_frames.h"
#include "core/stream.h"
#include "drawing/seams.h"

namespace {

// An empty source returns early, so an empty result from Clone can only mean that the copy failed,
// and that raises.
template <class T>
GeomArray<T> CloneOrRaise(const GeomArray<T>& source) {
    if (!source) return GeomArray<T>();
    GeomArray<T> copy = source.Clone();
    if (!copy) RaiseError(kErrNoMemory, 0);
    return copy;
}

// Going through unsigned gives negative numbers a defined low byte: 257 yields 1 and -1 yields
// 255.
std::uint8_t LowByte(std::int32_t value) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF); }

}  // namespace

AnchorList AnchorList::Copy() const {
    AnchorList copy;
    // For other counts the arrays are not cloned and only the count is carried over.
    if (count >= 1 || IsSinglePoint()) {
        copy.keys = CloneOrRaise(keys);
        copy.points = CloneOrRaise(points);
        copy.values = CloneOrRaise(values);
    }
    copy.count = count;
    return copy;
}

void AnchorList::Clear() {
    keys.Clear();
    points.Clear();
    values.Clear();
    count = 0;
}

void AnchorList::SortByKey() {
    if (count < 2 || keys.Size() < static_cast<std::size_t>(count) || points.Size() < static_cast<std::size_t>(count))
        return;
    // Values are optional; an array shorter than count is left alone, so the swaps never reach
    // past its end.
    const bool withValues = values.Size() >= static_cast<std::size_t>(count);
    // Each pass moves the largest remaining key to the end, so the next stops one place earlier:
    // 3, 1, 2 is in order after the first pass.
    for (std::int32_t i = 0; i <= count - 2; ++i)
        for (std::int32_t j = 0; j <= count - 2 - i; ++j) {
            // Equal keys are not swapped, so anchors with the same key keep their order.
            if (keys[j + 1] >= keys[j]) continue;
            std::swap(keys[j], keys[j + 1]);
            std::swap(points[j], points[j + 1]);
            if (withValues) std::swap(values[j], values[j + 1]);
        }
}

void AnchorList::AllocValues() {
    if (count < 1) return;
    values = GeomArray<float>::MakeOrRaise(static_cast<std::size_t>(count));
}

void AnchorList::Allocate(std::int32_t n) {
    if (n < 1) {
        Clear();
        return;
    }
    // Both arrays are made before either is stored, so a raise on the second leaves the list as it
    // was.
    GeomArray<double> newKeys = GeomArray<double>::MakeOrRaise(static_cast<std::size_t>(n));
    GeomArray<PathPoint> newPoints = GeomArray<PathPoint>::MakeOrRaise(static_cast<std::size_t>(n));
    keys = std::move(newKeys);
    points = std::move(newPoints);
    // The old values belong to the old anchors. A caller that needs new ones calls AllocValues
    // after this.
    values.Clear();
    count = static_cast<std::int16_t>(n);
}

RStream& AnchorList::Read(RStream& stream) {
    Clear();
    count = static_cast<std::int16_t>(stream.ReadLong());
    // A single point is stored as "@", x, y and flags, with neither the "a" nor a key.
    if (IsSinglePoint()) {
        points = GeomArray<PathPoint>::MakeOrRaise(1);
        if (stream.SkipBlanks() != '@') {
            AlertMsg("bad anchorage");
            Clear();
            return stream;
        }
        points[0].x = static_cast<float>(stream.ReadDouble());
        points[0].y = static_cast<float>(stream.ReadDouble());
        points[0].flags = LowByte(stream.ReadLong());
        return stream;
    }
    if (count <= 0) return stream;
    // The count is a 16-bit number: at most 32,767 anchors, each read from
    // the stream before it is stored.
    const std::int16_t n = count;
    keys = GeomArray<double>::MakeOrRaise(static_cast<std::size_t>(n));
    points = GeomArray<PathPoint>::MakeOrRaise(static_cast<std::size_t>(n));
    const char marker = stream.SkipBlanks();
    // The "@" form is the one Write produces. In the ":" form each anchor starts with "#", a mark
    // follows each number, and there are no flags, so they become 0.
    if (marker != '@' && marker != ':') {
        AlertMsg("bad anchorage");
        Clear();
        return stream;
    }
    for (std::int32_t k = 0; k < n; ++k) {
        if (marker == '@') {
            // Without the "a" the key is 1.0, and the next number is already x.
            keys[k] = stream.SkipBlanks() == 'a' ? stream.ReadDouble() : 1.0;
            points[k].x = static_cast<float>(stream.ReadDouble());
            points[k].y = static_cast<float>(stream.ReadDouble());
            points[k].flags = LowByte(stream.ReadLong());
        } else {
            if (stream.SkipBlanks() != '#') {
                AlertMsg("bad anchorage");
                Clear();
                return stream;
            }
            keys[k] = stream.ReadDouble();
            stream.SkipBlanks();
            points[k].x = static_cast<float>(stream.ReadDouble());
            stream.SkipBlanks();
            points[k].y = static_cast<float>(stream.ReadDouble());
            stream.SkipBlanks();
            points[k].flags = 0;
        }
    }
    // The values are optional, so one character is read ahead and put back if it is not "X".
    if ((stream.Flags() & 3) == 0) {
        const char c = stream.SkipBlanks();
        if (c == 'X' && (stream.Flags() & 3) == 0) {
            AllocValues();
            for (std::int32_t k = 0; k < n; ++k) values[k] = static_cast<float>(stream.ReadDouble());
        } else if ((stream.Flags() & 1) == 0) {
            stream.Unread(c);
        }
    }
    return stream;
}

RStream& AnchorList::Write(RStream& stream) const {
    // Without its point there are no coordinates to write, so the list is stored as an empty one.
    if (IsSinglePoint() && points.Empty()) {
        stream.WriteCString("0");
        stream.WriteNewLine();
        return stream;
    }
    stream.WriteLong(count);
    if (count >= 1) {
        stream.WriteCString("@");
        for (std::int32_t k = 0; k < count; ++k) {
            stream.WriteCString("a ");
            // A missing key becomes 1.0, the same default as in Read, and a missing point a
            // default one, so the number of entries still matches the count.
            const double key = k < static_cast<std::int32_t>(keys.Size()) ? keys[k] : 1.0;
            // The predicate accepts only text that reads back as the very same double, so close
            // keys stay distinct and in order.
            stream.WriteDoubleAccepted(key, [key](double read) { return read == key; });
            stream.WriteCString(" ");
            const PathPoint p = k < static_cast<std::int32_t>(points.Size()) ? points[k] : PathPoint{};
            stream.WriteFloat(p.x);
            stream.WriteCString(" ");
            stream.WriteFloat(p.y);
            stream.WriteCString(" ");
            stream.WriteULong(p.flags);
            stream.WriteNewLine();
        }
        // Read takes exactly count numbers after the "X", so the values are written only when
        // there is one for each anchor.
        if (values.Size() >= static_cast<std::size_t>(count)) {
            stream.WriteCString("X ");
            for (std::int32_t k = 0; k < count; ++k) {
                stream.WriteFloat(values[k]);
                stream.WriteCString(" ");
            }
        }
        stream.WriteNewLine();
    } else if (IsSinglePoint()) {
        stream.WriteCString("@");
        stream.WriteFloat(points[0].x);
        stream.WriteCString(" ");
        stream.WriteFloat(points[0].y);
        stream.WriteCString(" ");
        stream.WriteULong(points[0].flags);
        stream.WriteNewLine();
    } else {
        stream.WriteNewLine();
    }
    return stream;
}
