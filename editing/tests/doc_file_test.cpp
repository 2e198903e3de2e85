// The document file: the writer's sections, the goldens read and written
// back byte for byte (memory and file streams, CR LF, other letter case and
// order), the older forms, and damaged files.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "drawing/format/object_format.h"
#include "drawing/model/clone.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "drawing/text/font_record.h"
#include "platform/winapi/winapi_testing.h"
#include "editing/document/doc_info.h"
#include "editing/seams.h"
#include "editing/tests/support/document_builders.h"
#include "editing/tests/support/document_support.h"
#include "editing/view/editing_view.h"

namespace {

// In the default layer: a triangle, a clone of it and a text set along it
// (the text read from its object text, then linked as the dependency
// section links it).
void AddTextOnPath(DocInfo& document) {
    // The link text below names objects by number, 1 for this triangle and 3 for the text, so the
    // order of the appends matters. Putting another object ahead of the text would make "1>3."
    // point elsewhere.
    PathComp* path = AddTriangle(document);
    DocumentAppend(DocumentLayerChain(document), new Clone(path));
    RMemoryStream text(
        "+\n%T PathText\n0\n0 2 1.005037\nF: -\nS: s<1:0>\nFbStroke: -\n[]\n%(1)\n(-1,-1,-1,-1,-1)\n1\n"
        "1 {DejaVu Sans} 0 12 0 400 -1 0 isu  1\n65 \n%T Path\n0\n0 2 1.005037\nF: -\nS: s<1:0>\n"
        "FbStroke: -\n[]\n.\n");
    // ReadComp hands the object back through this pointer, and it joins the layer before the links
    // are read, since ReadDependencies looks for objects in the document's own chain.
    GraphComp* read = nullptr;
    ReadComp(text, &read, false);
    DocumentAppend(DocumentLayerChain(document), read);
    RMemoryStream links("-\n1>3.\n-1\n.\n");
    ReadDependencies(links, &document.objects);
}

// The file name does double duty: it finds the golden on disk, and BuiltDocument compares it to
// decide whether the document starts with a layer.
struct GoldenDocument {
    const char* file;
    std::function<void(DocInfo&)> build;
};

// The goldens and how each is made from the object model.
const std::vector<GoldenDocument>& GoldenDocuments() {
    // Built on the first call and kept for the whole run, so the tests can hold references into it
    // while they loop.
    static const std::vector<GoldenDocument> goldens = {
        {"doc_empty.txt", [](DocInfo&) {}},
        {"doc_layer_path.txt", [](DocInfo& d) { AddTriangle(d); }},
        {"doc_definitions.txt", [](DocInfo& d) { AddDefinitionUsers(d); }},
        {"doc_dependencies.txt", [](DocInfo& d) { AddClones(d); }},
        {"doc_text_on_path.txt", [](DocInfo& d) { AddTextOnPath(d); }},
        {"doc_user_size.txt", [](DocInfo& d) { d.SetPaperSize(0, 100.25, 200); }},
        {"doc_a4_landscape.txt",
         [](DocInfo& d) {
             // Orientation 1 with type 1 is the landscape row of the paper table further down, so
             // this golden's frame is 841.68 by 595.44.
             d.SetOrientation(1);
             d.SetPaperType(1);
             AddTriangle(d);
         }},
    };
    return goldens;
}

// A document of the golden made from its builder ("Layer 1" unless empty).
std::unique_ptr<DocInfo> BuiltDocument(const GoldenDocument& golden) {
    // strcmp gives 0 on a match, so the flag is false for doc_empty.txt and true for the other
    // goldens. Renaming that file in the table without changing it here would give the empty
    // document a layer.
    const bool layer = std::strcmp(golden.file, "doc_empty.txt") != 0;
    auto document = std::make_unique<DocInfo>("Drawing", layer);
    golden.build(*document);
    return document;
}

// Every line ended by CR LF (the object writer ends some lines so already).
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A line feed that already follows a carriage return is left alone, so "a\nb\r\n" becomes
        // "a\r\nb\r\n" and not "a\r\nb\r\r\n". The test for i == 0 comes first because text[i - 1]
        // would otherwise index before the start.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// Texts on paths are laid out with one pinned family.
class DocFileTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The pin comes before the reset, so that a font list made after the reset sees the pinned
        // family. Text layout, and with it the golden text, would otherwise depend on the fonts of
        // the machine.
        WinTestPinFontFamilies({"DejaVu Sans"});
        ResetFontList();
    }
    void TearDown() override {
        // Undone in the opposite order to SetUp, with the base class last, so that a list made
        // under the pin does not pass to later tests.
        ResetFontList();
        WinTestUnpinFontFamilies();
        DocumentTest::TearDown();
    }
};

TEST_F(DocFileTest, TheWriterGivesTheGoldens) {
    // Setting the variable is enough, whatever its value, since getenv gives null just for an
    // unset name.
    const bool remake = std::getenv("KESTRIN_REMAKE_GOLDEN") != nullptr;
    for (const GoldenDocument& golden : GoldenDocuments()) {
        SCOPED_TRACE(golden.file);
        auto document = BuiltDocument(golden);
        const std::string text = DocumentText(*document);
        if (remake) {
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before the comparison below asks for the golden. Binary mode keeps line
            // ends as the writer made them.
            std::ofstream(std::string(KESTRIN_TEST_DATA_DIR) + "/" + golden.file, std::ios::binary) << text;
        }
        EXPECT_EQ(text, DocumentGolden(golden.file));
        document->Clear();
    }
}

// The document's text after it has read the bytes (in a guarded block).
std::string ReadThenWritten(const std::string& text, DocInfo& document) {
    // The result of the read is dropped here. Callers judge by the text returned, and by the
    // alerts and the document they passed in.
    ReadDocumentText(document, text);
    return DocumentText(document);
}

TEST_F(DocFileTest, GoldensReadAndWriteBackByteForByte) {
    // The same document in other spellings: CR LF line ends, keywords in
    // lower case, the settings and definitions in another order.
    auto lower = [](std::string t) {
        // Changes the first place each keyword occurs, so "%%SETTING" becomes "%%setting". All
        // four sections must be in the text: for a missing one find gives npos, and replace would
        // throw.
        for (const char* keyword : {"SETTING", "LOCALDEF", "OBJECTLIST", "DEPENDENCY"}) {
            const std::string from = std::string("%%") + keyword;
            std::string to = from;
            // tolower is defined for unsigned char values and EOF, so a plain char that may be
            // negative is cast first.
            for (char& c : to) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            t.replace(t.find(from), from.size(), to);
        }
        return t;
    };
    // Cuts the text at two keywords and swaps the first two pieces: SETTING, LOCALDEF, OBJECTLIST,
    // DEPENDENCY becomes LOCALDEF, SETTING, OBJECTLIST, DEPENDENCY. The last two stay at the end
    // because order matters for them; in the edge cases below, a DEPENDENCY that comes first
    // leaves the document without objects.
    auto reordered = [](const std::string& t) {
        const std::size_t local = t.find("%%LOCALDEF"), objects = t.find("%%OBJECTLIST");
        return t.substr(local, objects - local) + t.substr(0, local) + t.substr(objects);
    };
    // Each entry pairs a name for the trace with a function from the golden text to another
    // spelling of it. A new spelling must keep the meaning, since the result is checked against
    // the unchanged golden.
    const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> spellings = {
        {"as written", [](const std::string& t) { return t; }},
        {"CR LF", WithCrLf},
        {"lower case", lower},
        {"other order", reordered},
        {"blanks before", [](const std::string& t) { return " \r\n\t\n" + t; }},
    };
    for (const GoldenDocument& golden : GoldenDocuments()) {
        const std::string text = DocumentGolden(golden.file);
        // An empty golden ends the test here, before the spelling functions search it for
        // keywords.
        ASSERT_FALSE(text.empty()) << golden.file;
        for (const auto& [name, spell] : spellings) {
            SCOPED_TRACE(std::string(golden.file) + ", " + name);
            DocInfo document("Drawing", false);
            // Starts at 1 so that the 0 expected below shows that the read itself cleared it.
            document.modified = 1;
            EXPECT_EQ(ReadDocumentText(document, spell(text)), kNothingRaised);
            // Compared with the golden and not with the spelling that was read: the writer has one
            // form, and line ends, letter case and section order of the input do not survive a
            // read.
            EXPECT_EQ(DocumentText(document), text);
            EXPECT_EQ(document.modified, 0);
            EXPECT_FALSE(document.readIncomplete);
            EXPECT_STREQ(document.Name(), "Drawing");
            EXPECT_TRUE(MessageBoxTexts().empty());
            // Clears the recorded alerts, so that one from this spelling does not fail the next.
            WinTestClearMessageBoxes();
        }
    }
}

TEST_F(DocFileTest, GoldensRoundTripThroughFiles) {
    DocumentTempFolder folder;
    for (const GoldenDocument& golden : GoldenDocuments()) {
        SCOPED_TRACE(golden.file);
        const std::string text = DocumentGolden(golden.file);
        const std::string original = folder.File(std::string("in_") + golden.file);
        // The input file has CR LF line ends, while the saved file below must equal the golden
        // text as it is. The temporary stream closes at the end of the statement, before the file
        // is read.
        std::ofstream(original, std::ios::binary) << WithCrLf(text);
        DocInfo document(nullptr, false);
        EXPECT_EQ(ReadDocumentFile(document, original), kNothingRaised);
        const std::string saved = folder.File(std::string("out_") + golden.file);
        // An assertion, because the checks after it read the saved file.
        ASSERT_TRUE(WriteDocumentFile(document, saved));
        EXPECT_EQ(FileBytes(saved), text);
        DocInfo again(nullptr, false);
        EXPECT_EQ(ReadDocumentFile(again, saved), kNothingRaised);
        EXPECT_EQ(DocumentText(again), text);
    }
    // Checked once after the loop, which does not clear the alerts itself, so one shown for an
    // earlier golden still fails here.
    EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(DocFileTest, ReadDocumentsHoldTheirObjectsDefinitionsAndLinks) {
    DocInfo clones(nullptr, false);
    ASSERT_EQ(ReadDocumentText(clones, DocumentGolden("doc_dependencies.txt")), kNothingRaised);
    ASSERT_NE(clones.objects, nullptr);
    EXPECT_EQ(clones.objects->TypeCode(), comptype::kLayer);
    EXPECT_EQ(clones.objects->next, nullptr);
    // ChildSlot gives the place that holds the layer's first child, and the siblings follow
    // through next. The expected chain is a master, two clones of it, and then an object with
    // children of its own.
    GraphComp* master = *ChildSlot(clones.objects);
    ASSERT_NE(master, nullptr);
    // Objects read from the sectioned form come unselected, unlike those from the older forms
    // tested below.
    EXPECT_FALSE(master->IsSelected());
    EXPECT_EQ(master->next->GetMaster(), master);
    EXPECT_EQ(master->next->next->GetMaster(), master);
    // The fourth child holds a second master and clone, so a link between objects inside a nested
    // chain is checked as well as links directly in the layer.
    GraphComp* inner = *ChildSlot(master->next->next->next);
    EXPECT_EQ(inner->next->GetMaster(), inner);

    DocInfo definitions(nullptr, false);
    ASSERT_EQ(ReadDocumentText(definitions, DocumentGolden("doc_definitions.txt")), kNothingRaised);
    // The stores are global, so a lookup takes the document's id along with the name. The owner
    // check then confirms that the definition found belongs to this document.
    GradDef* gold = gGradientStore->FindGradDef("Gold", definitions.Id());
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->owner, definitions.Id());
    GraphComp* filled = *ChildSlot(definitions.objects);
    // Compares pointers: the object's fill must refer to the very definition in the store, and an
    // equal copy would fail. The stroke is checked the same way below.
    EXPECT_EQ(filled->attr.fill.gradient, gold);
    auto* ribbon = AsStrokeDefinition(gStrokeStore->FindName("Ribbon", definitions.Id()));
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(filled->next->attr.StrokeMapping()->strokeDef, ribbon);
    EXPECT_NE(gPatternStore->FindPatDef("Bricks", definitions.Id()), nullptr);
}

// Every paper type in both orientations, and user sizes, in the SETTING
// section: the sizes are the table's, written so that they read back as the
// same doubles.
TEST_F(DocFileTest, EveryPaperWritesAndReadsBack) {
    // Sizes are kept as text, because the test is about how they are written as well as their
    // values. The landscape text is the portrait pair swapped.
    struct Paper {
        std::int32_t type;
        const char* portrait;
        const char* landscape;
    } papers[] = {
        {1, "595.44 841.68", "841.68 595.44"},   {2, "612 792", "792 612"},
        {3, "612 1008", "1008 612"},             {4, "540 720", "720 540"},
        {5, "841.68 1190.88", "1190.88 841.68"}, {6, "516.24 728.64", "728.64 516.24"},
        {7, "728.64 1031.76", "1031.76 728.64"},
    };
    for (const Paper& paper : papers) {
        for (std::int32_t orientation : {0, 1}) {
            SCOPED_TRACE(std::to_string(paper.type) + "/" + std::to_string(orientation));
            DocInfo document(nullptr, false);
            document.SetOrientation(orientation);
            document.SetPaperType(paper.type);
            // The expected start of the file. For type 1 in orientation 1 its last line is
            // "FrameSize: 841.68 595.44".
            const std::string settings = "%%SETTING\nOrientation: " + std::to_string(orientation) +
                                         "\nSizeType: " + std::to_string(paper.type) + "\nFrameSize: " +
                                         (orientation ? paper.landscape : paper.portrait) + "\n";
            const std::string text = DocumentText(document);
            // Looks at just as many characters as the expected settings have, so the sections
            // after them do not matter here.
            EXPECT_EQ(text.substr(0, settings.size()), settings);
            DocInfo back(nullptr, false);
            ReadDocumentText(back, text);
            // Exact comparison of doubles on purpose: a size that came back one bit off would
            // fail.
            EXPECT_EQ(back.paperWidth, document.paperWidth);
            EXPECT_EQ(back.paperHeight, document.paperHeight);
            EXPECT_EQ(back.paperType, paper.type);
            EXPECT_EQ(back.orientation, orientation);
        }
    }
    // User sizes whose shortest text has many digits still read back exact.
    for (double size : {0.1, 1.0 / 3.0, 595.4400001, 72.0 * 8.5}) {
        DocInfo document(nullptr, false);
        // Type 0 takes its size from the caller. One third has no finite decimal form, so the
        // writer must give enough digits to find the same double again, while 72 * 8.5 is a plain
        // 612. The doubled height tests a second value each time.
        document.SetPaperSize(0, size, size * 2);
        DocInfo back(nullptr, false);
        ReadDocumentText(back, DocumentText(document));
        EXPECT_EQ(back.paperWidth, size);
        EXPECT_EQ(back.paperHeight, size * 2);
        EXPECT_EQ(DocumentText(back), DocumentText(document));
    }
}

// Settings and an empty definition list, closed by its "." line. Cases append their own object
// list to it, so that their trouble lies in the objects and not in what comes before.
const std::string kComplete = "%%SETTING\nOrientation: 0\nSizeType: 2\nFrameSize: 612 792\n%%LOCALDEF\n.\n";

// One input and the state expected after reading it. The alerts are the full list in order, so an
// empty list means that none may be shown, and objects says whether the document has any chain at
// all.
struct EdgeCase {
    const char* name;
    std::string text;
    std::vector<std::string> alerts;
    std::int32_t type;
    std::int32_t orientation;
    double width;
    double height;
    bool objects;
};

TEST_F(DocFileTest, EdgeCasesOfTheSections) {
    const std::string layer = DocumentGolden("doc_layer_path.txt");
    // Runs from the keyword to the end of the golden, so the DEPENDENCY section comes along with
    // the objects.
    const std::string objects = layer.substr(layer.find("%%OBJECTLIST"));
    const std::string incomplete = "Cannot read the file completely.";
    // Where a case sets no paper, the expected values are those of a new document: type 2,
    // orientation 0, 612 by 792. A missing section raises the alert, yet what was read is kept:
    // without LOCALDEF the settings and objects are still there. Unknown keys are passed over
    // without an alert. The two "%V" cases, with versions 0 and -3, read without an alert but take
    // neither settings nor objects.
    const EdgeCase cases[] = {
        {"no LOCALDEF", "%%SETTING\nOrientation: 1\nSizeType: 3\nFrameSize: 1008 612\n" + objects, {incomplete},
         3, 1, 1008, 612, true},
        {"DEPENDENCY first", "%%DEPENDENCY\n-\n-1\n.\n" + kComplete + objects, {incomplete}, 2, 0, 612, 792, false},
        {"a user size unchecked", "%%SETTING\nOrientation: 1\nSizeType: 0\nFrameSize: 100 200\n" + layer.substr(layer.find("%%LOCALDEF")),
         {}, 0, 1, 100, 200, true},
        {"keys in any case, unknown keys skipped",
         "%%setting\n  orientation: 1\nColour: 5 6\nsizetype: 4\nFRAMESIZE: 720 540\n%%LocalDef\n.\n" + objects, {}, 4,
         1, 720, 540, true},
        {"an over-long key", "%%SETTING\nOrientationOrientationOrientation: 1\nSizeType: 5\n%%LOCALDEF\n.\n" + objects,
         {}, 5, 0, 612, 792, true},
        {"only the objects", objects, {incomplete}, 2, 0, 612, 792, true},
        {"%V version 0", "%V 0\n1 3 1008 612\n+\n", {}, 2, 0, 612, 792, false},
        {"%V spaced, version -3", "% V -3", {}, 2, 0, 612, 792, false},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocInfo document(nullptr, false);
        EXPECT_EQ(ReadDocumentText(document, c.text), kNothingRaised);
        EXPECT_EQ(MessageBoxTexts(), c.alerts);
        EXPECT_EQ(document.paperType, c.type);
        EXPECT_EQ(document.orientation, c.orientation);
        // SizeType alone does not change the frame: the over-long key case ends with type 5 and
        // still has 612 by 792. Nor is a user size turned to fit the orientation, so 100 by 200
        // stays so in orientation 1.
        EXPECT_EQ(document.paperWidth, c.width);
        EXPECT_EQ(document.paperHeight, c.height);
        EXPECT_EQ(document.objects != nullptr, c.objects);
        WinTestClearMessageBoxes();
    }
}

// A read that could not read every section keeps what it read, but the
// document is not clean: it is modified and marked, so that it is not saved
// over its file as it stands.
TEST_F(DocFileTest, AnIncompleteReadIsModifiedAndMarked) {
    const std::string layer = DocumentGolden("doc_layer_path.txt");
    DocInfo document(nullptr, false);
    // The text stops just before the last keyword, so the first three sections are whole and
    // DEPENDENCY is absent. That alone makes the read incomplete, though the objects are there.
    ReadDocumentText(document, layer.substr(0, layer.find("%%DEPENDENCY")));
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Cannot read the file completely."});
    EXPECT_TRUE(document.readIncomplete);
    EXPECT_EQ(document.modified, 1);
    ASSERT_NE(document.objects, nullptr);
    EXPECT_NE(*ChildSlot(document.objects), nullptr);
    // The partial chain of a list that fails part-way stays too.
    const std::string cut = layer.substr(0, layer.find("Anchor: -"));
    DocInfo partial(nullptr, false);
    ReadDocumentText(partial, cut);
    EXPECT_TRUE(partial.readIncomplete);
    // A second read into the same document. The mark and the modified flag tell of the latest
    // read, so a complete one clears what the cut one left.
    ReadDocumentText(partial, layer);
    EXPECT_FALSE(partial.readIncomplete);
    EXPECT_EQ(partial.modified, 0);
}

TEST_F(DocFileTest, ReadingReplacesAllButTheName) {
    const std::string layer = DocumentGolden("doc_layer_path.txt");
    // A document made from a number has an empty name and keeps the number apart from it. Both
    // must outlast the read, as neither comes from the file.
    DocInfo untitled(5);
    ReadDocumentText(untitled, layer);
    EXPECT_STREQ(untitled.Name(), "");
    EXPECT_EQ(untitled.UntitledNumber(), 5);
    EXPECT_EQ(DocumentText(untitled), layer);

    // Starts with a layer, a triangle and paper type 5, so that leftovers would show: old objects
    // would add to the text, and the old paper would not be the file's type 2.
    DocInfo named("Drawing", true);
    AddTriangle(named);
    named.SetPaperType(5);
    ReadDocumentText(named, layer);
    EXPECT_STREQ(named.Name(), "Drawing");
    EXPECT_EQ(named.paperType, 2);
    EXPECT_EQ(DocumentText(named), layer);  // one layer, the file's
}

TEST_F(DocFileTest, NothingToReadIsABadPictureFileAndChangesNothing) {
    // Nothing, blanks alone, a lone "%" and a lone "V" are too little to tell a form by. Compare
    // "% V -3" in the edge cases and "Version" in the older forms, which are both accepted.
    for (const char* text : {"", " \r\n\t ", "%", "  V"}) {
        SCOPED_TRACE(text);
        DocInfo document("Drawing", true);
        AddTriangle(document);
        // The text is taken before the read, so the later comparison covers the whole document,
        // its triangle included. The failure shows as an alert; nothing is raised.
        const std::string before = DocumentText(document);
        EXPECT_EQ(ReadDocumentText(document, text), kNothingRaised);
        EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Bad picture file."});
        EXPECT_EQ(DocumentText(document), before);
        EXPECT_STREQ(document.Name(), "Drawing");
        WinTestClearMessageBoxes();
    }
}

// At namespace scope, so that the lambdas given to the seams can count without capturing anything.
std::int32_t gGradientListUpdates = 0;
std::int32_t gPatternListUpdates = 0;

TEST_F(DocFileTest, TheSectionedFormRebuildsThePaintPaletteLists) {
    // Set to 0 here because the counters outlive the test, which may run more than once in a
    // process.
    gGradientListUpdates = gPatternListUpdates = 0;
    RSeamOverride<seam::PaletteRefreshFn> gradients(seam::UpdateGradientLists, [] { ++gGradientListUpdates; });
    RSeamOverride<seam::PaletteRefreshFn> patterns(seam::UpdatePatternList, [] { ++gPatternListUpdates; });
    DocInfo document(nullptr, false);
    ReadDocumentText(document, DocumentGolden("doc_definitions.txt"));
    // One refresh for each list per read, however many definitions the file brings.
    EXPECT_EQ(gGradientListUpdates, 1);
    EXPECT_EQ(gPatternListUpdates, 1);
    // This text has no LOCALDEF section and names a class that does not exist, yet both lists are
    // rebuilt again. The refresh thus depends neither on new definitions nor on a complete read.
    ReadDocumentText(document, "%%OBJECTLIST\n+\n%T Nothing\n");
    EXPECT_EQ(gGradientListUpdates, 2);
    EXPECT_EQ(gPatternListUpdates, 2);
}

// The "%V" form and the oldest form: settings or the old header, then the
// objects, which come selected, and their links; both write back in the
// sectioned form.
TEST_F(DocFileTest, OlderFormsReadSelectedObjectsAndWriteSectioned) {
    DocInfo source("Source", true);
    AddClones(source);
    // The object list and the links are written without section keywords, which is how the older
    // forms carry them. Each form below is a header followed by this same body.
    RMemoryStream body;
    WriteCompList(body, source.objects);
    WriteDependencies(body, &source.objects);
    const std::string list = body.Text();
    std::string expected = DocumentText(source);

    // The settings expected on writing. The second line of "%V" gives orientation, type, width and
    // height, so "1 3 1008 612" turns into the three settings lines. The oldest header holds no
    // paper, so those forms get the values of a new document.
    struct Form {
        const char* name;
        std::string text;
        std::string settings;
    } forms[] = {
        {"%V", "%V 1\n1 3 1008 612\n" + list,
         "%%SETTING\nOrientation: 1\nSizeType: 3\nFrameSize: 1008 612\n"},
        {"oldest", "Gridspace: 24 ShowPaper: 0 End\n" + list,
         "%%SETTING\nOrientation: 0\nSizeType: 2\nFrameSize: 612 792\n"},
        {"oldest, no header", "Version\n" + list, "%%SETTING\nOrientation: 0\nSizeType: 2\nFrameSize: 612 792\n"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        DocInfo document(nullptr, false);
        document.modified = 1;
        EXPECT_EQ(ReadDocumentText(document, form.text), kNothingRaised);
        EXPECT_TRUE(MessageBoxTexts().empty());
        EXPECT_EQ(document.modified, 0);
        ASSERT_NE(document.objects, nullptr);
        GraphComp* master = *ChildSlot(document.objects);
        ASSERT_NE(master, nullptr);
        EXPECT_TRUE(master->IsSelected());
        EXPECT_EQ(master->next->GetMaster(), master);
        const std::string written = DocumentText(document);
        // From LOCALDEF on, the text must equal that of the source document. The selection and the
        // old form leave no trace in it, and just the settings differ between forms.
        EXPECT_EQ(written, form.settings + expected.substr(expected.find("%%LOCALDEF")));
    }
    // The old header's settings are the document's, for its view; the
    // options stay.
    DocInfo old(nullptr, false);
    // Index 1 is the form with the Gridspace header, so the order of the table matters here.
    ReadDocumentText(old, forms[1].text);
    EXPECT_TRUE(old.legacySettings.hasGridspace);
    EXPECT_EQ(old.legacySettings.gridspace, 24.0);
    EXPECT_TRUE(old.legacySettings.hasShowPaper);
    EXPECT_EQ(old.legacySettings.showPaper, 0);
    // The header said 24 and 0, but the options still give 36 and 1: reading a file changes the
    // document and not the user's options.
    EXPECT_EQ(seam::OptionValue("gridspace"), 36.0);
    EXPECT_EQ(seam::OptionValue("showpaper"), 1.0);
}

// A current view that shows the document deselects what was read, takes
// the old header's grid spacing and, shown in a window, redraws.
TEST_F(DocFileTest, TheCurrentViewOfTheDocumentDeselectsAndTakesTheOldSettings) {
    DocInfo source("Source", true);
    AddTriangle(source);
    RMemoryStream body;
    WriteCompList(body, source.objects);
    WriteDependencies(body, &source.objects);

    TEditingView view;
    view.ResetState(1);
    // The reader finds the view through this global, so it is set before the read, and the
    // document read into must be the view's own.
    gEditingView = &view;
    DocInfo* shown = view.CurrentDocInfo();
    ASSERT_NE(shown, nullptr);
    ReadDocumentText(*shown, "Gridspace: 24 End\n" + body.Text());
    ASSERT_NE(shown->objects, nullptr);
    // The same kind of body comes selected when no view shows the document, as the test above
    // checks; here the view has deselected it.
    EXPECT_FALSE((*ChildSlot(shown->objects))->IsSelected());
    EXPECT_EQ(view.gridSpacing, 24.0);
    // The header stands on one line here and on two in the test above; both are accepted, as
    // numbers may be parted by any white space.
    ReadDocumentText(*shown, "%V 1 0 2 612 792\n" + body.Text());
    EXPECT_FALSE((*ChildSlot(shown->objects))->IsSelected());
    // The view is a local object, so the global is cleared before it goes out of scope.
    gEditingView = nullptr;
}

// Damaged files: each reads what it can, alerts as it must, and leaves a
// document that writes and reads back to the same text.
TEST_F(DocFileTest, DamagedFilesLeaveADocumentThatReadsBack) {
    const std::string layer = DocumentGolden("doc_layer_path.txt");
    const std::string incomplete = "Cannot read the file completely.";
    // Cuts one object out of the golden, from its "+" up to and including the "Anchor: -" line;
    // the 10 is the length of that line with its line feed. The first "Path" is then the class
    // name, so the replacement turns "%T Path" into "%T Bogus", a class the reader does not know.
    std::string bogus = layer.substr(layer.find("+\n%T Path"));
    bogus = bogus.substr(0, bogus.find("Anchor: -\n") + 10);
    bogus.replace(bogus.find("Path"), 4, "Bogus");
    // An empty alert means that the case is not checked for one, not that none may be shown.
    struct Damaged {
        const char* name;
        std::string text;
        std::string alert;  // among the alerts shown ("" none)
    } cases[] = {
        {"a 300-character keyword", "%%" + std::string(300, 'K') + "\n" + layer, ""},
        {"no sections", "%%\nsome text\n%%NOTHING\n", incomplete},
        {"only %%", "%%", incomplete},
        {"a huge %V version", "%V 99999999999999 1 2 612 792\n" + bogus, "Failure occur!!!"},
        {"sizes NaN and negative", "%%SETTING\nFrameSize: nan -5\n%%LOCALDEF\n.\n%%OBJECTLIST\n.\n", ""},
        {"sizes 1e300", "%%SETTING\nFrameSize: 1e300 -1e300\n" + layer.substr(layer.find("%%LOCALDEF")), ""},
        {"sizes of 400 digits", "%%SETTING\nFrameSize: " + std::string(400, '9') + " 5\n", incomplete},
        {"an unknown class", kComplete + "%%OBJECTLIST\n" + bogus + ".\n%%DEPENDENCY\n-\n-1\n.\n",
         "Failure occur!!!"},
        {"another LOCALDEF keyword", "%%SETTING\n%%LOCALDEF\n+Brush\n%G {X} L2\n.\n" + layer.substr(layer.find("%%OBJECTLIST")),
         "error"},
        {"ordinals out of range and cycles",
         layer.substr(0, layer.find("%%DEPENDENCY")) + "%%DEPENDENCY\n-\n0>99!1.\n1>0.\n1>1.\n-7>2.\n-1\n.\n", ""},
        {"a key without a value", "%%SETTING\nOrientation:\n%%LOCALDEF\n.\n", incomplete},
        {"an old header out of order", "ShowPaper: 1 Gridspace: 12 End\n+\n%T Path\n", ""},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        DocInfo document(nullptr, false);
        ReadDocumentText(document, c.text);
        const std::vector<std::string> alerts = MessageBoxTexts();
        if (!c.alert.empty()) {
            bool found = false;
            // rfind from position 0 can match at the very start alone, so this asks whether an
            // alert begins with the expected text. What follows it in the message is left open.
            for (const std::string& a : alerts) found = found || a.rfind(c.alert, 0) == 0;
            EXPECT_TRUE(found) << (alerts.empty() ? "no alert" : alerts.back());
        }
        // Cleared between the two reads, so that the later check for no alerts concerns just the
        // text this document wrote.
        WinTestClearMessageBoxes();
        const std::string written = DocumentText(document);
        DocInfo again(nullptr, false);
        // The written text is compared with itself after another read, not with the damaged input.
        // Whatever was lost, the document must have settled into a state that the writer and
        // reader agree on.
        EXPECT_EQ(ReadThenWritten(written, again), written);
        EXPECT_TRUE(MessageBoxTexts().empty());
        WinTestClearMessageBoxes();
    }
}

// A file cut after any byte reads what it can and leaves a document that
// writes and reads back.
TEST_F(DocFileTest, AFileCutAnywhereReadsWhatItCan) {
    for (const char* golden : {"doc_dependencies.txt", "doc_definitions.txt"}) {
        const std::string text = DocumentGolden(golden);
        // Both ends count: n = 0 reads an empty text and n = size the whole golden, so a file of
        // 20 bytes gives 21 documents.
        for (std::size_t n = 0; n <= text.size(); ++n) {
            SCOPED_TRACE(std::string(golden) + " cut at " + std::to_string(n));
            DocInfo document(nullptr, false);
            ReadDocumentText(document, text.substr(0, n));
            const std::string written = DocumentText(document);
            DocInfo again(nullptr, false);
            // An assertion, so the first bad cut ends the test and its trace names the byte, where
            // an expectation could fail again for cut after cut. Alerts are not judged here, just
            // cleared.
            ASSERT_EQ(ReadThenWritten(written, again), written);
            WinTestClearMessageBoxes();
        }
    }
}

}  // namespace
