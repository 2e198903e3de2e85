// The message translation table and the editor's AlertMsg.
#include <string>

#include <gtest/gtest.h>

#include "core/resource_file.h"
#include "core/rstring.h"
#include "drawing/seams.h"
#include "editing/core/translation_table.h"
#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"

namespace {

// An item holding the source and its translation: the source before byte
// n / 2 - 1, the translation from n / 2 + 2. So the translation is one byte
// shorter than the source or as long; a shorter one is padded with blanks.
std::string TranslationItem(const std::string& source, std::string translation) {
    // The split point is worked out from the total length alone, so a translation longer than its
    // source would move it into the wrong place. "Hello" and "Hola" make 5 + 3 + 4 = 12 bytes: the
    // source is the 12 / 2 - 1 = 5 bytes at the front, and the translation starts at byte 12 / 2 +
    // 2 = 8.
    EXPECT_LE(translation.size(), source.size()) << source;
    // One byte short needs no padding, because n / 2 rounds down to the same split. Anything
    // shorter is filled up to the source's length, and those blanks stay in the text that Lookup
    // returns.
    if (translation.size() + 1 < source.size()) translation.resize(source.size(), ' ');
    return source + "==>" + translation;
}

class TranslationTableTest : public EditingTest {};

TEST_F(TranslationTableTest, ItemLayoutSortedLookupAndTheEndItem) {
    // "a", "ab" and "abc" are too short to hold a pair. "Later" stands behind the end item, so it
    // must not be loaded.
    EditingResourceFile file(kTranslationListId,
                             {TranslationItem("Hello", "Hola"),
                              TranslationItem("Cannot save %s (%d)", "Echec pour %s (%d)"), "a", "ab", "abc",
                              TranslationItem("Abort the process?", "Stop the operation"), "~==>~",
                              TranslationItem("Later", "Tard")});
    gTranslationTable.Load(kTranslationListId);
    EXPECT_EQ(gTranslationTable.Count(), 3);  // the short items skipped, nothing after the end item
    EXPECT_STREQ(gTranslationTable.Lookup("Hello"), "Hola");
    EXPECT_STREQ(gTranslationTable.Lookup("Abort the process?"), "Stop the operation");
    EXPECT_STREQ(gTranslationTable.Lookup("Cannot save %s (%d)"), "Echec pour %s (%d)");
    // Whole texts only: a prefix or a longer text stays as it is.
    const char* prefix = "Hell";
    const char* longer = "Hello world";
    // Both sides are char pointers, so this compares addresses: a miss must hand back the caller's
    // own pointer, not a copy of the text.
    EXPECT_EQ(gTranslationTable.Lookup(prefix), prefix);
    EXPECT_EQ(gTranslationTable.Lookup(longer), longer);
    EXPECT_EQ(gTranslationTable.Lookup("Later"), std::string("Later"));
    EXPECT_EQ(gTranslationTable.Lookup(nullptr), nullptr);
    gTranslationTable.Free();
    EXPECT_EQ(gTranslationTable.Count(), 0);
    EXPECT_STREQ(gTranslationTable.Lookup("Hello"), "Hello");
}

// A translation replaces a printf format while the arguments stay the same, so one that reads them
// differently must not enter the table. Four of the six pairs are refused, and their sources then
// look up as themselves.
TEST_F(TranslationTableTest, PairsWhoseArgumentsDifferAreRefused) {
    EditingResourceFile file(kTranslationListId,
                             {TranslationItem("Count %d", "Total %s"), TranslationItem("Count %d!", "%d %d  "),
                              TranslationItem("Name %s", "Nom %n"), TranslationItem("Width %5.2f", "Large %g"),
                              TranslationItem("At %ld", "En %d"), TranslationItem("Of %*d", "De %*d")});
    gTranslationTable.Load(kTranslationListId);
    EXPECT_EQ(gTranslationTable.Count(), 2);
    EXPECT_STREQ(gTranslationTable.Lookup("Count %d"), "Count %d");
    EXPECT_STREQ(gTranslationTable.Lookup("Name %s"), "Name %s");
    EXPECT_STREQ(gTranslationTable.Lookup("At %ld"), "At %ld");
    // "Large %g" has 8 bytes against 11 in the source, so the helper added three blanks.
    EXPECT_STREQ(gTranslationTable.Lookup("Width %5.2f"), "Large %g   ");
    EXPECT_STREQ(gTranslationTable.Lookup("Of %*d"), "De %*d");
}

TEST_F(TranslationTableTest, SameFormatArgumentsComparesTheArgumentKinds) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // What counts is the type each conversion takes from the argument list, not how it prints.
    // "%hd" matches "%d" because a short is passed as an int, and "%.*s" matches "%*s" because
    // both take an int and then a string. "%%" takes nothing. "%n", numbered arguments, unknown
    // conversions and a lone '%' fail even against themselves.
    const Case cases[] = {
        {"%d of %s", "%i de %s", true},     {"%d", "%x", true},          {"%5.1f", "%e", true},
        {"100%% %s", "%s", true},           {"%d", "%s", false},         {"%d", "%d%d", false},
        {"%s", "%ls", false},               {"%d", "%ld", false},        {"%hd", "%d", true},
        {"%Lf", "%f", false},               {"%s", "%n", false},         {"%n", "%n", false},
        {"%1$s", "%1$s", false},            {"%*d", "%d", false},        {"%.*s", "%*s", true},
        {"%s %", "%s %", false},            {"%p", "%p", true},          {"%y", "%y", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SameFormatArguments(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(TranslationTableTest, LongAndOddItemsStayInsideTheirBlocks) {
    // Odd bytes: a 255-byte item, a zero byte inside, items of 4 and 5
    // bytes whose translation is empty or one byte, a translation that ends
    // in a lone '%' (refused), a 1-byte item.
    std::string longItem(255, 'x');
    std::string zeroInside = TranslationItem("Zero", "Null");
    zeroInside[1] = '\0';
    // The 255-byte item splits into 126 bytes on each side, since 255 / 2 = 127. "abcd" gives "a"
    // and an empty translation, "bacde" gives "b" and "e". The six '%' split into "%%" and a lone
    // "%". Four entries remain.
    EditingResourceFile file(kTranslationListId, {longItem, zeroInside, "abcd", "bacde", "%%%%%%", "%"});
    gTranslationTable.Load(kTranslationListId);
    EXPECT_EQ(gTranslationTable.Count(), 4);
    EXPECT_EQ(gTranslationTable.Lookup(std::string(126, 'x').c_str()), std::string(126, 'x'));
    // An empty result is a hit, since a miss would return "Z" itself.
    EXPECT_STREQ(gTranslationTable.Lookup("Z"), "");
    EXPECT_STREQ(gTranslationTable.Lookup("a"), "");
    EXPECT_STREQ(gTranslationTable.Lookup("b"), "e");
    EXPECT_STREQ(gTranslationTable.Lookup("%%"), "%%");
}

TEST_F(TranslationTableTest, AListWithoutItsEndItemLoadsToItsLastItem) {
    EditingResourceFile file(kTranslationListId, {TranslationItem("Hello", "Hola")});
    gTranslationTable.Load(kTranslationListId);
    EXPECT_EQ(gTranslationTable.Count(), 1);
    gTranslationTable.Free();
    gTranslationTable.Load(999);  // no such list
    EXPECT_EQ(gTranslationTable.Count(), 0);
}

TEST_F(TranslationTableTest, TheProgramsListHoldsOnlyItsEndItem) {
    RResourceFile* program = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    // This stops the test before the global is changed, so a failed open leaves nothing to
    // restore.
    ASSERT_NE(program, nullptr) << KESTRIN_RESOURCE_FILE;
    RResourceFile* saved = gCurrentResourceFile;
    gCurrentResourceFile = program;
    RString255 item;
    FetchListString(item, kTranslationListId, 1);
    EXPECT_STREQ(item.CStr(), kTranslationEndItem);
    gTranslationTable.Load(kTranslationListId);
    EXPECT_EQ(gTranslationTable.Count(), 0);
    // The global is put back before the file is closed, so it never points at a closed file. The
    // checks above are EXPECTs, which carry on after a failure and so still reach this line.
    gCurrentResourceFile = saved;
    CloseResourceFile(program);
}

TEST_F(TranslationTableTest, AlertMsgTranslatesFormatsAndCutsAt255) {
    EditingResourceFile file(kTranslationListId, {TranslationItem("Hello %s", "Hola %s"), "~==>~"});
    gTranslationTable.Load(kTranslationListId);
    // The format is looked up before the arguments are filled in, so the table needs "Hello %s",
    // not the finished text.
    AlertMsg("Hello %s", "Ana");
    AlertMsg("%s", std::string(300, 'y').c_str());
    AlertMsg("100%% done");
    const std::vector<std::string> texts = MessageBoxTexts();
    // An ASSERT, because the lines below index into the vector.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Hola Ana");
    EXPECT_EQ(texts[1], std::string(255, 'y'));
    EXPECT_EQ(texts[2], "100% done");
    EXPECT_TRUE(seam::RecordedAlerts().empty());  // the slot's default is not in the way
}

int gLayerListUpdates = 0;
void CountLayerListUpdate() { ++gLayerListUpdates; }

TEST_F(TranslationTableTest, RefreshPalettesGoesThroughThePaletteSlots) {
    gLayerListUpdates = 0;
    RefreshPalettes();  // the defaults: no palettes
    // All three slots get the same counting function, so one call through each adds up to 3.
    RSeamOverride<seam::PaletteUpdateFn> layers(seam::UpdateLayerList, CountLayerListUpdate);
    RSeamOverride<seam::PaletteUpdateFn> paint(seam::UpdatePaintPages, CountLayerListUpdate);
    RSeamOverride<seam::PaletteUpdateFn> text(seam::RefreshTextPalette, CountLayerListUpdate);
    RefreshPalettes();
    EXPECT_EQ(gLayerListUpdates, 3);
}

}  // namespace
