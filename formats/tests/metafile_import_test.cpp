// The metafile importer over metafiles assembled as bytes: the three forms
// and their scales, each understood record, the object table, the mapping,
// hostile files, and the file progress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "formats/seams.h"
#include "formats/tests/import_support.h"
#include "formats/tests/metafile_import_support.h"
#include "platform/winapi/winapi_testing.h"

namespace wmfimport {

using namespace wmftest;

// The log comes back even when the import fails part way, so it may stop in mid-drawing. A caller
// that cares whether the bytes were read must pass `error`, since nothing is asserted here.
std::string Log(const std::vector<Rec>& records, std::int16_t* error = nullptr) {
    LogSink sink;
    const std::int16_t e = Import(Metafile(records), sink);
    if (error) *error = e;
    return sink.log;
}

// What the stand-in sets up for good on first use (its metafile and DC
// tables) is set up before blocks are counted.
void WarmUp() {
    LogSink sink;
    // A failed ASSERT leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_EQ(Import(Metafile({MoveTo(1, 1)}), sink), 0);
}

TEST(MetafileImport, TheFormsGiveTheirScales) {
    // With no window origin or extent among the records, y is not turned over, so the logged point
    // shows the scale alone.
    const std::string bits = Metafile({MoveTo(100, 200)});
    struct Case {
        const char* what;
        std::string bytes;
        bool picture;
        double scale;
    };
    // Placeable scales are 72 points divided by the units per inch: 72 / 1440 = 0.05, 72 / 1000 =
    // 0.072. The picture cases pick their scale by the mapping mode; mode 8 gives 0.1 whatever the
    // sign of its size.
    const Case cases[] = {
        {"standard", bits, false, 1.0},
        {"placeable 1440", Placeable(1440, bits), false, 0.05},
        {"placeable 1000", Placeable(1000, bits), false, 0.072},
        {"placeable 1", Placeable(1, bits), false, 72.0},
        {"picture 0", Picture(0, 10, 10, bits), true, 0.1},
        {"picture 1", Picture(1, 10, 10, bits), true, 0.1},
        {"picture 3", Picture(3, 10, 10, bits), true, 0.1},
        {"picture 4", Picture(4, 10, 10, bits), true, 0.72},
        {"picture 5", Picture(5, 10, 10, bits), true, 0.072},
        {"picture 6", Picture(6, 10, 10, bits), true, 0.05},
        {"picture 7", Picture(7, 10, 10, bits), true, 0.1},
        {"picture 8, negative size", Picture(8, -500, -20, bits), true, 0.1},
        {"picture 9", Picture(9, 10, 10, bits), true, 0.1},
    };
    for (const Case& c : cases) {
        LogSink sink;
        RFixed scale;
        // `scale` is filled in only when Run returns normally, so the checks below need this one
        // to stop the test on failure.
        ASSERT_EQ(Import(c.bytes, sink, c.picture, &scale), 0) << c.what;
        // Half a step of the 16.16 format: the scale has to be the nearest value it can hold.
        // 0.072 × 65536 is 4718.592, so 4719 passes and a truncated 4718 does not.
        EXPECT_NEAR(scale.value / 65536.0, c.scale, 0.5 / 65536) << c.what;
        // The point is mapped by the scale, and the path left open is ended
        // before the document ends.
        const std::string expected = "D M " + Num(DoubleToFixed(100 * scale.value / 65536.0)) + "," +
                                     Num(DoubleToFixed(200 * scale.value / 65536.0)) + " E Z";
        // The expected text is built from the scale the importer returned, not the table's,
        // because its rounding shows in the log: 0.1 is held as 6554 / 65536, which maps 100 to
        // 10.0006.
        EXPECT_EQ(sink.log, expected) << c.what;
        // The flag starts false, so this also shows that BeginDocument was called. The bounds are
        // zero even for the picture cases, whose record states a size.
        EXPECT_TRUE(sink.zeroBounds) << c.what;
    }
}

TEST(MetafileImport, EachRecordKindMakesItsCalls) {
    struct Case {
        const char* what;
        std::vector<Rec> records;
        const char* log;
    };
    // The standard form has scale 1, so the logs read in metafile units. Whole logs are compared,
    // which fixes the order of calls too. Ellipse(10, 20, 30, 41) spans x 10 to 29 and y 20 to 40,
    // so its arcs meet at the middles 19.5 and 30. For y = 30, origin 100 and extent -100 give 30
    // - 100 + 100 = 30, while origin 10 and extent 100 give 100 - 20 = 80. The x extent of 50
    // leaves x at 5.
    const Case cases[] = {
        {"rectangle: right and bottom less one",
         {Rectangle(10, 20, 30, 40)},
         "D M 10,20 L 10,39 L 29,39 L 29,20 L 10,20 E Z"},
        {"ellipse in (left, bottom - 1)-(right - 1, top)",
         {Ellipse(10, 20, 30, 41)},
         "D M 10,30 C 19.5,20 C 29,30 C 19.5,40 C 10,30 E Z"},
        {"move and line, left open", {MoveTo(1, 2), LineTo(3, 4)}, "D M 1,2 L 3,4 E Z"},
        {"line without a path begins one", {LineTo(3, 4), LineTo(5, 6)}, "D M 3,4 L 5,6 E Z"},
        {"a move ends the open path", {MoveTo(1, 2), LineTo(3, 4), MoveTo(5, 6)}, "D M 1,2 L 3,4 E M 5,6 E Z"},
        {"a drawing record ends the open path",
         {MoveTo(1, 2), Rectangle(0, 0, 2, 2)},
         "D M 1,2 E M 0,0 L 0,1 L 1,1 L 1,0 L 0,0 E Z"},
        {"polygon", {Polygon({0, 0, 10, 0, 10, 10})}, "D M 0,0 L 10,0 L 10,10 E Z"},
        {"polyline", {Polyline({0, 0, 10, 0})}, "D M 0,0 L 10,0 E Z"},
        {"polypolygon of one: a group", {PolyPolygon({{0, 0, 4, 0, 4, 4}})}, "D B0 M 0,0 L 4,0 L 4,4 E O Z"},
        {"polypolygon of two: a compound",
         {PolyPolygon({{0, 0, 4, 0, 4, 4}, {1, 1, 2, 2}})},
         "D B1 M 0,0 L 4,0 L 4,4 E M 1,1 L 2,2 E O Z"},
        {"window origin", {Origin(10, 20), MoveTo(15, 30)}, "D M 5,10 E Z"},
        {"negative extent: y - origin - extent", {Origin(0, 100), Extent(50, -100), MoveTo(5, 30)}, "D M 5,30 E Z"},
        {"positive extent: extent - (y - origin)", {Origin(0, 10), Extent(50, 100), MoveTo(5, 30)}, "D M 5,80 E Z"},
        {"an extent of 0 turns y over at the origin", {Extent(0, 0), MoveTo(5, 30)}, "D M 5,-30 E Z"},
        {"other records are skipped", {{0x0035, {}}, {0x0521, {1, 2, 3}}, {0x0B41, {0, 0, 0, 0, 0}}}, "D Z"},
    };
    for (const Case& c : cases) {
        std::int16_t error = -1;
        EXPECT_EQ(Log(c.records, &error), c.log) << c.what;
        EXPECT_EQ(error, 0) << c.what;
    }
}

// The style of the last MoveTo after the records and a square.
TPaintStyle StyleAfter(std::vector<Rec> records, unsigned unitsPerInch = 0) {
    // A style reaches the sink only with a MoveTo, so a shape has to be drawn to make the selected
    // pen and brush visible. It is a rectangle because a polyline would report no fill. `records`
    // is a copy, so the caller's list stays as it was.
    records.push_back(Rectangle(0, 0, 10, 10));
    LogSink sink;
    const std::string bits = Metafile(records);
    // A `unitsPerInch` of 0 means the standard form, not a placeable file of 0 units, which the
    // importer refuses. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_EQ(Import(unitsPerInch ? Placeable(unitsPerInch, bits) : bits, sink), 0);
    return sink.styles.empty() ? TPaintStyle() : sink.styles.back();
}

void ExpectRGB16(const TColor& color, std::uint16_t r, std::uint16_t g, std::uint16_t b, const char* what) {
    std::uint16_t cr = 0, cg = 0, cb = 0;
    color.GetRGB16(&cr, &cg, &cb);
    EXPECT_EQ(cr, r) << what;
    EXPECT_EQ(cg, g) << what;
    EXPECT_EQ(cb, b) << what;
}

TEST(MetafileImport, PensBrushesAndFillModesSetTheStyle) {
    // Every StyleAfter call is an import of its own, so nothing selected in one check carries over
    // to the next.
    const TPaintStyle start = StyleAfter({});
    EXPECT_FALSE(start.hasFill);
    EXPECT_FALSE(start.hasStroke);

    // Width x × scale (1440 units per inch: 0.05 point a unit); 255 widens to 65535.
    TPaintStyle pen = StyleAfter({Pen(0, 40, 255, 128, 0), Select(0)}, 1440);
    EXPECT_TRUE(pen.hasStroke);
    // 40 units × 0.05 = 2 points; the tolerance takes up the rounding of the scale, which makes it
    // about 2.0001.
    EXPECT_NEAR(pen.strokeWidth.value / 65536.0, 2.0, 0.01);
    ExpectRGB16(pen.strokeColor, 65535, 128 * 257, 0, "pen colour");
    // Pen style 5 turns the stroke off. It lands in slot 1 because the first pen still holds slot
    // 0.
    EXPECT_FALSE(StyleAfter({Pen(0, 4, 0, 0, 0), Select(0), Pen(5, 4, 0, 0, 0), Select(1)}).hasStroke);

    struct BrushCase {
        int style;
        bool fill;
        std::uint16_t red;  // of the fill colour afterwards
    };
    // Style 1 drops the fill yet still takes the new colour. Style 3 fills but does not take the
    // red: the colour expected is the black of the brush selected before it, which is why that
    // brush comes first.
    const BrushCase brushes[] = {{0, true, 65535}, {1, false, 65535}, {2, true, 65535}, {3, true, 0}};
    for (const BrushCase& c : brushes) {
        // A solid black brush first, then the case's brush in red.
        const TPaintStyle style = StyleAfter({Brush(0, 0, 0, 0), Select(0), Brush(c.style, 255, 0, 0, 3), Select(1)});
        EXPECT_EQ(style.hasFill != 0, c.fill) << "brush style " << c.style;
        ExpectRGB16(style.fillColor, c.red, 0, 0, "brush");
    }
    // Mode 2 gives kind 1 and mode 1 gives kind 0. The unknown mode 7 is tried after mode 2, so
    // that keeping the current kind can be told from falling back to 0.
    EXPECT_EQ(StyleAfter({FillMode(2)}).fillKind, 1);
    EXPECT_EQ(StyleAfter({FillMode(2), FillMode(1)}).fillKind, 0);
    EXPECT_EQ(StyleAfter({FillMode(2), FillMode(7)}).fillKind, 1);
    // A polyline is never filled, whatever the brush.
    LogSink sink;
    // The polygon follows under the same brush to show that the polyline's missing fill applies to
    // that one path and does not alter the selected state.
    ASSERT_EQ(Import(Metafile({Brush(0, 1, 2, 3), Select(0), Polyline({0, 0, 5, 5}), Polygon({0, 0, 5, 5})}), sink), 0);
    // Stops the test before the indexing below if a path is missing.
    ASSERT_EQ(sink.styles.size(), 2u);
    EXPECT_FALSE(sink.styles[0].hasFill);
    EXPECT_TRUE(sink.styles[1].hasFill);
}

TEST(MetafileImport, ObjectsTakeTheLowestFreeSlotWhenCreated) {
    // Two creations before two selects: slot 0 is the pen, 1 the brush.
    TPaintStyle style = StyleAfter({Pen(0, 3, 0, 0, 255), Brush(0, 0, 255, 0), Select(0)});
    // Only the pen was selected, so a brush created but not selected must leave the fill off.
    EXPECT_TRUE(style.hasStroke);
    EXPECT_FALSE(style.hasFill);
    style = StyleAfter({Pen(0, 3, 0, 0, 255), Brush(0, 0, 255, 0), Select(1)});
    EXPECT_FALSE(style.hasStroke);
    EXPECT_TRUE(style.hasFill);
    // A slot selected once is found again; a deleted one is not, and the
    // next creation takes it.
    style = StyleAfter({Pen(0, 3, 255, 0, 0), Select(0), Pen(5, 0, 0, 0, 0), Select(1), Select(0)});
    EXPECT_TRUE(style.hasStroke);
    // Slot 1's invisible pen is current when slot 0 is deleted. Selecting the emptied slot must
    // leave it current; a stroke here would mean the deleted pen was still found.
    style = StyleAfter({Pen(0, 3, 255, 0, 0), Pen(5, 0, 0, 0, 0), Select(1), Delete(0), Select(0)});
    EXPECT_FALSE(style.hasStroke);
    // Slots 0 and 1 both hold invisible pens. After the delete, the visible pen must go into slot
    // 0 rather than 2, or Select(0) would find no pen that strokes.
    style = StyleAfter({Pen(5, 0, 0, 0, 0), Pen(5, 0, 0, 0, 0), Delete(0), Pen(0, 1, 0, 0, 0), Select(0)});
    EXPECT_TRUE(style.hasStroke);
    // Fonts and other objects take slots too, and selecting them changes nothing.
    style = StyleAfter({{0x02FB, {12, 0, 0, 0, 400}}, Pen(0, 1, 0, 0, 0), Select(1), Select(0)});
    // The font holds slot 0 and the pen slot 1, so the final Select(0) picks the font and the
    // stroke has to survive it.
    EXPECT_TRUE(style.hasStroke);
    // Slots never made or already freed are skipped.
    std::int16_t error = -1;
    // The header announces one object, so slot 7 lies beyond the table; slot 0 is then freed twice
    // and selected while empty.
    Log({Select(7), Delete(7), Pen(0, 1, 0, 0, 0), Delete(0), Delete(0), Select(0)}, &error);
    EXPECT_EQ(error, 0);
}

TEST(MetafileImport, HostileFilesEndWithTheirErrors) {
    const std::string good = Metafile({MoveTo(1, 1)});
    // One byte short of the 18-byte header; the placeable cut below is the same case behind its 22
    // bytes, 22 + 17 = 39.
    std::string header17 = good.substr(0, 17);
    const std::string placeable39 = Placeable(1000, good).substr(0, 39);
    struct Case {
        const char* what;
        std::string bytes;
        std::int16_t error;
    };
    // Metafile takes sizes as 64-bit values, so 0xFFFFFFFF is written as given and not mistaken
    // for the -1 default. A record needs 3 words for its size and function, hence the sizes 0, 1
    // and 2. Counts are checked against the words present: a polygon of 3 points needs 6 and gets
    // 4. In the overflow cases one unit is 72 points: (32767 + 32768) × 72 and 1000 × 72 both
    // exceed what 16.16 can hold.
    const Case cases[] = {
        {"empty", "", kErrEndOfData},
        {"17 bytes", header17, kErrEndOfData},
        {"placeable key and 39 bytes", placeable39, kErrEndOfData},
        {"size 0x7FFFFFFF words", Metafile({}, 0x7FFFFFFF), kErrEndOfData},
        {"size 0xFFFFFFFF words", Metafile({}, 0xFFFFFFFF), kErrEndOfData},
        {"size below the header", Metafile({}, 8), kErrEndOfData},
        {"size cutting the end record", Metafile({MoveTo(1, 1)}, 12), kErrEndOfData},
        {"record of 0 words", Metafile({{0x0214, {1, 1}, 0}}), kErrEndOfData},
        {"record of 1 word", Metafile({{0x0214, {}, 1}}), kErrEndOfData},
        {"record of 2 words", Metafile({{0x0214, {}, 2}}), kErrEndOfData},
        {"record past the end", Metafile({{0x0214, {1, 1}, 400}}), kErrEndOfData},
        {"polygon count -1", Metafile({{0x0324, {-1, 0, 0}}}), kErrEndOfData},
        {"polygon count 0", Metafile({{0x0324, {0}}}), kErrEndOfData},
        {"polygon count beyond the record", Metafile({{0x0324, {3, 0, 0, 1, 1}}}), kErrEndOfData},
        {"polyline count -1", Metafile({{0x0325, {-1}}}), kErrEndOfData},
        {"polyline count beyond the record", Metafile({{0x0325, {2, 0, 0}}}), kErrEndOfData},
        {"polypolygon of 0", Metafile({{0x0538, {0}}}), kErrEndOfData},
        {"polypolygon counts beyond the record", Metafile({{0x0538, {3, 1}}}), kErrEndOfData},
        {"polypolygon points beyond the record", Metafile({{0x0538, {2, 1, 2, 0, 0, 1, 1}}}), kErrEndOfData},
        {"polypolygon with a polygon of -1", Metafile({{0x0538, {2, 1, -1, 0, 0}}}), kErrEndOfData},
        {"short pen", Metafile({{0x02FA, {0, 1, 0, 0}}}), kErrEndOfData},
        {"short brush", Metafile({{0x02FC, {0, 0, 0}}}), kErrEndOfData},
        {"short rectangle", Metafile({{0x041B, {1, 2, 3}}}), kErrEndOfData},
        {"short move", Metafile({{0x0214, {1}}}), kErrEndOfData},
        {"placeable of 0 units per inch", Placeable(0, good), kErrEndOfData},
        {"bad header type", "\x07" + good.substr(1), kErrEndOfData},
        {"beyond 32,767 points", Placeable(1, Metafile({Origin(-32768, 0), MoveTo(32767, 0)})), kErrFixedOverflow},
        {"a wide pen at 72 points a unit", Placeable(1, Metafile({Pen(0, 1000, 0, 0, 0), Select(0)})),
         kErrFixedOverflow},
    };
    WarmUp();
    for (const Case& c : cases) {
        // Taken afresh for each case, so that a leak is reported under the case that made it and
        // not under those after it.
        const std::uint64_t blocks = BlocksInUse();
        const WinTestGdiCounts gdi = WinTestGetGdiCounts();
        {
            // The sink lives in an inner block so that it is gone before the blocks are counted
            // again.
            LogSink sink;
            EXPECT_EQ(Import(c.bytes, sink), c.error) << c.what;
            // EndDocument must not follow a failed import. How much was drawn before the error
            // differs by case, so only the missing "Z" is checked.
            EXPECT_EQ(sink.log.find('Z'), std::string::npos) << c.what;
        }
        EXPECT_EQ(BlocksInUse(), blocks) << c.what;
        EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), gdi.LiveDCs()) << c.what;
    }
    // A picture record alone, or cut.
    LogSink sink;
    // The picture record is four 32-bit values, 16 bytes: first it is one byte short, then whole
    // with no metafile after it.
    EXPECT_EQ(Import(Picture(8, 1, 1, "").substr(0, 15), sink, true), kErrEndOfData);
    EXPECT_EQ(Import(Picture(8, 1, 1, ""), sink, true), kErrEndOfData);
}

TEST(MetafileImport, ManyPensNeverDeletedRead) {
    std::vector<Rec> records;
    // More pens than a 16-bit slot number can reach. Metafile caps the header's object count at
    // 65535, so the table has to cope with more creations than were announced.
    for (int i = 0; i < 100000; ++i) records.push_back(Pen(0, 1, i & 0xFF, 0, 0));
    // The highest slot a parameter word can name, one past the last of the 65535 objects
    // announced.
    records.push_back(Select(65535));
    // Built before the blocks are counted, so its own storage cannot upset the comparison.
    const std::string bytes = Metafile(records);
    WarmUp();
    const std::uint64_t blocks = BlocksInUse();
    {
        LogSink sink;
        EXPECT_EQ(Import(bytes, sink), 0);
        EXPECT_EQ(sink.log, "D Z");
    }
    EXPECT_EQ(BlocksInUse(), blocks);
}

// ---- Progress ----

class MetafileImportProgress : public ::testing::Test {
protected:
    // The global only borrows a progress object that the test body owns, and that object is gone
    // by now. Clearing the pointer here, which runs after a failed ASSERT too, keeps later tests
    // from advancing it.
    void TearDown() override { gFileProgressTask = nullptr; }
};

TEST_F(MetafileImportProgress, EachRecordAdvancesBySizePlusSix) {
    RString255 title("Import");
    TFileProgress* made = seam::NewFileProgress(1000, title, true);
    // The seam returns the base type; only the recorder can tell which advances were made.
    auto* progress = dynamic_cast<TFileProgressRecorder*>(made);
    ASSERT_NE(progress, nullptr);
    // The importer is handed no progress object, so this has to be set before Import for the
    // advances to be recorded.
    gFileProgressTask = progress;
    LogSink sink;
    // The last record is of a kind the importer skips, yet it must advance the progress like the
    // others.
    ASSERT_EQ(Import(Metafile({MoveTo(1, 1), Polygon({0, 0, 1, 1}), {0x0035, {}}}), sink), 0);
    // Sizes 5, 8 and 3 words (the end record is not enumerated).
    EXPECT_EQ(progress->Advances(), (std::vector<std::int32_t>{11, 14, 9}));
    // 11 + 14 + 9, the sum of the advances.
    EXPECT_EQ(progress->Current(), 34);
    EXPECT_FALSE(progress->Ended());  // the one who made it ends it
    // Ended twice to show that a second End leaves the state as it was.
    progress->End();
    progress->End();
    EXPECT_TRUE(progress->Ended());
    delete made;
}

// Cancels on its second advance, as the user's Cancel button does.
class CancellingProgress final : public TFileProgress {
public:
    void SetProgress(std::int32_t, std::int32_t) override {}
    void Advance(std::int32_t) override {
        // The count goes up before the cancel is raised, so it reads 2 afterwards. Testing for
        // equality raises the cancel once only.
        if (++advances == 2) RaiseCancel();
    }
    void SetMessage(const RString&) override {}
    void End() override {}
    int advances = 0;
};

TEST_F(MetafileImportProgress, ACancelEndsTheImportWithTheCancel) {
    WarmUp();
    CancellingProgress progress;
    gFileProgressTask = &progress;
    const std::uint64_t blocks = BlocksInUse();
    const WinTestGdiCounts gdi = WinTestGetGdiCounts();
    {
        LogSink sink;
        std::int32_t message = 0;
        // The first record advances and draws; the cancel falls on the second, leaving a third
        // that must not be reached.
        const std::string bits = Metafile({MoveTo(1, 1), LineTo(2, 2), LineTo(3, 3)});
        // The stream wants a non-const pointer, hence the cast; it is opened for reading, and
        // `bits` must outlive it. The support header's Import is not used because it does not hand
        // back the message.
        RMemoryStream stream(const_cast<char*>(bits.data()), static_cast<std::int32_t>(bits.size()),
                             RStream::kModeRead);
        const std::int16_t error = RTryCatch([&] { ImportMetafile(stream, sink, false); }, &message);
        // A cancel is recognised from the error and the message together, so both are fetched.
        EXPECT_TRUE(IsCancel(error, message)) << error << " " << message;
        EXPECT_EQ(progress.advances, 2);
        // The advance comes before a record is drawn, so the second record's line is absent.
        // Neither EndPath nor EndDocument is called on the way out, though a path was open.
        EXPECT_EQ(sink.log, "D M 1,1 ");
    }
    // The cancel leaves the import from the middle of its records, and the device contexts and
    // blocks taken until then must still be released.
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), gdi.LiveDCs());
    EXPECT_EQ(BlocksInUse(), blocks);
}

}  // namespace wmfimport
