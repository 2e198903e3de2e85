// The stroke definition box: its text body, the list reader's type 33,
// copies, hit test, bounds and the art that a named definition gives up.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "core/seams.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/format/object_format.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/geom/view_transform.h"
#include "drawing/tests/model_test_support.h"

namespace {


// Equality in these tests mostly means equal text: the component is written to a memory stream and
// the strings are compared, so number formats and line endings count too.
std::string Written(GraphComp& c) {
    RMemoryStream s;
    c.Write(s);
    return s.Text();
}

// A bare definition as stroke files hold it: the header (read outside any
// list, as the list reader does) and the body. Answers the error code.
std::optional<std::int16_t> ReadDefinition(RStream& s, std::unique_ptr<StrkDefComp>& out) {
    // The definition is made before its body is read, so an error in the body leaves a partly read
    // box in out, while an error in the header leaves out as it was. Check the answer before using
    // the box.
    return RaisedBy([&] {
        GraphAttr header;
        header.ReadHeader(s);
        // Raised inside the lambda, so a wrong type comes back as an error code just as a reader
        // failure does.
        if (header.typeCode != comptype::kStrokeDef) RaiseError(kErrGeneral, 0);
        out = std::make_unique<StrkDefComp>(header);
        out->Read(s);
    });
}

// The stream gets a bare character pointer, so the text counts up to its first zero byte.
std::optional<std::int16_t> ReadDefinition(const std::string& text, std::unique_ptr<StrkDefComp>& out) {
    RMemoryStream s(text.c_str());
    return ReadDefinition(s, out);
}

// The body around a name word, width line and what follows the frame.
std::string Body(const std::string& nameText, const std::string& afterFrame) {
    // The pieces in order are the header line, the box's transform, its two corners, the name with
    // mode 2 and aspect 3.5, and the frame transform. With "." for afterFrame the definition ends
    // there without art.
    return "%T StrkDef -\n\n[]\r\n(0,0)\n(10,10)\n" + nameText + " 2 3.5\n[]\r\n" + afterFrame;
}

// Triangle(10) has the corners (0, 0), (10, 0) and (5, 10). The path is a bare allocation, so the
// caller must hand it to an owner, such as a definition, a group or a unique_ptr.
PathComp* Triangle(float size) {
    const FloatPoint pts[3] = {{0, 0}, {size, 0}, {size / 2, size}};
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, 3, pts, nullptr, nullptr, false);
    return p;
}

// A named box from (0, 0) to (300, 60) with one triangle as its art.
std::unique_ptr<StrkDefComp> NamedBox(const char* name = "wave") {
    // Two boxes from this helper with the same name count as the same definition, which lets a
    // test change one field and watch the comparison. A null name gives an unnamed box. The
    // constructor takes the bare path, and the art is later seen as a group with the path as its
    // first child.
    auto def = std::make_unique<StrkDefComp>(0.0f, 0.0f, 300.0f, 60.0f, Triangle(10), nullptr, nullptr);
    def->SetName(name);
    // The frame's scale and the aspect agree: 300 / 30 = 10. Keep them in step when changing
    // either.
    def->frameTransform.Scale(300.0f, 30.0f);
    def->aspect = 10.0f;
    def->mode = 2;
    return def;
}

// Small and large blocks are added up, so a block left behind in either kind shows in a single
// number.
std::uint64_t BlocksInUse() {
    const RMemStatistics s = MemGetStatistics();
    return s.smallBlocksInUse + s.largeBlocksInUse;
}

// For the bounds test it matters just that some reload function is installed; this one reports
// that it reloaded nothing.
bool ReloadNothing(StrkDefComp&) { return false; }

}  // namespace

// ---- The text body ----

TEST(StrkDefCompTest, CurrentFormGoldenRoundTripsByteForByte) {
    const std::string text = Golden("default_stroke.txt");
    ASSERT_FALSE(text.empty());
    std::unique_ptr<StrkDefComp> def;
    ASSERT_EQ(ReadDefinition(text, def), kNothingRaised);
    EXPECT_EQ(Written(*def), text);
}

TEST(StrkDefCompTest, BuiltInOldFormReadsAsTheCurrentFormDefinition) {
    const std::string old = Golden("default_stroke_old.txt");
    // The size pins the golden file itself, so an editor or checkout that changes its line endings
    // is noticed here and not mistaken for a reader error.
    ASSERT_EQ(old.size(), 676u);
    std::unique_ptr<StrkDefComp> fromOld, fromCurrent;
    ASSERT_EQ(ReadDefinition(old, fromOld), kNothingRaised);
    ASSERT_EQ(ReadDefinition(Golden("default_stroke.txt"), fromCurrent), kNothingRaised);

    EXPECT_STREQ(fromOld->GetName(), "s1");
    EXPECT_EQ(fromOld->mode, 2);
    EXPECT_FLOAT_EQ(fromOld->aspect, 24.5556f);
    EXPECT_FLOAT_EQ(fromOld->aspectAsRead, 24.5556f);
    EXPECT_FLOAT_EQ(fromOld->width, 10.0f);
    EXPECT_FLOAT_EQ(fromOld->parameter, 0.01f);
    EXPECT_EQ(fromOld->hashFlag, 1u);
    // Exact comparison works for the corners because whole numbers of this size have an exact
    // float value; the decimal values above need the tolerant check.
    EXPECT_EQ(fromOld->x0, -196.0f);
    EXPECT_EQ(fromOld->y1, 351.0f);
    EXPECT_EQ(fromOld->attr.FillKind(), GraphAttr::kFillNone);
    ASSERT_NE(fromOld->Art(), nullptr);
    ASSERT_NE(fromOld->Art()->firstChild, nullptr);
    EXPECT_EQ(fromOld->Art()->firstChild->TypeCode(), comptype::kPath);
    EXPECT_EQ(fromOld->Art()->firstChild->next, nullptr);

    // Both checks are needed. The text covers whatever is saved, including the parameter, which
    // SameDefinition ignores; SameDefinition in turn must accept two boxes that came from
    // different forms.
    EXPECT_EQ(Written(*fromOld), Written(*fromCurrent));
    EXPECT_TRUE(fromOld->SameDefinition(*fromCurrent));
}

TEST(StrkDefCompTest, AtSignLineIsLeftOutOnlyForTheDefaultsItStandsFor) {
    struct Case {
        float width, parameter;
        const char* line;  // nil: no at-sign line
        float readWidth, readParameter;
    };
    // Reading turns a width of 150 into 10 and a parameter of 0.005 into 0.01. So 150 with 0.005
    // can go unwritten, since a missing line reads as 10 and 0.01 anyway, but 150 with 1 must be
    // written or the parameter would be lost. Widths 0, 5 and 100 survive reading and so force the
    // line.
    const Case cases[] = {
        {150.0f, 0.005f, nullptr, 10.0f, 0.01f},  // out of range width and minimal parameter: left out
        {150.0f, 1.0f, "@150 1\n", 10.0f, 1.0f},  // written, the width clamped on reading
        {-1.0f, 0.01f, nullptr, 10.0f, 0.01f},
        {0.0f, 0.01f, "@0 0.01\n", 0.0f, 0.01f},       // the reader keeps 0 and 100: written
        {100.0f, 0.005f, "@100 0.005\n", 100.0f, 0.01f},
        {5.0f, 0.005f, "@5 0.005\n", 5.0f, 0.01f},
        {12.5f, 2.0f, "@12.5 2\n", 12.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        StrkDefComp def(0, 0, 10, 10, nullptr, nullptr, nullptr);
        def.width = c.width;
        def.parameter = c.parameter;
        const std::string text = Written(def);
        const std::string frameEnd = "[]\r\n";
        // The box's own transform is also written as "[]", so the search runs from the end to find
        // the frame transform. What follows it is the at-sign line, if there is one, and the end
        // mark.
        const std::size_t at = text.rfind(frameEnd) + frameEnd.size();
        EXPECT_EQ(text.substr(at), std::string(c.line ? c.line : "") + "#.\n");  // a new definition: hash flag 0
        std::unique_ptr<StrkDefComp> back;
        ASSERT_EQ(ReadDefinition(text, back), kNothingRaised);
        EXPECT_FLOAT_EQ(back->width, c.readWidth);
        EXPECT_FLOAT_EQ(back->parameter, c.readParameter);
    }
}

TEST(StrkDefCompTest, NameForms) {
    struct Case {
        const char* text;
        const char* name;  // nil: unnamed
    };
    // A name is either a bare word or text in braces, which may hold spaces. A "}" inside a bare
    // word has no meaning, as "a}b" shows. "{}" gives an empty name, which differs from having
    // none, as "$" and "%V2" do.
    const Case cases[] = {
        {"{}", ""}, {"{Wide brush}", "Wide brush"}, {"s1", "s1"}, {"$", nullptr}, {"%V2", nullptr}, {"a}b", "a}b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<StrkDefComp> def;
        ASSERT_EQ(ReadDefinition(Body(c.text, ".\n"), def), kNothingRaised);
        if (c.name)
            EXPECT_STREQ(def->GetName(), c.name);
        else
            EXPECT_EQ(def->GetName(), nullptr);
        // Mode and aspect follow the name on the same line, so these values show that each name
        // form, the unnamed ones included, took up exactly its own word.
        EXPECT_EQ(def->mode, 2);
        EXPECT_FLOAT_EQ(def->aspect, 3.5f);
        // No at-sign line: the defaults it stands for.
        EXPECT_FLOAT_EQ(def->width, 10.0f);
        EXPECT_FLOAT_EQ(def->parameter, 0.01f);
        EXPECT_EQ(def->Art(), nullptr);
        // Every name reads back as written.
        std::unique_ptr<StrkDefComp> again;
        ASSERT_EQ(ReadDefinition(Written(*def), again), kNothingRaised);
        // The texts are compared and not the names, because a null name is written as "{}" and
        // comes back as an empty one. The text stays the same although the name went from null to
        // "".
        EXPECT_EQ(Written(*again), Written(*def));
    }
    StrkDefComp unnamed(0, 0, 10, 10, nullptr, nullptr, nullptr);
    // The two zeros are the mode and aspect that a new box starts with.
    EXPECT_NE(Written(unnamed).find("\n{} 0 0\n"), std::string::npos);
    // A name that begins with "{" and holds "}" fits neither form: it is
    // written up to its "}", and what is written reads back to itself.
    StrkDefComp braced(0, 0, 10, 10, nullptr, nullptr, nullptr);
    braced.SetName("{s1}x");
    std::unique_ptr<StrkDefComp> back;
    ASSERT_EQ(ReadDefinition(Written(braced), back), kNothingRaised);
    // The braced form ends at the first "}", so the name keeps its own opening brace and loses
    // "}x". Reading and writing it again changes nothing more.
    EXPECT_STREQ(back->GetName(), "{s1");
    EXPECT_EQ(Written(*back), Written(braced));
}

// A name that cannot be kept (memory runs out) fails the read: the box used
// to read without its name, report success, and lose the name when written.
TEST(StrkDefCompTest, ANameThatCannotBeCopiedFailsTheRead) {
    // Both name forms are tried, the bare word and the braced text, so that a lost copy is noticed
    // in either.
    for (const char* nameText : {"s1", "{Wide brush}"}) {
        SCOPED_TRACE(nameText);
        const std::string text = Body(nameText, ".\n");
        // A first read without failures counts the allocations one read makes; the loop below then
        // makes each of them fail in turn. The text is built before the count starts so that it
        // does not add to it.
        const std::uint64_t start = MemTestAllocationCount();
        {
            std::unique_ptr<StrkDefComp> def;
            ASSERT_EQ(ReadDefinition(text, def), kNothingRaised);
        }
        const std::uint64_t count = MemTestAllocationCount() - start;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::unique_ptr<StrkDefComp> def;
            MemTestFailAllocations(i, 1);
            const auto error = ReadDefinition(text, def);
            // Cleared straight after the read, before anything else can allocate and run into a
            // failure meant for the reader.
            MemTestClearAllocationFailures();
            // A read may get through a failed allocation that it can do without. What it may not
            // do is report success with the name gone; a read that raised an error has nothing
            // more to check.
            if (error == kNothingRaised) {
                EXPECT_NE(def->GetName(), nullptr) << "allocation " << i;
            }
        }
    }
}

TEST(StrkDefCompTest, HashMarkerAndArtRoundTrip) {
    auto def = NamedBox();
    def->hashFlag = 0;
    def->width = 20.0f;
    def->parameter = 3.0f;
    const std::string text = Written(*def);
    // After the width and parameter, "#" stands for hash flag 0 and "+" announces the art, which
    // is written as a group. A box without art has "." in place of the "+".
    EXPECT_NE(text.find("@20 3\n#+\n%T Group -\n"), std::string::npos);
    std::unique_ptr<StrkDefComp> back;
    ASSERT_EQ(ReadDefinition(text, back), kNothingRaised);
    EXPECT_EQ(back->hashFlag, 0u);
    ASSERT_NE(back->Art(), nullptr);
    EXPECT_EQ(Written(*back), text);
    EXPECT_TRUE(back->SameDefinition(*def));

    // Without the "#" the flag reads as 1, although a new box starts with 0. The mark therefore
    // has to be written for 0, or the flag would flip on the way through a file.
    std::unique_ptr<StrkDefComp> plain;
    ASSERT_EQ(ReadDefinition(Body("x", ".\n"), plain), kNothingRaised);
    EXPECT_EQ(plain->hashFlag, 1u);
}

TEST(StrkDefCompTest, ArtHeaderOfAnotherTypeAlertsAndTheArtIsStillRead) {
    // Recorded alerts outlast a single test, so the list is emptied before the count is checked
    // and again at the end for the tests that follow.
    seam::ClearRecordedAlerts();
    // The art's header says Layer where a group is expected. The reader reports this through an
    // alert, raises no error, and still builds a group holding the path that follows.
    const std::string art = "+\n%T Layer -\n\n[]\r\n+\n%T Path\n0\n0 1 1.005037\nF: -\nS: s<1:0>\nFbStroke: -\n[]\r\n"
                            "1 polys\n\nNPts: 4\n0 0 0\n10 0 0\n5 10 1\n0 0 9\nAnchor: -\n.\n";
    std::unique_ptr<StrkDefComp> def;
    ASSERT_EQ(ReadDefinition(Body("{a}", art), def), kNothingRaised);
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "StrkDefComp read failed");
    ASSERT_NE(def->Art(), nullptr);
    EXPECT_EQ(def->Art()->TypeCode(), comptype::kGroup);
    ASSERT_NE(def->Art()->firstChild, nullptr);
    EXPECT_EQ(def->Art()->firstChild->TypeCode(), comptype::kPath);
    seam::ClearRecordedAlerts();
}

TEST(StrkDefCompTest, WordLimitIsRestoredOnEveryWayOut) {
    struct Case {
        std::string text;
        bool fails;
    };
    // The three ways out are a complete body, data that ends after the frame transform, which
    // counts as a definition without art, and an error raised in the middle of the body.
    const Case cases[] = {
        {Body("{a}", ".\n"), false},
        {Body("{a}", ""), false},  // ends after the frame transform: no art
        {"%T StrkDef -\n\n[]\r\n(0,0)\n(1,1)\n{a} 2 3.5\n[1,2\r\n", true},  // malformed frame transform
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RMemoryStream s(c.text.c_str());
        // The 12 belongs to the caller. Whatever limit the reader uses for its own words, the
        // caller must find 12 again afterwards, even when the read was cut short by an error.
        s.SetWordLimit(12);
        std::unique_ptr<StrkDefComp> def;
        EXPECT_EQ(ReadDefinition(s, def) != kNothingRaised, c.fails);
        EXPECT_EQ(s.WordLimit(), 12);
    }
}

TEST(StrkDefCompTest, ReadingAgainReplacesTheArt) {
    auto def = NamedBox();
    const std::string text = Golden("default_stroke.txt");
    RMemoryStream s(text.c_str());
    // Read starts at the body, so the header is taken off the stream first, into an object that is
    // then dropped.
    GraphAttr header;
    header.ReadHeader(s);
    def->Read(s);
    EXPECT_STREQ(def->GetName(), "s1");
    ASSERT_NE(def->Art(), nullptr);
    // Equal text shows that more than the art was replaced: the helper's name, mode 2, aspect 10
    // and 300 by 30 frame scale leave no trace that differs from the file.
    EXPECT_EQ(Written(*def), text);
}

// ---- The component list reader ----

TEST(StrkDefCompTest, ListReaderBuildsAndKeepsStrokeDefinitions) {
    // In a list "+" stands before an item and "." ends the list, so this is a list of one
    // definition.
    const std::string list = "+\n" + Golden("default_stroke.txt") + ".\n";
    GraphComp* head = nullptr;
    RMemoryStream s(list.c_str());
    ASSERT_EQ(RaisedBy([&] { ReadComp(s, &head, false); }), kNothingRaised);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->TypeCode(), comptype::kStrokeDef);
    auto* def = dynamic_cast<StrkDefComp*>(head);
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->GetName(), "s1");
    EXPECT_NE(def->Art(), nullptr);
    RMemoryStream out;
    WriteCompList(out, head);
    EXPECT_EQ(out.Text(), list);
    // The reader hands over a bare chain, so the test has to delete it.
    DeleteCompChain(&head);
}

// ---- Hit test ----

TEST(StrkDefCompTest, HitTestFollowsTheEdgesTheMiddleAndTheQuarterLine) {
    ViewTransform view;
    view.angle = 0;
    view.originX = 0.0f;
    view.originY = 100.0f;  // device y = 100 - document y
    struct Case {
        float x, y;  // in the box's coordinates
        // Bit 0 must be set for a hit: the middle line at (100, 30) answers to mode 1 but not to
        // mode 2, and the top edge answers to 3 as well as to 1.
        int mode;
        bool hit;
    };
    // Box (0, 0)-(300, 60): middle line y 30 over 75 < x < 225, quarter
    // line x 75 over 30 < y < 45.
    const Case cases[] = {
        {100, 30, 1, true},   // middle line at a third of the width
        {30, 30, 1, false},   // middle line at a tenth
        {1, 20, 1, true},     // left edge
        {-1, 61, 1, false},   // just outside a corner: the edges end there
        {150, 58, 1, true},   // top edge
        {150, 45, 1, false},  // inside, off every line
        {75, 40, 1, true},    // quarter line
        {75, 50, 1, false},   // quarter line above its end
        {100, 30, 2, false},  // mode bit 0 clear
        {150, 58, 3, true},
    };
    // The second round moves the box by its transform and the points with it, so the answers must
    // stay the same. This shows that the hit test takes the transform into account.
    for (const bool translated : {false, true}) {
        auto def = NamedBox();
        if (translated) def->transform.Translate(1000.0f, -40.0f);
        const float dx = translated ? 1000.0f : 0.0f, dy = translated ? -40.0f : 0.0f;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " mode " << c.mode << " moved " << translated);
            const auto devX = static_cast<std::int32_t>(c.x + dx);
            // The view flips y. The point (100, 30) lands on device (100, 70); with the box moved
            // by (1000, -40) it is document (1100, -10) and so device (1100, 110).
            const auto devY = static_cast<std::int32_t>(100.0f - (c.y + dy));
            EXPECT_EQ(def->HitTest(&view, devX, devY, c.mode, nullptr) != 0, c.hit);
        }
    }
}

// ---- Bounds and the art of named definitions ----

TEST(StrkDefCompTest, BoundsGiveUpTheArtOnlyWhenItCanComeBack) {
    // Three things must come together before the art is given up: a name that is not null, a file
    // name, and an installed reload function. Each of the last three cases takes one of them away
    // and expects the art to stay.
    struct Case {
        const char* name;
        const char* file;
        bool seam;
        bool artKept;
    };
    const Case cases[] = {
        {"wave", "strokes/s1.fbc", true, false},
        {"", "strokes/s1.fbc", true, false},  // an empty name is a name
        {"wave", nullptr, true, true},         // a document's definition: nothing to reload from
        {"wave", "strokes/s1.fbc", false, true},
        {nullptr, "strokes/s1.fbc", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? c.name : "(nil)") << " " << (c.file ? c.file : "(nil)") << " "
                                        << c.seam);
        // The override has to be in place while ComputeBounds runs, because that is when the
        // decision about the art is made.
        RSeamOverride<seam::ReloadStrokeArtFn> reload(seam::ReloadStrokeArtSlot, c.seam ? ReloadNothing : nullptr);
        auto def = NamedBox(c.name);
        def->SetFileName(c.file);
        // The stroke width widens the box by its full 2 on each side, so 0 becomes -2, 300 becomes
        // 302 and 60 becomes 62. The bounds come out the same whether the art is kept or not.
        def->attr.strokeWidth = 2.0f;
        def->ComputeBounds();
        EXPECT_TRUE(def->BoundsValid());
        EXPECT_FLOAT_EQ(def->bounds.minX, -2.0f);
        EXPECT_FLOAT_EQ(def->bounds.minY, -2.0f);
        EXPECT_FLOAT_EQ(def->bounds.maxX, 302.0f);
        EXPECT_FLOAT_EQ(def->bounds.maxY, 62.0f);
        EXPECT_EQ(def->Art() != nullptr, c.artKept);
    }
}

TEST(StrkDefCompTest, DebugPrintWithoutArtAlertsTheName) {
    seam::ClearRecordedAlerts();
    auto def = NamedBox("s7");
    def->DeleteArt();
    def->DebugPrint();
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "`s7': No paths defined yet");
    seam::ClearRecordedAlerts();
    // The box takes over the new group and frees it later. With art present there is still one
    // alert, but it no longer says that paths are missing.
    def->SetArt(new GroupComp(Triangle(5), nullptr, nullptr, false));
    def->DebugPrint();
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0].find("No paths"), std::string::npos);
    seam::ClearRecordedAlerts();
}

// ---- Copies ----

TEST(StrkDefCompTest, CopiesAreIndependent) {
    auto def = NamedBox();
    def->SetFileName("strokes/wave.fbc");
    // Owner, written mark and id get values unlike those of a new box, so a copy that left one out
    // would be noticed.
    def->owner = 7;
    def->MarkWritten();
    def->id = 42;
    def->parameterCount = 3;
    def->parameterTable = std::make_unique<std::uint8_t[]>(3);
    const std::string text = Written(*def);

    StrkDefComp copy(*def);
    EXPECT_EQ(Written(copy), text);
    EXPECT_EQ(copy.owner, 7u);
    EXPECT_TRUE(copy.IsWritten());
    EXPECT_EQ(copy.id, 42);
    // The parameter table is the exception among the copied fields: the copy starts with no table
    // and a count of 0, so that the count does not promise entries which are not there.
    EXPECT_EQ(copy.parameterTable, nullptr);
    EXPECT_EQ(copy.parameterCount, 0);
    EXPECT_STREQ(copy.FileName(), "strokes/wave.fbc");
    // The addresses must differ, since each box frees its own strings and art; shared ones would
    // be freed twice.
    EXPECT_NE(copy.GetName(), def->GetName());
    EXPECT_NE(copy.FileName(), def->FileName());
    ASSERT_NE(copy.Art(), nullptr);
    EXPECT_NE(copy.Art(), def->Art());
    EXPECT_NE(copy.Art()->firstChild, def->Art()->firstChild);
    EXPECT_TRUE(copy.SameDefinition(*def));

    // Changing the original's name and frame and deleting its art must leave the copy's text as it
    // was, which would fail if any of these were shared.
    def->SetName("other");
    def->frameTransform.Translate(1.0f, 1.0f);
    def->DeleteArt();
    EXPECT_STREQ(copy.GetName(), "wave");
    EXPECT_EQ(Written(copy), text);
}

TEST(StrkDefCompTest, DuplicateOffsetsAndCloneIsAFreshSharedItem) {
    auto def = NamedBox();
    def->owner = 3;
    def->MarkWritten();
    std::unique_ptr<GraphComp> moved = def->Duplicate(5.0);
    auto* copy = dynamic_cast<StrkDefComp*>(moved.get());
    ASSERT_NE(copy, nullptr);
    // The offset goes into the copy's own transform on both axes, while the frame transform stays
    // equal to the original's. An offset of 0 leaves the identity.
    const TransformMatrix m = copy->transform.Numbers();
    EXPECT_FLOAT_EQ(m.tx, 5.0f);
    EXPECT_FLOAT_EQ(m.ty, 5.0f);
    EXPECT_TRUE(copy->frameTransform.Equals(def->frameTransform));
    EXPECT_TRUE(def->Duplicate(0.0)->transform.IsIdentity());

    std::unique_ptr<NamedDef> clone = def->Clone();
    auto* cloned = AsStrokeDefinition(clone.get());
    ASSERT_NE(cloned, nullptr);
    // Unlike the copy constructor, which keeps owner and written mark, Clone resets both: the
    // original has owner 3 and is marked written, the clone has owner 0 and is not. The content is
    // still the same definition.
    EXPECT_EQ(cloned->owner, 0u);
    EXPECT_FALSE(cloned->IsWritten());
    EXPECT_TRUE(cloned->SameDefinition(*def));
}

TEST(StrkDefCompTest, SameDefinitionComparesNameFrameAspectWidthAndArt) {
    struct Case {
        const char* what;
        void (*change)(StrkDefComp&);
        bool same;
    };
    // Names match without regard to case, and the parameter takes no part. Floats near 10 lie
    // about 0.00000095 apart, so adding 1e-6 moves the aspect by a single step, which the
    // tolerance absorbs, while 0.01 is a real difference.
    const Case cases[] = {
        {"nothing", [](StrkDefComp&) {}, true},
        {"name case", [](StrkDefComp& d) { d.SetName("WAVE"); }, true},
        {"name", [](StrkDefComp& d) { d.SetName("wave2"); }, false},
        {"aspect within 5e10", [](StrkDefComp& d) { d.aspect += 1e-6f; }, true},
        {"aspect", [](StrkDefComp& d) { d.aspect += 0.01f; }, false},
        {"width", [](StrkDefComp& d) { d.width = 20.0f; }, false},
        {"frame", [](StrkDefComp& d) { d.frameTransform.Translate(0.5f, 0.0f); }, false},
        {"art", [](StrkDefComp& d) { d.SetArt(new GroupComp(Triangle(11), nullptr, nullptr, false)); }, false},
        {"no art", [](StrkDefComp& d) { d.DeleteArt(); }, false},
        {"parameter", [](StrkDefComp& d) { d.parameter = 7.0f; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = NamedBox();
        auto b = NamedBox();
        c.change(*b);
        EXPECT_EQ(a->SameDefinition(*b), c.same);
        // Asked both ways round, so that a check made on one side, such as for missing art, cannot
        // go unnoticed.
        EXPECT_EQ(b->SameDefinition(*a), c.same);
    }
    // Two boxes without name or art are the same definition; missing on both sides counts as
    // equal.
    auto a = NamedBox(nullptr), b = NamedBox(nullptr);
    a->DeleteArt();
    b->DeleteArt();
    EXPECT_TRUE(a->SameDefinition(*b));
}

TEST(StrkDefCompTest, IsUsedByTheComponentsThatApplyIt) {
    auto def = NamedBox();
    auto other = NamedBox("other");
    std::unique_ptr<PathComp> path(Triangle(4));
    EXPECT_FALSE(def->IsUsedBy(*path));
    path->attr.SetStroke(def.get());
    EXPECT_TRUE(def->IsUsedBy(*path));
    EXPECT_FALSE(other->IsUsedBy(*path));
    // The stroke is taken off again so that the path does not keep pointing at a definition that
    // is about to go away.
    path->attr.SetStroke(nullptr);
}

TEST(StrkDefCompTest, SettersKeepOwnCopies) {
    auto def = NamedBox();
    // A writable array, so that the caller's text can be changed after the call; the box must
    // still answer "temp".
    char name[] = "temp";
    def->SetName(name);
    name[0] = 'X';
    EXPECT_STREQ(def->GetName(), "temp");
    def->SetName(nullptr);
    EXPECT_EQ(def->GetName(), nullptr);
    def->SetFileName("a.fbc");
    def->SetFileName(nullptr);
    EXPECT_EQ(def->FileName(), nullptr);
}

TEST(StrkDefCompTest, AllocatorBlocksComeBack) {
    NamedBox();  // the transform store and other first-use tables
    // Counted after the first box has come and gone, because the tables it sets up stay allocated
    // and would otherwise look like blocks that were not returned.
    const std::uint64_t before = BlocksInUse();
    {
        auto def = NamedBox();
        def->SetFileName("strokes/wave.fbc");
        StrkDefComp copy(*def);
        std::unique_ptr<GraphComp> moved = def->Duplicate(3.0);
        std::unique_ptr<NamedDef> clone = def->Clone();
        std::unique_ptr<StrkDefComp> read;
        ASSERT_EQ(ReadDefinition(Golden("default_stroke.txt"), read), kNothingRaised);
        // Replacing the art with nothing has to free the old group and its path here, as the
        // destructor will no longer find them.
        def->SetArt(nullptr);
    }
    // Checked outside the block, once the box, its copies and the box read from text have all been
    // destroyed.
    EXPECT_EQ(BlocksInUse(), before);
}
