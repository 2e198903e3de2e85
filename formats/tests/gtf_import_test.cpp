// The token import through the test filter: each script (formats/tests/
// gtf_import_support.h) is a file the filter replays through the callback
// table; ImportFile drives it into a logging sink or a builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/named_store.h"
#include "formats/filters/filter_registry.h"
#include "formats/filters/gtf_export.h"
#include "formats/filters/gtf_import.h"
#include "formats/import/import_builder.h"
#include "formats/seams.h"
#include "formats/tests/gtf_import_support.h"
#include "formats/tests/gtf_support.h"
#include "formats/tests/import_support.h"
#include "formats/tests/writer_support.h"
#include "platform/winapi/winapi_testing.h"

namespace gtfimport {

using namespace gtfscript;

// Checks the token import from end to end: a script is written to a file, the registry picks the
// filter by the extension, the filter replays the tokens through the callbacks, and the resulting
// drawing reaches a sink. Most tests compare the sink's logged calls with a full expected list.
// Others look at failures and cancels, at memory and file handles left over, at an export read
// back, and at the objects and stores filled by a builder. The fixture makes the library and the
// registry for each test, and some tests also set globals that they must put back.
const std::vector<std::string> kOneSquare = {Begin(kGTFKindGraphic), Word(kGTFFillKind, 1), FillRgb(65535, 0, 0),
                                             Points(kGTFLines, {{1, 0, 0}, {1, 10, 0}, {9, 10, 10}}), End()};

class GTFImportTest : public gtftest::FilterFolderTest {
protected:
    void SetUp() override {
        // The base prepares the folder, then the library is installed before the registry is made,
        // because the formats that the registry answers name a library file.
        FilterFolderTest::SetUp();
        library_ = Install("gtf_test_filter.flt");
        registry_ = NewFilterRegistry();
        // Counted last, so that just what a test itself leaves open makes a difference.
        handles_ = WinTestOpenFileHandles();
    }
    void TearDown() override {
        // Runs after each test, so failed and cancelled imports must close their file too.
        EXPECT_EQ(WinTestOpenFileHandles(), handles_) << "the import file was left open";
        FilterFolderTest::TearDown();
    }

    // Imports the text as a file of the extension; answers the error (0 when
    // none; *message its message).
    std::int16_t Import(TDrawingSink& sink, const std::string& text, const char* extension = ".gts",
                        std::int32_t* message = nullptr) {
        // Each import of a test with the same extension overwrites the same file. The extension
        // alone chooses the import format.
        const std::string path = folder_ + "/in" + extension;
        WriteFile(path, text);
        TPathFormatFile file(path.c_str());
        // A cancel also answers 0, since it is told by its message. A test that must see the
        // difference has to pass message.
        return RTryCatch([&] { registry_->ImportFile(sink, file); }, message);
    }
    std::vector<std::string> Calls(const std::vector<std::string>& body) {
        ImportLog log;
        // Doesn't stop the test: a failed import still returns the calls logged so far, and the
        // comparison then shows how far it came.
        EXPECT_EQ(Import(log, Script(body)), 0);
        return log.calls;
    }

    std::string library_;
    std::unique_ptr<RFilterRegistry> registry_;
    int handles_ = 0;
};

std::vector<std::string> Document(std::initializer_list<std::vector<std::string>> parts) {
    // The import announces empty bounds whatever the script draws, so the line is the same for
    // each expected list.
    std::vector<std::string> all = {"BeginDocument 0 0 0 0"};
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    all.push_back("EndDocument");
    return all;
}

// The scripts have y pointing up and the sink has it pointing down, so a point at 10, 10 arrives
// as 10 -10 and a group moved by 5, 7 is logged as by 5 -7. A rectangle with corners 0, 0 and 10,
// 5 starts at 0 -5 and returns there.
TEST_F(GTFImportTest, TheDrawingOfEachScript) {
    // One ramp record: a colour at the start, a second colour, and the second one's position in
    // 65536ths. 32768 / 65536 is one half, hence the stops 0 and 50 in the expected lists.
    const Bytes ramp = Bytes().Rgb(65535, 0, 0).Rgb(0, 0, 65535).U16(32768);
    struct Row {
        const char* what;
        // The lines inside the root; Calls adds the header and the closing through Script.
        std::vector<std::string> body;
        // The complete list in order. A path logs its first point twice, as MoveTo and again as
        // LineTo.
        std::vector<std::string> calls;
    };
    // In the point lists flag 1 marks an anchor, 0 a control, and 9 an anchor that ends its
    // subpath. One control between anchors gives QuadTo, two give CurveTo, and three give no
    // segment, so the second subpath of that row stays a single point. For the path from 0, 0 to
    // 10, 20, the kind 100 gradient with direction 0, 1 starts at the middle of an edge, 5,0, with
    // angle 4.71239, three quarters of a turn. Kind 101 takes fractions of the box: 0.25 of 10 and
    // 0.5 of 20 give 2.5,-10.
    const std::vector<Row> rows = {
        {"a filled point list in a frame, y turned down", InFrame(kOneSquare),
         Document({{"MoveTo 0 0 fill", "LineTo 0 0", "LineTo 10 0", "LineTo 10 -10", "EndPath"}})},
        {"points over several 343 tokens stay one subpath; a 345 is not taken",
         InFrame({Begin(kGTFKindGraphic), Points(kGTFLines, {{1, 0, 0}}), Points(kGTFLines, {{1, 5, 0}}),
                  Points(kGTFCubics, {{1, 9, 9}}), End()}),
         Document({{"MoveTo 0 0", "LineTo 0 0", "LineTo 5 0", "EndPath"}})},
        {"controls make quadratics and cubics; three before an anchor nothing; subpaths in a compound",
         InFrame({Begin(kGTFKindGraphic),
                  Points(kGTFCubics, {{1, 0, 0}, {0, 1, 1}, {1, 2, 0}, {0, 3, 1}, {0, 4, 1}, {9, 5, 0},
                                      {1, 10, 10}, {0, 11, 11}, {0, 12, 12}, {0, 13, 13}, {1, 14, 14}}),
                  End()}),
         Document({{"BeginObject mode 1", "MoveTo 0 0", "LineTo 0 0", "QuadTo 1 -1, 2 0", "CurveTo 3 -1, 4 -1, 5 0",
                    "EndPath", "MoveTo 10 -10", "LineTo 10 -10", "EndPath", "EndObject"}})},
        {"layers with flags 1 and 2",
         InFrame({Begin(kGTFKindLayer, 0, 1), Name("L1"), Begin(kGTFKindGraphic), Points(kGTFLines, {{1, 1, 1}}),
                  End(), End(), Begin(kGTFKindLayer, 0, 2), Name("L2"), End()}),
         Document({{"BeginLayer L1 visible locked", "MoveTo 1 -1", "LineTo 1 -1", "EndPath", "EndLayer",
                    "BeginLayer L2", "EndLayer"}})},
        {"a group with a kind-1 transform",
         InFrame({Begin(kGTFKindGroup),
                  Data(kGTFTransform, Bytes().U16(1).Fixed(1).Fixed(0).Fixed(0).Fixed(1).Fixed(5).Fixed(7)),
                  Begin(kGTFKindGraphic), Points(kGTFLines, {{1, 1, 1}}), End(), End()}),
         Document({{"BeginObject mode 0 by 5 -7", "MoveTo 1 -1", "LineTo 1 -1", "EndPath", "EndObject"}})},
        {"a rectangle by two corners",
         InFrame({Begin(kGTFKindGraphic), Data(kGTFRect, Bytes().Fixed(0).Fixed(0).Fixed(10).Fixed(5)), End()}),
         Document({{"MoveTo 0 -5", "LineTo 0 0", "LineTo 10 0", "LineTo 10 -5", "LineTo 0 -5", "EndPath"}})},
        {"a line style: width, colour",
         InFrame({Begin(kGTFKindGraphic), Long(kGTFLineWidth, F(2.5)), Points(kGTFLines, {{1, 1, 1}}), End(),
                  Begin(kGTFKindGraphic), Long(kGTFLineWidth, 0), Points(kGTFLines, {{1, 1, 1}}), End()}),
         Document({{"MoveTo 1 -1 stroke width 2.5", "LineTo 1 -1", "EndPath", "MoveTo 1 -1", "LineTo 1 -1",
                    "EndPath"}})},
        {"fill kinds 0, 1 and 6 of a plain fill",
         InFrame({Begin(kGTFKindGraphic), Word(kGTFFillKind, 0), Points(kGTFLines, {{1, 1, 1}}), End(),
                  Begin(kGTFKindGraphic), Word(kGTFFillKind, 1), Points(kGTFLines, {{1, 1, 1}}), End(),
                  Begin(kGTFKindGraphic), Word(kGTFFillKind, 6), Points(kGTFLines, {{1, 1, 1}}), End()}),
         Document({{"MoveTo 1 -1", "LineTo 1 -1", "EndPath", "MoveTo 1 -1 fill", "LineTo 1 -1", "EndPath",
                    "MoveTo 1 -1", "LineTo 1 -1", "EndPath"}})},
        {"inline gradients of kinds 100, 101 and 880 are named 1000, 1001, 1002",
         InFrame({Begin(kGTFKindGraphic), Long(kGTFFillDefinition, kGTFKindGradient), Word(kGTFFillKind, 100),
                  Data(kGTFGradientPlacement, Bytes().Fixed(0).Fixed(1).U16(0)),
                  Points(kGTFLines, {{1, 0, 0}, {1, 10, 20}}), End(), Begin(kGTFKindGraphic),
                  Long(kGTFFillDefinition, kGTFKindGradient), Word(kGTFFillKind, 101),
                  Data(kGTFGradientPlacement, Bytes().Fixed(0.25).Fixed(0.5).U16(0)),
                  Points(kGTFLines, {{1, 0, 0}, {1, 10, 20}}), End(), Begin(kGTFKindGraphic),
                  Long(kGTFFillDefinition, kGTFKindGradient), Word(kGTFFillKind, 880),
                  Points(kGTFLines, {{1, 0, 0}}), End()}),
         Document({{"BeginGradient 1000 type 1", "AddGradientStop 0", "EndGradient",
                    "MoveTo 0 0 gradient 1000 at 5,0 angle 4.71239", "LineTo 0 0", "LineTo 10 -20", "EndPath",
                    "BeginGradient 1001 type 2", "AddGradientStop 0", "EndGradient",
                    "MoveTo 0 0 gradient 1001 at 2.5,-10 angle 0", "LineTo 0 0", "LineTo 10 -20", "EndPath",
                    "BeginGradient 1002 type 2", "AddGradientStop 0", "EndGradient",
                    "MoveTo 0 0 gradient 1002 at 0,0 angle 0", "LineTo 0 0", "EndPath"}})},
        {"a gradient referenced twice is defined before each use and by the root",
         {Begin(kGTFKindGradient, 4), Word(kGTFFillKind, 100), Counted(kGTFGradientRamp, 1, ramp), End(),
          Begin(kGTFKindFrame), Begin(kGTFKindGraphic), Long(kGTFUseFill, 4), Points(kGTFLines, {{1, 1, 1}}), End(),
          Begin(kGTFKindGraphic), Long(kGTFUseFill, 4), Points(kGTFLines, {{1, 2, 2}}), End(), End()},
         Document({{"BeginGradient 4 type 1", "AddGradientStop 0", "AddGradientStop 50", "EndGradient",
                    "BeginGradient 4 type 1", "AddGradientStop 0", "AddGradientStop 50", "EndGradient",
                    "MoveTo 1 -1 gradient 4 at 1,-1 angle 0", "LineTo 1 -1", "EndPath", "BeginGradient 4 type 1",
                    "AddGradientStop 0", "AddGradientStop 50", "EndGradient", "MoveTo 2 -2 gradient 4 at 2,-2 angle 0",
                    "LineTo 2 -2", "EndPath"}})},
        {"references to index 0, a missing index and a definition of another class change nothing",
         {Begin(0x04000000, 3), Long(kGTFLineWidth, F(9)), End(), Begin(kGTFKindFrame), Begin(kGTFKindGraphic),
          Word(kGTFFillKind, 1), Long(kGTFUseFill, 0), Long(kGTFUseFill, 99), Long(kGTFUseFill, 3),
          Long(kGTFUseLineStyle, 0), Long(kGTFUseLineStyle, 98), Points(kGTFLines, {{1, 1, 1}}), End(), End()},
         Document({{"MoveTo 1 -1 fill", "LineTo 1 -1", "EndPath"}})},
        {"an object outside any frame is drawn only as the tile of a pattern",
         {Begin(kGTFKindGraphic, 5), Word(kGTFFillKind, 1), Points(kGTFLines, {{1, 0, 0}, {1, 4, 4}}), End(),
          Begin(kGTFKindPattern, 2), Long(kGTFPattern, 5), End(), Begin(kGTFKindFrame), Begin(kGTFKindGraphic),
          Long(kGTFUseFill, 2), Points(kGTFLines, {{1, 8, 8}}), End(), End()},
         Document({{"BeginPattern 2", "MoveTo 0 0 fill", "LineTo 0 0", "LineTo 4 -4", "EndPath", "EndPattern",
                    "BeginPattern 2", "MoveTo 0 0 fill", "LineTo 0 0", "LineTo 4 -4", "EndPath", "EndPattern",
                    "MoveTo 8 -8 pattern 2", "LineTo 8 -8", "EndPath"}})},
        {"a pattern whose tile names the pattern: one definition, the inner fill a colour",
         {Begin(kGTFKindPattern, 1), Begin(kGTFKindGraphic), Word(kGTFFillKind, 1), Long(kGTFUseFill, 1),
          Points(kGTFLines, {{1, 0, 0}}), End(), End()},
         Document({{"BeginPattern 1", "MoveTo 0 0 fill", "LineTo 0 0", "EndPath", "EndPattern"}})},
        {"a text with a line feed, at the size of 294",
         InFrame({Begin(0x08010000), Long(kGTFFontSize, F(12)), Counted(kGTFTextCharacters, 3, Bytes().Text("a\nb")),
                  End()}),
         Document({{"BeginText", "BeginTextRun 12", "Char 97", "Char 13", "Char 10", "Char 98", "EndTextRun",
                    "EndText"}})},
        {"a second end token and tokens after it: built once",
         {Begin(kGTFKindFrame), kOneSquare[0], kOneSquare[1], kOneSquare[3], kOneSquare[4], End(), End(), End(),
          "token 3", Begin(kGTFKindFrame), "token 257", "token 3"},
         Document({{"MoveTo 0 0 fill", "LineTo 0 0", "LineTo 10 0", "LineTo 10 -10", "EndPath"}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Compares whole lists, so a repeated definition, a missing end or a changed order fails
        // as well as a wrong number. Gradients and patterns are expected once from the root and
        // once more before each use.
        EXPECT_EQ(Calls(row.body), row.calls);
    }
}

// The Part's three other shapes emit closed curves in their boxes.
TEST_F(GTFImportTest, OvalsRoundedRectanglesAndArcs) {
    // Corners 0, 0 and 20, 10, so on the sink the box reaches from y 0 to y -10.
    const Bytes corners = Bytes().Fixed(0).Fixed(0).Fixed(20).Fixed(10);
    struct Row {
        int code;
        Bytes payload;
        // A prefix of the first path call, not the whole of it. For the arc just the kind of call
        // is fixed.
        const char* first;
    };
    // The oval starts halfway up its left side, at -5. The rounded rectangle starts one corner
    // radius from the edge at -10, so -10 + 2 gives -8. Bytes(corners) copies the payload first,
    // as the appending calls change the object they are called on.
    const Row rows[] = {{kGTFOval, corners, "MoveTo 0 -5"},
                        {kGTFRoundRect, Bytes(corners).Fixed(2).Fixed(2), "MoveTo 0 -8"},
                        {kGTFArc, Bytes(corners).Fixed(0).Fixed(3.14159).U16(2), "MoveTo"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const std::vector<std::string> calls =
            Calls(InFrame({Begin(kGTFKindGraphic), Data(row.code, row.payload), End()}));
        // Stops here on a short list, because the checks below index the second call and the last
        // but one.
        ASSERT_GE(calls.size(), 4u);
        // Searching backwards from position 0 can match at the start alone, so this tests for a
        // prefix.
        EXPECT_EQ(calls[1].rfind(row.first, 0), 0u) << calls[1];
        // At least one curve must be there; a shape flattened to straight lines would fail.
        EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("CurveTo", 0) == 0; }),
                  calls.end());
        // The last call is EndDocument, so the path must have been ended just before it.
        EXPECT_EQ(calls[calls.size() - 2], "EndPath");
    }
}

TEST_F(GTFImportTest, AFileTheFilterDoesNotKnowImportsNothingAndReports) {
    // The counter runs on across imports, so the check below is for a rise of one, not for a
    // total.
    const int reports = seam::RecordedImportReports();
    ImportLog log;
    // Not knowing the file is no failure of the import: the error stays 0 and the user is told
    // through a report instead.
    EXPECT_EQ(Import(log, "NOT A SCRIPT\n" + Begin(kGTFKindDocument) + "\ntoken 3\n"), 0);
    // Not even BeginDocument may reach the sink.
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(seam::RecordedImportMessages(), std::vector<std::int16_t>{13});
    EXPECT_EQ(seam::RecordedImportReports(), reports + 1);
}

TEST_F(GTFImportTest, FailuresOfTheImportDriver) {
    ImportLog log;
    std::int16_t error = RTryCatch([&] {
        // No such file was written either, but the missing format is found first, which the nil
        // pointer error shows.
        TPathFormatFile file((folder_ + "/in.xyz").c_str());
        registry_->ImportFile(log, file);
    });
    EXPECT_EQ(error, kErrNilPointer);  // no import format of that type
    error = RTryCatch([&] {
        // This extension has a format, so the import gets as far as opening the file.
        TPathFormatFile file((folder_ + "/missing.gts").c_str());
        registry_->ImportFile(log, file);
    });
    EXPECT_EQ(error, kErrFileNotFound);
    // Shared by both failures: neither may have begun a document.
    EXPECT_TRUE(log.calls.empty());
}

// A progress that cancels at the first progress the filter reports.
class CancellingProgress final : public TFileProgress {
public:
    void SetProgress(std::int32_t, std::int32_t) override { RaiseCancel(); }
    void Advance(std::int32_t) override {}
    void SetMessage(const RString&) override {}
    void End() override {}
};

TEST_F(GTFImportTest, ACancelAtTheFiltersProgressEndsTheImportSilently) {
    CancellingProgress progress;
    // The filter's status callback reports to this global, which is how the cancel gets into the
    // import.
    gFileProgressTask = &progress;
    ImportLog log;
    std::int32_t message = 0;
    std::vector<std::string> body = InFrame(kOneSquare);
    // Position 0 opens the frame and 1 the graphic, so both status lines are replayed while an
    // object is still open. The first just sets a message, which this progress ignores; the second
    // brings the cancel.
    body.insert(body.begin() + 2, "status 8 Reading");
    body.insert(body.begin() + 3, "status 13 100");
    const std::int16_t error = Import(log, Script(body), ".gts", &message);
    // Reset before the checks, and before the local progress goes away.
    gFileProgressTask = nullptr;
    // The error alone would look like success; the message tells that the import was cancelled.
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(IsCancel(error, message));
    // Objects had already been opened when the cancel came, yet nothing was drawn: the sink is
    // called after the token stream has been read, not along with it.
    EXPECT_TRUE(log.calls.empty());
}

// Failures inside the callbacks: the first is kept, raised after
// FLTImportTokens returns; the filter sees non-zero answers from then on.
TEST_F(GTFImportTest, AFailureInACallbackIsRaisedAfterTheFilterReturns) {
    // Keeps the library loaded across the rows, so its counter can be cleared before an import and
    // read after it.
    gtftest::HeldLibrary held(library_);
    // Ten points of 10 bytes fill the 100 bytes that the buffer rows declare.
    const Bytes tenPoints = [] {
        Bytes b;
        for (int i = 0; i < 10; ++i) b.Point(1, i, i);
        return b;
    }();
    std::string nested;
    // Groups opened and never closed, to pass any sensible depth of nesting.
    for (int i = 0; i < 10000; ++i) nested += Begin(kGTFKindGroup) + "\n";
    struct Row {
        const char* what;
        // A whole script and not a body, because some rows break the header or leave objects open.
        std::string script;
        std::int16_t error;
    };
    // Tokens that break the form of the stream give -1. A count that asks for more than the buffer
    // holds gives -39: 11 points need 110 bytes and 65535 need 655350, where there are 100.
    const Row rows[] = {
        {"a header of version 0x00020000", "GTF-SCRIPT 1\n" + Begin(0x00020000, kGTFStreamCode) + "\ntoken 3\n", -1},
        {"257 with nothing open", "GTF-SCRIPT 1\ntoken 257\n" + Begin(kGTFKindDocument) + "\ntoken 3\n", -1},
        {"an object of kind 0x09000000", Script({Begin(0x09000000), End()}), -1},
        {"10,000 nested objects", "GTF-SCRIPT 1\n" + nested + "token 3\n", -1},
        {"a buffer put with a count beyond its size", Script(InFrame({Begin(kGTFKindGraphic),
                                                                      "buffer 343 100 11 " + tenPoints.Hex(), End()})),
         -39},
        {"a 343 count of 65535 over ten points in a buffer",
         Script(InFrame({Begin(kGTFKindGraphic), "buffer 343 100 65535 " + tenPoints.Hex(), End()})), -39},
    };
    // What the first import sets up for good (the stand-in's file handle
    // table) is set up before the counts.
    TDrawingSink warmUp;
    ASSERT_EQ(Import(warmUp, Script(InFrame(kOneSquare))), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The held library keeps its state between rows, so an earlier row's answers would
        // otherwise satisfy the check below.
        held.State()->nonZeroAnswers = 0;
        // Taken before the sink and the import, so anything that either still holds at the end
        // counts as a difference.
        const std::uint64_t blocks = BlocksInUse();
        // A plain sink instead of ImportLog, whose recorded strings could still be in use when the
        // blocks are counted.
        TDrawingSink quiet;
        // The added line makes the script go on past its end token, so the filter isn't finished
        // at the token that may have failed.
        EXPECT_EQ(Import(quiet, row.script + "idle\n"), row.error);
        EXPECT_GT(held.State()->nonZeroAnswers, 0);
        // The failed import must have freed what it built, including the groups that were still
        // open.
        EXPECT_EQ(BlocksInUse(), blocks);
    }
}

TEST_F(GTFImportTest, ABufferedListIsReceivedAsTheFilterFilledIt) {
    // Three points of 10 bytes each, which is the 30 in the buffer line; the 3 after it is the
    // count.
    const Bytes three = Bytes().Point(1, 0, 0).Point(1, 3, 0).Point(1, 3, 3);
    EXPECT_EQ(Calls(InFrame({Begin(kGTFKindGraphic), "buffer 343 30 3 " + three.Hex(), End()})),
              Document({{"MoveTo 0 0", "LineTo 0 0", "LineTo 3 0", "LineTo 3 -3", "EndPath"}}));
}

// Exported through the full format, read back through the block replay: the
// same paths, colours, gradient and pattern, the right way up.
TEST_F(GTFImportTest, ARoundTripThroughOneFilterComesBackTheRightWayUp) {
    const std::string exported = folder_ + "/drawing.gtx";
    {
        // The sink lives in this block so that it is destroyed, and the file finished, before the
        // file is read back.
        std::unique_ptr<RGTFExportSink> sink =
            registry_->NewExportSink(gtftest::TypeOf(".gtx"), RString255(exported.c_str()));
        TBoundsAttr bounds;
        bounds.maxH = writertest::W(100);
        bounds.maxV = writertest::W(100);
        sink->BeginDocument(bounds);
        TGradient fade;
        fade.name = RString31("Fade");
        fade.type = 1;
        sink->BeginGradient(fade);
        // One object serves for both stops. The first keeps the default position, which comes back
        // as 0.
        TGradientStop stop;
        stop.color.SetRGB16(65535, 0, 0);
        sink->AddGradientStop(stop);
        stop.color.SetRGB16(0, 0, 65535);
        // The format holds the position in 16 bits, so the end of the ramp is 65535 / 65536 and
        // comes back as 99.9985, not 100.
        stop.rampPosition = writertest::W(100);
        sink->AddGradientStop(stop);
        sink->EndGradient();
        TPatternRef dots;
        dots.name = RString31("Dots");
        dots.tileMax = writertest::P(4, 4);
        sink->BeginPattern(dots);
        writertest::Rect(*sink, 1, 1, 2, 2, writertest::Filled(0, 0, 0));
        sink->EndPattern();
        writertest::Rect(*sink, 10, 20, 40, 60, writertest::Filled(0, 0, 1));
        // An open curve with a stroke and no fill; it must come back without a closing line.
        sink->MoveTo(writertest::P(0, 0), writertest::Stroked(2, 1, 1));
        sink->CurveTo(writertest::P(5, 10), writertest::P(10, 10), writertest::P(15, 0));
        sink->EndPath();
        TPaintStyle faded = writertest::Filled(1, 1, 1);
        // Carries no placement of its own. Read back, the gradient starts at the middle of the
        // left side of the box from 50, 50 to 60, 70, which is 50,60, with angle 0.
        faded.gradient = fade;
        writertest::Rect(*sink, 50, 50, 60, 70, faded);
        TPaintStyle dotted = writertest::Filled(1, 1, 1);
        // The pattern, like the gradient above, must come back in place of the plain fill.
        dotted.pattern = dots;
        writertest::Rect(*sink, 70, 10, 90, 30, dotted);
        sink->EndDocument();
    }
    // Binary mode, because the exported blocks aren't text and must not be changed on the way.
    std::ifstream in(exported, std::ios::binary);
    const std::string blocks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ImportLog log;
    log.logSupports = false;
    // The same bytes are imported under another extension, whose format replays the blocks.
    // Stopping on an error avoids comparing a log that was never filled.
    ASSERT_EQ(Import(log, blocks, ".gtr"), 0);
    // Heights stay positive: the import turns y over, so 20 comes back as 20 just because the
    // export turned it over first. The bounds of 100 by 100 don't return, and each definition
    // appears at the root and again before its use.
    const std::vector<std::string> expected = {
        "BeginDocument 0 0 0 0",
        "BeginGradient Fade type 1", "AddGradientStop 0", "AddGradientStop 99.9985", "EndGradient",
        "BeginPattern Dots", "MoveTo 1 1 fill", "LineTo 1 1", "LineTo 2 1", "LineTo 2 2", "LineTo 1 2", "LineTo 1 1",
        "EndPath", "EndPattern",
        "MoveTo 10 20 fill", "LineTo 10 20", "LineTo 40 20", "LineTo 40 60", "LineTo 10 60", "LineTo 10 20", "EndPath",
        "MoveTo 0 0 stroke width 2", "LineTo 0 0", "CurveTo 5 10, 10 10, 15 0", "EndPath",
        "BeginGradient Fade type 1", "AddGradientStop 0", "AddGradientStop 99.9985", "EndGradient",
        "MoveTo 50 50 gradient Fade at 50,60 angle 0", "LineTo 50 50", "LineTo 60 50", "LineTo 60 70", "LineTo 50 70",
        "LineTo 50 50", "EndPath",
        "BeginPattern Dots", "MoveTo 1 1 fill", "LineTo 1 1", "LineTo 2 1", "LineTo 2 2", "LineTo 1 2", "LineTo 1 1",
        "EndPath", "EndPattern",
        "MoveTo 70 10 pattern Dots", "LineTo 70 10", "LineTo 90 10", "LineTo 90 30", "LineTo 70 30", "LineTo 70 10",
        "EndPath",
        "EndDocument"};
    EXPECT_EQ(log.calls, expected);
}

}  // namespace gtfimport

namespace gtfimport {

// Into the import builder over a fresh document: a layer with two paths,
// the gradient and the pattern in the document's stores; a second import of
// the same inline gradients keeps both ("1000" again is renamed).
TEST_F(GTFImportTest, ImportedIntoABuilder) {
    GradientStore gradients(nullptr);
    PatternStore patterns(nullptr);
    // The stores are global, so the earlier ones are kept aside and put back at the end.
    GradientStore* savedGradients = gGradientStore;
    PatternStore* savedPatterns = gPatternStore;
    gGradientStore = &gradients;
    gPatternStore = &patterns;
    const Bytes ramp = Bytes().Rgb(65535, 0, 0).Rgb(0, 0, 65535).U16(65535);
    // Gradient 4 and pattern 2 are defined at the root, and graphic 5 stands outside the frame to
    // serve as the pattern's tile. The layer then holds one path for each of the two fills.
    const std::string script = Script(
        {Begin(kGTFKindGradient, 4), Word(kGTFFillKind, 100), Counted(kGTFGradientRamp, 1, ramp), End(),
         Begin(kGTFKindGraphic, 5), Word(kGTFFillKind, 1), Points(kGTFLines, {{1, 0, 0}, {1, 4, 0}, {1, 4, 4}, {1, 0, 0}}),
         End(), Begin(kGTFKindPattern, 2), Long(kGTFPattern, 5), End(), Begin(kGTFKindFrame),
         Begin(kGTFKindLayer, 0, 0), Name("Imported"), Begin(kGTFKindGraphic), Long(kGTFUseFill, 4),
         Points(kGTFLines, {{1, 0, 0}, {1, 40, 0}, {1, 40, 40}, {1, 0, 0}}), End(), Begin(kGTFKindGraphic),
         Long(kGTFUseFill, 2), Points(kGTFLines, {{1, 50, 0}, {1, 90, 0}, {1, 90, 40}, {1, 50, 0}}), End(), End(),
         End()});
    // The head of the top-level chain, which the builders fill through the list. The test owns it
    // and deletes it below.
    GraphComp* head = nullptr;
    {
        CompList list(&head);
        TImportTarget target;
        target.topLevel = &list;
        // The document number under which the definitions are stored; the lookups below have to
        // use the same 3.
        target.document = 3;
        for (int pass = 0; pass < 2; ++pass) {
            // A new builder for each pass, over the same target, so the second import meets the
            // objects and names left by the first.
            TImportBuilder builder(target);
            ASSERT_EQ(Import(builder, script), 0);
        }
    }
    int layers = 0;
    // Follows just the top level, so the two paths inside each layer aren't counted.
    for (GraphComp* c = head; c; c = c->next) ++layers;
    EXPECT_EQ(layers, 2);  // one per import (the empty first layer made for the first is dropped)
    EXPECT_NE(gradients.FindGradDef("4", 3), nullptr);
    // The name 4 is already taken in document 3 when the second import defines its gradient, so
    // that one is stored as "4 2" and the first is left alone.
    EXPECT_NE(gradients.FindGradDef("4 2", 3), nullptr);
    EXPECT_NE(patterns.FindPatDef("2", 3), nullptr);
    // The objects go first, then the gradients and patterns they are painted with.
    DeleteCompChain(&head);
    gradients.FreeItems();
    patterns.FreeItems();
    // The two stores are locals, so the globals must stop pointing at them before the test
    // returns.
    gGradientStore = savedGradients;
    gPatternStore = savedPatterns;
}

}  // namespace gtfimport
