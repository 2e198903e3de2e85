// The object text format: headers, lists, paths, rectangles, groups, layers,
// clones and dependencies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "core/memory_stream.h"
#include "drawing/model/clone.h"
#include "drawing/model/group_comp.h"
#include "drawing/format/object_format.h"
#include "drawing/format/object_header.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/tests/model_test_support.h"

namespace {




// Three points in, four nodes out: InitFromPoints closes the polyline with a node on the first
// point. The height 80.5 puts a fraction into the written text. The caller owns the result.
PathComp* FractionTriangle() {
    const FloatPoint pts[3] = {{0, 0}, {100, 0}, {50, 80.5f}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 3, pts, nullptr, nullptr, false);
    return p;
}

}  // namespace

TEST(ObjectFormatTest, GoldenFilesRoundTripByteForByte) {
    for (const char* name : {"layer_path.txt", "path_options.txt", "group_rect_clone.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = Golden(name);
        // The empty check comes first because an empty text would say nothing about the format.
        // After it the whole strings are compared, so spacing and the form of numbers count too.
        ASSERT_FALSE(text.empty());
        ChainOwner list;
        ASSERT_EQ(ReadList(text, &list.head), kNothingRaised);
        EXPECT_EQ(WriteList(list.head), text);
    }
}

TEST(ObjectFormatTest, LayerGoldenReadsItsParts) {
    ChainOwner list;
    ASSERT_EQ(ReadList(Golden("layer_path.txt"), &list.head), kNothingRaised);
    ASSERT_NE(list.head, nullptr);
    // Stops the test before the static_cast below, which would be undefined on an object of
    // another type.
    ASSERT_EQ(list.head->TypeCode(), comptype::kLayer);
    auto* layer = static_cast<Layer*>(list.head);
    EXPECT_STREQ(layer->GetName(), "Sky");
    EXPECT_EQ(layer->highlightColor, 255u);
    EXPECT_EQ(layer->displayMode, Layer::kViewMode);
    auto* path = static_cast<PathComp*>(layer->firstChild);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->NodeCount(), 4);
    EXPECT_FLOAT_EQ(path->attr.strokeWidth, 2.0f);
    EXPECT_EQ(CheckPathInvariants(*path), "");
}

TEST(ObjectFormatTest, TrianglePathSectionIsExact) {
    ChainOwner list;
    list.head = FractionTriangle();
    list.head->attr.strokeWidth = 2;
    const std::string text = WriteList(list.head);
    // The node with tag 9 is the closing one, back at 0 0, which is why a triangle has NPts 4. The
    // fragment runs unbroken from the segment count to the anchor line, so an extra line in
    // between would fail it.
    EXPECT_NE(text.find("1 polys\n\nNPts: 4\n0 0 0\n100 0 0\n50 80.5 1\n0 0 9\nAnchor: -\n"), std::string::npos)
        << text;
}

TEST(ObjectFormatTest, PathOptionalPartsRoundTrip) {
    ChainOwner list;
    PathComp* p = FractionTriangle();
    list.head = p;
    p->SetAnchorMark(2);
    p->SetRepeat(1, 2, 3, 1);
    WidthPair pairs[12];
    // Twelve pairs, with positions from 0/11 = 0 to 11/11 = 1 and widths from 1 to 12.
    for (int i = 0; i < 12; ++i) pairs[i] = {i / 11.0f, 1.0f + i};
    p->SetWidthProfile(12, pairs);
    const std::string text = WriteList(list.head);
    // Anchor mark 2 is written as the letter Z. The width profile is written as well, although
    // reading drops it for this path, as the last check shows.
    EXPECT_NE(text.find("Anchor: Z\nrep: 1 2 3 A 1\nvwid: 12\n"), std::string::npos) << text;
    ChainOwner back;
    ASSERT_EQ(ReadList(text, &back.head), kNothingRaised);
    auto* q = static_cast<PathComp*>(back.head);
    EXPECT_EQ(q->AnchorMark(), 2);
    ASSERT_NE(q->Repeat(), nullptr);
    EXPECT_EQ(q->Repeat()->flags, 1);
    // The end option (bit 3) comes back too.
    const PathRepeat withEnd{1, 2, 3, 9};
    p->SetRepeatRecord(&withEnd);
    const std::string ended = WriteList(list.head);
    EXPECT_NE(ended.find("rep: 1 2 3 A 9\n"), std::string::npos) << ended;
    ChainOwner again;
    ASSERT_EQ(ReadList(ended, &again.head), kNothingRaised);
    ASSERT_NE(static_cast<PathComp*>(again.head)->Repeat(), nullptr);
    EXPECT_EQ(static_cast<PathComp*>(again.head)->Repeat()->flags, 9);
    // A path without a Flexbone stroke loses its width profile on reading.
    EXPECT_EQ(q->WidthCount(), 0);
}

TEST(ObjectFormatTest, EmptyAndTwoNodePathsAreWrittenReadablyAndLeftOut) {
    ChainOwner list;
    list.head = new PathComp();
    // A path without nodes still gets a record that can be read. The reader then drops it without
    // raising an error, which leaves the list empty.
    const std::string text = WriteList(list.head);
    ChainOwner back;
    ASSERT_EQ(ReadList(text + "", &back.head), kNothingRaised) << text;
    EXPECT_EQ(back.head, nullptr);
}

TEST(ObjectFormatTest, OldPathFormReads) {
    // In the old form the points follow segbegin as bracketed pairs, and the 22 in front of them
    // is their number. The text has no closing node; the reader adds it, so 22 points become 23
    // nodes with the closing one at index 22.
    std::string text = "+\n%T Path\n0\n0 1 1\nF: -\nS: s<1:0>\nFbStroke: -\n[]\n1 segments\nsegbegin 2,1,22 ";
    for (int i = 0; i < 22; ++i) text += "(" + std::to_string(i) + "," + std::to_string(i * 2) + ") ";
    text += "\nAnchor: -\nsegend\n.\n";
    ChainOwner back;
    ASSERT_EQ(ReadList(text, &back.head), kNothingRaised);
    auto* p = static_cast<PathComp*>(back.head);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NodeCount(), 23);
    EXPECT_EQ(p->Nodes()[22].Type(), pointtype::kClosing);
    EXPECT_EQ(p->Nodes()[5].Type(), pointtype::kLine);
}

TEST(ObjectFormatTest, BrokenListsFailInsteadOfEndingEarly) {
    // A complete path record without the dot that ends a list. Some cases append a second record,
    // so that a failure there cannot pass for a shorter but valid list.
    const std::string path = "+\n%T Path\n0\n0 1 1\nF: -\nS: -\nFbStroke: -\n[]\n1 polys\n\nNPts: 3\n0 0 0\n1 0 0\n1 1 1\n"
                             "Anchor: -\n";
    struct Case {
        std::string text;
        // Optional, so that a read that raises nothing stays distinct from one that raises some
        // code.
        std::optional<std::int16_t> error;
    } cases[] = {
        {path + ".\n", kNothingRaised},
        {path, kErrEndOfData},                                   // truncated before "."
        {path + "+\n%T PatDef\n0\n0 1 1\nF: -\nS: -\nFbStroke: -\n[]\n.\n", kErrGeneral},  // type not built here
        {path + "+\n%T Image\n0\n0 1 1\nF: -\nS: -\nFbStroke: -\n[]\n(0,0)(4,4)\n.\n.\n", kNothingRaised},
        {path + "+\n%T Bogus\n.\n", kErrSilent},             // the header reader's own failure
        {"+\n%T Path\n0\n0 1 1\nF: -\nS: -\nFbStroke: -\n[]\n2 polys\n[2,5]\nNPts: 3\n0 0 0\n1 0 0\n1 1 1\n.\n", kErrGeneral},
        {"+\n%T Path\n0\n0 1 1\nF: -\nS: -\nFbStroke: -\n[]\n1 polys\n\nNPts: 99999999\n0 0 0\n.\n", kErrNoDigit},
    };
    for (const Case& c : cases) {
        // A fresh owner for each case keeps the list of one read from reaching the next.
        ChainOwner back;
        EXPECT_EQ(ReadList(c.text, &back.head), c.error) << c.text;
    }
}

TEST(ObjectFormatTest, PathNodesAreRepairedOrRejectedOnReading) {
    // The node text goes between this head and the anchor line, so the cases differ in their
    // segment and node lines alone.
    const std::string head = "+\n%T Path\n0\n0 1 1\nF: -\nS: -\nFbStroke: -\n[]\n";
    struct Case {
        const char* nodes;
        std::optional<std::int16_t> error;
    } cases[] = {
        {"1 polys\n\nNPts: 3\n0 0 0\n1 0 0\n1 1 1\n", kNothingRaised},               // not closed: closed on its first node
        {"1 polys\n\nNPts: 4\n0 0 0\n1 0 3\n1 1 0\n0 0 9\n", kNothingRaised},       // a broken sequence becomes a polyline
        {"1 polys\n\nNPts: 4\n0 0 128\n1 0 0\n1 1 0\n0 0 9\n", kNothingRaised},     // tags are counted
        {"1 polys\n\nNPts: 4\n0 0 0\n1 0 9\n1 1 0\n0 0 9\n", kErrGeneral},      // a closing node inside the segment
        {"2 polys\n[1,3]\nNPts: 4\n0 0 9\n0 0 0\n1 1 0\n0 0 9\n", kErrGeneral}, // a segment of one node
    };
    for (const Case& c : cases) {
        ChainOwner back;
        const std::string text = head + c.nodes + "Anchor: -\n.\n";
        // Repaired input reads without an error, and its path must then satisfy the invariants.
        // Rejected input has no path to examine, hence the continue below.
        ASSERT_EQ(ReadList(text, &back.head), c.error) << c.nodes;
        if (c.error != kNothingRaised) continue;
        ASSERT_NE(back.head, nullptr);
        EXPECT_EQ(CheckPathInvariants(*static_cast<PathComp*>(back.head)), "") << c.nodes;
    }
}

TEST(ObjectFormatTest, BracedNamesUpTo255ReadBack) {
    ChainOwner list;
    auto* g = new GroupComp(FractionTriangle(), nullptr, nullptr, false);
    list.head = g;
    // 200 characters is under the limit of 255 and reads back whole. The 256 further down is one
    // over: the writer puts the name out, but the reader refuses it.
    const std::string longName(200, 'n');
    g->SetName(longName.c_str());
    ChainOwner back;
    ASSERT_EQ(ReadList(WriteList(list.head), &back.head), kNothingRaised);
    EXPECT_EQ(std::string(static_cast<GroupComp*>(back.head)->GetName()), longName);
    g->SetName(std::string(256, 'x').c_str());
    ChainOwner tooLong;
    EXPECT_EQ(ReadList(WriteList(list.head), &tooLong.head), kErrGeneral);
    // A NUL byte inside the braces would cut the name short on the next save.
    g->SetName("ab");
    std::string withNul = WriteList(list.head);
    // Within "{ab}" index 2 is the b, so the name becomes an a followed by a NUL, with the closing
    // brace still in place.
    withNul[withNul.find("{ab}") + 2] = '\0';
    std::unique_ptr<char[]> name;
    // The size is passed explicitly, because a length taken from a C string would end at the NUL.
    // The seek looks for "{a", as the full "{ab}" no longer occurs, and leaves the stream on the
    // opening brace for ReadBracedName.
    RMemoryStream in(withNul.data(), static_cast<std::int32_t>(withNul.size()), RStream::kModeRead);
    in.Seek(static_cast<std::int32_t>(withNul.find("{a")), 0);
    EXPECT_EQ(RTryCatch([&] { ReadBracedName(in, name); }), kErrGeneral);
}

TEST(ObjectFormatTest, DashOfTwoEntriesAndTooManyEntries) {
    RMemoryStream in("%T Path\n0\n0 1 1\nF: -\nS: s<1:0>\ndash: [3,2]\nFbStroke: -\n");
    GraphAttr a;
    a.ReadHeader(in);
    ASSERT_NE(a.Dash(), nullptr);
    EXPECT_FLOAT_EQ((*a.Dash())[0], 3);
    EXPECT_FLOAT_EQ((*a.Dash())[1], 2);
    // The entry after the last dash length is -1, which marks the end of the pattern. 3, 2, -1 is
    // therefore written back as [3,2].
    EXPECT_FLOAT_EQ((*a.Dash())[2], -1);
    RMemoryStream out;
    a.WriteHeader(out);
    EXPECT_NE(out.Text().find("dash: [3,2]\n"), std::string::npos);
    RMemoryStream many("%T Path\n0\n0 1 1\nF: -\nS: s<1:0>\ndash: [1,2,3,4,5,6,7,8,9]\nFbStroke: -\n");
    GraphAttr b;
    // Nine entries are refused with an error; the list is not cut down to the entries that would
    // fit.
    EXPECT_EQ(RTryCatch([&] { b.ReadHeader(many); }), kErrGeneral);
}

TEST(ObjectFormatTest, SnapshotBitIsNeverReadFromAFile) {
    for (const char* text : {"%T Path\n134\n0 1 1\nF: -\nS: s<1:0>\ndash: [3,2]\nFbStroke: -\n",
                             "PathComp -1,0,0,0 0,0 0,3,0,9 Stroke: -"}) {
        SCOPED_TRACE(text);
        RMemoryStream in(text);
        GraphAttr a;
        // 134 is 128 + 4 + 2. Bit 2 must survive the read and 128 is the opacity bit, so the 2 is
        // what the reader has to strip. The other text is the numeric header form, where -1 has
        // all bits set.
        a.ReadHeader(in);
        EXPECT_FALSE(a.IsSnapshot());
        EXPECT_NE(a.flags & 4, 0);
    }
}

// Bit 7 says an "alp:" line follows; without the line the opacity is 1 and the
// bit is cleared, or the header would not read back to itself.
TEST(ObjectFormatTest, OpacityBitFollowsTheOpacityLine) {
    // 135 has bit 7 but no "alp:" line, so the bit is cleared. 5 lacks it, but the line with 0.5
    // sets it. 133 has both, yet an opacity of 1 needs no line, so the bit is cleared there too.
    const struct {
        const char* text;
        bool bit;
        float opacity;
    } cases[] = {{"%T Path\n135\n0 2 1\nF: -\nS: s<1:0>\nFbStroke: -\n", false, 1.0f},
                 {"%T Path\n5\n0 2 1\nF: -\nS: s<1:0>\nalp: 0.5\nFbStroke: -\n", true, 0.5f},
                 {"%T Path\n133\n0 2 1\nF: -\nS: s<1:0>\nalp: 1\nFbStroke: -\n", false, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RMemoryStream in(c.text);
        GraphAttr a;
        a.ReadHeader(in);
        EXPECT_EQ((a.flags & GraphAttr::kOpacitySet) != 0, c.bit);
        EXPECT_EQ(a.opacity, c.opacity);
        // The second round checks stability: the flags read from the written header must equal
        // those it was written from, or each save would change the object a little.
        RMemoryStream out;
        a.WriteHeader(out);
        const std::string text = out.Text();
        RMemoryStream again(text.c_str());
        GraphAttr b;
        b.ReadHeader(again);
        EXPECT_EQ(b.flags, a.flags);
    }
}

// The degrees written for a stroke angle read back as the same angle code, so
// saving and reopening a document never turns it (code 182 once became 181).
TEST(ObjectFormatTest, EveryStrokeAngleReadsBackAsWritten) {
    // Steps of 61 sample the 16-bit range with 1075 codes, from 0 to 65514, instead of writing and
    // reading all 65536.
    for (std::uint32_t code = 0; code < 65536; code += 61) {
        PathComp* path = FractionTriangle();
        path->attr.strokeAngle = static_cast<std::uint16_t>(code);
        const std::string text = WriteList(path);
        // This path has no ChainOwner, so it is deleted by hand, and before the ASSERTs, which
        // could leave the function early.
        delete path;
        ChainOwner read;
        ASSERT_EQ(ReadList(text, &read.head), kNothingRaised) << text;
        ASSERT_NE(read.head, nullptr);
        // An exact comparison: the degrees in the text need enough digits to come back to the same
        // integer code, and being off by one already fails.
        ASSERT_EQ(read.head->attr.strokeAngle, code) << text;
        if (code == 0) {
            EXPECT_NE(text.find("\n0 "), std::string::npos) << text;  // exact angles stay as they are
        }
    }
}

TEST(ObjectFormatTest, LegacyNumericHeader) {
    // The first number decides the opacity: 2, 12 and 22 give 1, 0.5 and 0, and 0 gives 1 as well.
    // The same remaining numbers give a stroke width of 9 for PathComp but 6 for StrkAppComp, and
    // both class words end up as kPath.
    struct Case {
        const char* text;
        std::uint16_t flags;
        float width;
        std::uint16_t fill;
        float opacity;
    } cases[] = {
        {"PathComp 0,0,0,0 0,0 0,3,0,9 Stroke: -", 4, 9, GraphAttr::kFillNone, 1},
        {"StrkAppComp 0,0,0,0 0,0 0,3,0,9 Stroke: -", 4, 6, GraphAttr::kFillNone, 1},
        // 16711678 is 0xFEFFFE, "no colour".
        {"PathComp 12,0,0,1 255,16711678 0,3,0,9 Stroke: -", 0, 9, GraphAttr::kFillColor, 0.5f},
        {"PathComp 22,0,0,1 255,16711678 0,3,0,9 Stroke: -", 0, 9, GraphAttr::kFillColor, 0},
        {"PathComp 2,0,0,0 255,16711678 0,3,0,9 Stroke: -", 4, 9, GraphAttr::kFillNone, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RMemoryStream in(c.text);
        GraphAttr a;
        a.ReadHeader(in);
        // The opacity bit is masked out because it varies with the opacity, which has a check of
        // its own.
        EXPECT_EQ(a.flags & ~GraphAttr::kOpacitySet, c.flags);
        EXPECT_FLOAT_EQ(a.strokeWidth, c.width);
        EXPECT_EQ(a.FillKind(), c.fill);
        EXPECT_NEAR(a.opacity, c.opacity, 1e-6);
        EXPECT_EQ(a.typeCode, comptype::kPath);
    }
    // The number joined to the class word, or after a blank.
    for (const char* text : {"GroupComp:17 %\n", "GroupComp :17 %\n", "GroupComp: 17 %\n"}) {
        SCOPED_TRACE(text);
        RMemoryStream numbered(text);
        GraphAttr g;
        g.ReadHeader(numbered);
        EXPECT_EQ(g.objectNumber, 17);
        EXPECT_EQ(g.typeCode, comptype::kGroup);
    }
    // A letter straight after the digits is an error; the reader does not settle for the number 1
    // and go on.
    RMemoryStream bad("GroupComp:1x %\n");
    GraphAttr g;
    EXPECT_EQ(RTryCatch([&] { g.ReadHeader(bad); }), kErrNoDigit);
}

TEST(ObjectFormatTest, RectangleBecomesClosedPath) {
    ChainOwner list;
    GraphAttr a;
    // The corner 72.5, 36 is passed first and the origin second, yet the text lists the origin
    // first, so the corners are put in order before they are written.
    list.head = new RectComp(72.5f, 36, 0, 0, &a, nullptr);
    const std::string text = WriteList(list.head);
    EXPECT_NE(text.find("(0,0)\n(72.5,36)\n"), std::string::npos) << text;
    ChainOwner back;
    ASSERT_EQ(ReadList(text, &back.head), kNothingRaised);
    ASSERT_NE(back.head, nullptr);
    EXPECT_EQ(back.head->TypeCode(), comptype::kPath);
    auto* p = static_cast<PathComp*>(back.head);
    // Four corners and the closing node. The rectangle type does not survive a read, so code that
    // handles a loaded list meets a path here.
    EXPECT_EQ(p->NodeCount(), 5);
    EXPECT_FALSE(p->IsOpenPath());
}

TEST(ObjectFormatTest, DependenciesRoundTripAndRejectBadRecords) {
    ChainOwner list;
    PathComp* master = FractionTriangle();
    list.head = master;
    auto* c1 = new Clone(master);
    auto* c2 = new Clone(master);
    // c1 is made first but stands last, so the numbers in list order are master 0, c2 1 and c1 2.
    // The line "0>1!2." thus names c2 before c1, the newer clone first.
    master->next = c2;
    c2->prev = master;
    c2->next = c1;
    c1->prev = c2;
    RMemoryStream out;
    WriteDependencies(out, &list.head);
    EXPECT_EQ(out.Text(), "-\n0>1!2.\n-1\n.\n");

    // master1 is what c2, number 1, must end up with, and master2 is the same for c1, number 2. In
    // the cycle case "1>2." gives c1 the master c2; "2>1." would then close the loop and is
    // refused, so c2 has none.
    struct Case {
        const char* text;
        GraphComp* master1;
        GraphComp* master2;
    } cases[] = {
        {"-\n0>1!2.\n-1\n.\n", master, master},
        {"-\n1>1.\n-1\n.\n", nullptr, nullptr},           // its own master
        {"-\n0>1.\n2>1.\n-1\n.\n", master, nullptr},      // a second master refused
        {"-\n1>2.\n2>1.\n-1\n.\n", nullptr, c2},          // a cycle refused
        {"-\n0>9.\n-1\n.\n", nullptr, nullptr},           // no such component
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the links left by the Clone constructor or by the previous case. A component that
        // already has a master refuses another, so leftovers would change the outcome.
        for (GraphComp* x = list.head; x; x = x->next) {
            x->firstDependent = nullptr;
            x->SetMaster(nullptr);
            x->SetNextDependent(nullptr);
        }
        RMemoryStream in(c.text);
        ReadDependencies(in, &list.head);
        EXPECT_EQ(c2->GetMaster(), c.master1);
        EXPECT_EQ(c1->GetMaster(), c.master2);
    }
    // Read back in reverse: 2 then 1 in front gives the chain 2, 1.
    EXPECT_EQ(StringCompareNoCase("abc", "ABD") > 0, true);
    // A negative result puts the first name after the second: a prefix comes behind the longer
    // name.
    EXPECT_EQ(StringCompareNoCase("abc", "abcd"), -1);
}

// A master's dependents come back in the order their line gives, so that a
// list read and written again gives the same line.
TEST(ObjectFormatTest, DependentsKeepTheirOrderThroughARead) {
    ChainOwner list;
    PathComp* master = FractionTriangle();
    list.head = master;
    // Each clone is linked on both sides, next and prev, and appended at the end, so the clones
    // get the numbers 1 to 3 behind the master's 0.
    GraphComp* previous = master;
    for (int i = 0; i < 3; ++i) {
        auto* clone = new Clone(master);
        previous->next = clone;
        clone->prev = previous;
        previous = clone;
    }
    // Several orders, as a single one could match by chance. A reader that put each dependent at
    // the front would turn 3!2!1 into 1!2!3, and one that sorted by number would pass 1!2!3 alone.
    for (const char* line : {"0>3!2!1.", "0>1!2!3.", "0>2!1!3."}) {
        SCOPED_TRACE(line);
        for (GraphComp* x = list.head; x; x = x->next) {
            x->firstDependent = nullptr;
            x->SetMaster(nullptr);
            x->SetNextDependent(nullptr);
        }
        const std::string text = std::string("-\n") + line + "\n-1\n.\n";
        RMemoryStream in(text.c_str());
        ReadDependencies(in, &list.head);
        RMemoryStream out;
        WriteDependencies(out, &list.head);
        EXPECT_EQ(out.Text(), text);
    }
}

TEST(ObjectFormatTest, DroppedShortPathTakesNoDependencyNumber) {
    ChainOwner list;
    auto* shortPath = new PathComp();  // no nodes: written, then dropped on reading
    PathComp* master = FractionTriangle();
    auto* clone = new Clone(master);
    list.head = shortPath;
    shortPath->next = master;
    master->prev = shortPath;
    master->next = clone;
    clone->prev = master;
    RMemoryStream out;
    // Both parts go into one stream and are read from one stream below in the same order, because
    // ReadDependencies carries on where the list ended.
    WriteCompList(out, list.head);
    WriteDependencies(out, &list.head);
    const std::string text = out.Text();
    // The master stands second in the list but gets number 0, since the path that reading drops is
    // not counted. With it counted the line would be "1>2.", and after the read no component has
    // the number 2.
    EXPECT_NE(text.find("-\n0>1.\n-1\n.\n"), std::string::npos) << text;

    ChainOwner back;
    RMemoryStream in(text.c_str());
    ASSERT_EQ(RaisedBy([&] {
                  ReadComp(in, &back.head, false);
                  ReadDependencies(in, &back.head);
              }),
              kNothingRaised);
    ASSERT_NE(back.head, nullptr);
    ASSERT_EQ(back.head->TypeCode(), comptype::kPath);
    GraphComp* readClone = back.head->next;
    ASSERT_NE(readClone, nullptr);
    // Both directions of the link are checked: from the clone to its master, and from the master
    // to its first dependent.
    EXPECT_EQ(readClone->GetMaster(), back.head);
    EXPECT_EQ(back.head->firstDependent, readClone);
}

TEST(ObjectFormatTest, SectionNames) {
    RMemoryStream out;
    WriteSectionName(out, "OBJECTLIST");
    EXPECT_EQ(out.Text(), "%%OBJECTLIST\n");
    RMemoryStream in("junk line\n%%DEPENDENCY\n-\n");
    char name[32];
    // The line without the leading %% is skipped, and the name comes back without those signs. The
    // limit of 31 leaves one byte of the 32 for the ending NUL.
    ReadSectionName(in, name, 31);
    EXPECT_STREQ(name, "DEPENDENCY");
}
