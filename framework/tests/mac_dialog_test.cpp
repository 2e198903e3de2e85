// Dialogs and alerts from DLOG, ALRT, DITL and ictb resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_alert.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "framework/documents/mac_dialog.h"
#include "framework/platform/alerts.h"
#include "framework/tests/image_sources.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Exercises dialogs and alerts from resource data to what the platform is asked to show. Resources
// come from source text or hand-built bytes in a temporary resource file; RMacDialog or ShowAlert
// reads them, and the test platform supplies the answers and records each dialog's calls and item
// texts. Failures are caught as codes: -5 where a resource or the platform dialog is missing, -1
// where the data is damaged. FailureParameterText and gCurrentResourceFile are shared globals, so
// tests clear the first after use and check that alerts leave the second unchanged.
const char* const kDialogSource = R"(
    resource 'DLOG' 200 { bounds = (40, 50, 240, 450)  items = 201  title = "Options" }
    resource 'DLOG' 210 { bounds = (0, 0, 10, 10)  items = 299  title = "No items" }
    resource 'DITL' 201 {
        items = [
            button       { bounds = (1, 2, 3, 4)  text = "OK" },
            check_box    { bounds = (5, 6, 7, 8)  text = "Box" },
            radio_button { bounds = (9, 10, 11, 12)  text = "Left"  disabled = true },
            static_text  { bounds = (13, 14, 15, 16)  text = "Save “^0” to ^1?" },
            edit_text    { bounds = (17, 18, 19, 20)  text = "^2" },
            control      { bounds = (21, 22, 23, 24)  id = 300 },
            icon         { bounds = (25, 26, 27, 28)  id = 301 },
            picture      { bounds = (29, 30, 31, 32)  id = 302 },
            user_item    { bounds = (33, 34, 35, 36) },
            help_item    { bounds = (37, 38, 39, 40)  id = 303 },
            static_text  { bounds = (41, 42, 43, 44)  text = "^3" },
        ]
    }
    resource 'ictb' 201 {
        entries = [
            none, none, none,
            { flags = 0x0008  text_color = (0xFFFF, 0, 0)  back_color = (1, 2, 3)  mode = 1 },
            { flags = 0x2000 | 0x4000  text_color = (4, 5, 6)  back_color = (0, 0x8000, 0)  mode = 1 },
            none, none, none, none, none,
            { flags = 0x4000  mode = 0 },
        ]
    }
)";

TEST(MacDialog, LoadsADialogWithEveryItemType) {
    RTemporaryResourceFile file(kDialogSource);
    RTestPlatform platform;
    // This text fills the marker ^3. It is cleared straight after loading, yet item 11 still reads
    // "plan.kst", so the markers are replaced during LoadDialog.
    FailureParameterText = "plan.kst";
    RMacDialog dialog;
    // The parameter texts have to be set before LoadDialog, since the loaded items already hold
    // the replaced text.
    dialog.SetParamTexts(RString15("Plan"), RString15("disk"), RString15("7"));
    dialog.LoadDialog(200);
    FailureParameterText = "";
    EXPECT_EQ(dialog.Bounds(), (RRect16{40, 50, 240, 450}));
    EXPECT_EQ(dialog.ItemListId(), 201);
    EXPECT_STREQ(dialog.Title().CStr(), "Options");
    ASSERT_EQ(dialog.ItemCount(), 11);
    // Only the radio button is disabled in the source, but static texts, user items and help items
    // are expected to be not enabled as well. The curly quotes arrive as the single bytes 0x93 and
    // 0x94, and an item without an id has resource id 0.
    const struct {
        std::int16_t type;
        bool enabled;
        const char* text;
        std::int16_t resourceId;
    } expected[] = {
        {4, true, "OK", 0},          {5, true, "Box", 0},
        {6, false, "Left", 0},       {8, false, "Save \x93Plan\x94 to disk?", 0},
        {16, true, "7", 0},          {7, true, "", 300},
        {32, true, "", 301},         {64, true, "", 302},
        {0, false, "", 0},           {1, false, "", 303},
        {8, false, "plan.kst", 0},
    };
    for (std::int16_t n = 1; n <= 11; ++n) {
        const RMacDialogItem& item = *dialog.Item(n);
        // Item numbers start at 1, the table at 0.
        const auto& e = expected[n - 1];
        SCOPED_TRACE(n);
        EXPECT_EQ(item.number, n);
        EXPECT_EQ(item.type, e.type);
        EXPECT_EQ(item.enabled, e.enabled);
        EXPECT_STREQ(item.text.CStr(), e.text);
        EXPECT_EQ(item.resourceId, e.resourceId);
        // Item n has the bounds 4n-3, 4n-2, 4n-1 and 4n in the source; item 4 has 13, 14, 15 and
        // 16, so its top is 13 and its right is 16.
        EXPECT_EQ(item.displayRect.top, 4 * n - 3);
        EXPECT_EQ(item.displayRect.right, 4 * n);
    }
    // ictb: 0x0008 the text colour, 0x2000 the back colour, 0x4000 the mode.
    const RMacDialogItem& first = *dialog.Item(4);
    EXPECT_TRUE(ColorsEqual(first.textColor, RColorRGB16{0xFFFF, 0, 0}));
    // Item 4 sets only flag 0x0008, so its back colour (1, 2, 3) and its mode 1 are ignored and
    // the defaults stay: white and not transparent.
    EXPECT_TRUE(ColorsEqual(first.backColor, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_FALSE(first.transparent);
    const RMacDialogItem& second = *dialog.Item(5);
    // The flags of item 5 leave out 0x0008, so its text colour (4, 5, 6) is ignored.
    EXPECT_TRUE(ColorsEqual(second.textColor, RColorRGB16{}));
    EXPECT_TRUE(ColorsEqual(second.backColor, RColorRGB16{0, 0x8000, 0}));
    EXPECT_TRUE(second.transparent);
    // Item 11 does have the mode flag, but its mode is 0; of the modes used here, only 1 makes an
    // item transparent.
    EXPECT_FALSE(dialog.Item(11)->transparent);

    platform.dialogAnswers = {2};
    EXPECT_EQ(dialog.Run(), 2);
    dialog.SetItemText(2, RString15("Check"));
    EXPECT_EQ(dialog.ShowModeless(), 0);
    // IsModal still answers true after ShowModeless.
    EXPECT_TRUE(dialog.IsModal());
    dialog.Close();
    // Running, showing and closing all act on the one platform dialog made by the load, so a
    // single record holds the whole sequence.
    ASSERT_EQ(platform.dialogs.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].log,
              (std::vector<std::string>{"run modal", "set 2 Check", "run modeless", "close"}));
    // itemTexts counts from 0, so index 4 is item 5, whose "^2" became "7".
    EXPECT_EQ(platform.dialogs[0].itemTexts[4], "7");
}

TEST(MacDialog, MissingResourcesAndPlatform) {
    RTemporaryResourceFile file(kDialogSource);
    RTestPlatform platform;
    RMacDialog dialog;
    EXPECT_EQ(RTryCatch([&] { dialog.LoadDialog(999); }), -5);  // no DLOG
    // DLOG 210 itself exists; the failure comes from its item list 299, which does not.
    EXPECT_EQ(RTryCatch([&] { dialog.LoadDialog(210); }), -5);  // no DITL
    EXPECT_EQ(RTryCatch([&] { dialog.ReadItems(299); }), -5);
    // The resources of dialog 200 loaded in the test above, so here the code can only come from
    // the refused platform dialog.
    platform.refuseDialogs = true;
    EXPECT_EQ(RTryCatch([&] { dialog.LoadDialog(200); }), -5);  // no platform dialog
    RMacDialog alert;
    // Unlike LoadDialog, LoadAlert does not fail when its resource is missing: the alert has no
    // items and Run answers 0. The source holds no ALRT at all, so this is true of 200 as well as
    // 999.
    alert.LoadAlert(200);
    EXPECT_EQ(alert.ItemCount(), 0);
    EXPECT_EQ(alert.Run(), 0);
    platform.refuseDialogs = false;
    alert.LoadAlert(999);  // no ALRT: the record stays empty
    EXPECT_EQ(alert.ItemCount(), 0);
    EXPECT_EQ(alert.Run(), 0);
    EXPECT_TRUE(platform.dialogs.back().log.empty());
}

// Raw resources for damaged data.
Bytes Ditl(std::uint16_t countLessOne, Bytes items) {
    // The count is stored as one less than the number of items, high byte first: two items are
    // stored as 0, 1.
    Bytes data = {std::uint8_t(countLessOne >> 8), std::uint8_t(countLessOne)};
    data.insert(data.end(), items.begin(), items.end());
    return data;
}
Bytes Item(std::uint8_t type, Bytes body) {
    // Thirteen bytes come before the body: four zero bytes, the bounds 1, 2, 3, 4 as 16-bit values
    // with the high byte first, and the type. The body starts with its length byte.
    Bytes data = {0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, type};
    data.insert(data.end(), body.begin(), body.end());
    return data;
}
// The array reference of five accepts a literal of exactly four characters and its closing zero.
rescomp::RResourceEntry Entry(const char (&type)[5], std::int16_t id, Bytes data) {
    rescomp::RResourceEntry entry;
    entry.type = FourCharCode(type);
    entry.id = id;
    entry.data = std::move(data);
    return entry;
}

TEST(MacDialog, ItemListsOfOddAndEvenTextsAndOneItem) {
    // The first item takes 13 + 1 + 3 = 17 bytes, so the pad byte brings the second to the even
    // offset 18 from the start of the first. The second takes 16 and needs no pad.
    const Bytes two = Ditl(1, [] {
        Bytes b = Item(4, {3, 'Y', 'e', 's', 0});  // odd: a pad byte follows
        Bytes c = Item(8, {2, 'N', 'o'});          // even: none
        b.insert(b.end(), c.begin(), c.end());
        return b;
    }());
    RTemporaryResourceFile file({Entry("DITL", 1, two), Entry("DITL", 2, Ditl(0, Item(0x80, {0}))),
                                 Entry("DITL", 3, Ditl(0, Item(99, {0})))});
    RMacDialog dialog;
    dialog.ReadItems(1);
    ASSERT_EQ(dialog.ItemCount(), 2);
    EXPECT_STREQ(dialog.Item(1)->text.CStr(), "Yes");
    EXPECT_STREQ(dialog.Item(2)->text.CStr(), "No");
    // Reading again replaces the earlier list instead of adding to it, so the count drops from 2
    // to 1.
    dialog.ReadItems(2);  // a stored count of 0 is one item
    ASSERT_EQ(dialog.ItemCount(), 1);
    // The type byte is 0x80, whose top bit marks the item as disabled.
    EXPECT_FALSE(dialog.Item(1)->enabled);
    dialog.ReadItems(3);  // an unknown type becomes a user item
    EXPECT_EQ(dialog.Item(1)->type, RMacDialogItem::kUserItem);
}

TEST(MacDialog, DamagedResourcesFailWithoutReadingOutside) {
    // Each case claims more data than it holds: a text of 20 bytes with 2 present, an id of 2
    // bytes with 1 present, a title of 9 with 1 present, or an ictb entry pointing to offset 16 of
    // a 4-byte resource. All must fail with -1, which sets damaged data apart from the -5 of
    // missing resources.
    const struct {
        const char* what;
        std::vector<rescomp::RResourceEntry> resources;
        bool alert;
    } cases[] = {
        {"a count of 0xFFFF with one item", {Entry("DITL", 1, Ditl(0xFFFF, Item(4, {2, 'O', 'K'})))}, false},
        {"a text longer than its data", {Entry("DITL", 1, Ditl(0, Item(4, {20, 'O', 'K'})))}, false},
        {"a resource id cut short", {Entry("DITL", 1, Ditl(0, Item(32, {2, 1})))}, false},
        {"a truncated DLOG", {Entry("DLOG", 1, {0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0}), Entry("DITL", 1, Ditl(0, Item(0, {0})))}, false},
        {"a DLOG title longer than its data", {Entry("DLOG", 1, {0, 1, 0, 2, 0, 3, 0, 4, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9, 'a'}), Entry("DITL", 1, Ditl(0, Item(0, {0})))}, false},
        {"a truncated ALRT", {Entry("ALRT", 1, {0, 1, 0, 2, 0, 3}), Entry("DITL", 1, Ditl(0, Item(0, {0})))}, true},
        {"an ictb offset outside its resource",
         {Entry("ALRT", 1, {0, 1, 0, 2, 0, 3, 0, 4, 0, 1}), Entry("DITL", 1, Ditl(0, Item(8, {2, 'O', 'K'}))),
          Entry("ictb", 1, {0x00, 0x08, 0x00, 0x10})},
         true},
        {"an ictb with fewer entries than items",
         {Entry("ALRT", 1, {0, 1, 0, 2, 0, 3, 0, 4, 0, 1}), Entry("DITL", 1, Ditl(0, Item(8, {2, 'O', 'K'}))),
          Entry("ictb", 1, {0x00})},
         true},
    };
    for (const auto& c : cases) {
        RTemporaryResourceFile file(c.resources);
        RTestPlatform platform;
        RMacDialog dialog;
        // The flag picks the alert loader; otherwise the type of the first resource decides, so a
        // DLOG has to stand first in its case.
        if (c.alert)
            EXPECT_EQ(RTryCatch([&] { dialog.LoadAlert(1); }), -1) << c.what;
        else if (c.resources[0].type == FourCharCode("DLOG"))
            EXPECT_EQ(RTryCatch([&] { dialog.LoadDialog(1); }), -1) << c.what;
        else
            EXPECT_EQ(RTryCatch([&] { dialog.ReadItems(1); }), -1) << c.what;
    }
}

TEST(MacDialog, ParameterSubstitution) {
    // The markers are replaced in the order ^0 to ^3, each in one pass that skips the text it has
    // just put in. "^0" with the parameters "^1" and "one" therefore becomes "^1" and then "one",
    // while a "^0" brought in by ^1 stays, because its pass is over.
    const struct {
        const char* text;
        const char* params[4];
        const char* result;
    } cases[] = {
        {"^0 and ^1", {"a", "b", "", ""}, "a and b"},
        {"^0^0", {"x^0", "", "", ""}, "x^0x^0"},         // a parameter ending in its own marker
        {"^0", {"^1", "one", "", ""}, "one"},            // a later marker inside an earlier parameter
        {"^1", {"zero", "^0", "", ""}, "^0"},            // an earlier marker is not searched again
        {"^3: ^2", {"", "", "two", "three"}, "three: two"},
        {"no markers ^4 ^", {"a", "b", "c", "d"}, "no markers ^4 ^"},
        {"^0", {"", "", "", ""}, ""},
    };
    for (const auto& c : cases) {
        RString255 text(c.text);
        RString255 p[4] = {c.params[0], c.params[1], c.params[2], c.params[3]};
        // SubstituteParameters takes pointers to the base type RString, so the RString255 values
        // are passed through an array of addresses.
        const RString* const params[4] = {&p[0], &p[1], &p[2], &p[3]};
        SubstituteParameters(text, params);
        EXPECT_STREQ(text.CStr(), c.result) << c.text;
    }
    // A result above 255 bytes is cut, never overrun.
    RString255 long0(std::string(200, 'x').c_str());
    // Three times 200 characters would make 600; 255 are kept, and index 254 is the last of them.
    RString255 text("^0^0^0");
    const RString* const params[4] = {&long0, &gEmptyString, &gEmptyString, &gEmptyString};
    SubstituteParameters(text, params);
    EXPECT_EQ(text.Length(), 255);
    EXPECT_EQ(text.CStr()[254], 'x');
}

// Alert 187 shows all four parameters with bars between them, so an empty one can still be seen.
// Alert 300 has only a button, which lets a test tell the two apart by their number of items.
const char* const kAlertSource = R"(
    resource 'ALRT' 187 { bounds = (60, 80, 160, 380)  items = 187 }
    resource 'DITL' 187 { items = [ button { bounds = (70, 220, 90, 290)  text = "OK" },
                                    static_text { bounds = (10, 20, 60, 290)  text = "^0|^1|^2|^3" } ] }
    resource 'ALRT' 300 { bounds = (60, 80, 160, 380)  items = 300 }
    resource 'DITL' 300 { items = [ button { bounds = (70, 220, 90, 290)  text = "OK" } ] }
)";

// A plain function, because the seam it replaces is overridden with a function pointer.
bool Inactive() { return false; }

TEST(ShowAlert, RunsModallyWithItsTexts) {
    RTemporaryResourceFile file(kAlertSource);
    RTestPlatform platform;
    // One answer for each of the three alerts below.
    platform.dialogAnswers = {1, 1, 1};
    FailureParameterText = "file";
    EXPECT_EQ(ShowAlert(187, RString15("a"), RString15("b"), RString15("c")), 1);
    FailureParameterText = "";
    EXPECT_EQ(ShowAlertById(187), 1);
    // The message goes into the place of ^0 in alert 187, the only alert in this file with a text
    // item, and the other three parameters stay empty.
    EXPECT_EQ(ShowMessageAlert(RString63("Message")), 1);
    ASSERT_EQ(platform.dialogs.size(), 3u);
    EXPECT_EQ(platform.dialogs[0].itemTexts[1], "a|b|c|file");
    EXPECT_EQ(platform.dialogs[1].itemTexts[1], "|||");
    EXPECT_EQ(platform.dialogs[2].itemTexts[1], "Message|||");
    for (const RTestDialogRecord& record : platform.dialogs) {
        EXPECT_EQ(record.log, std::vector<std::string>{"run modal"});
        // Each alert's dialog must be gone once the call has returned, not merely finished
        // running.
        EXPECT_TRUE(record.deleted);
    }
    EXPECT_EQ(gCurrentResourceFile, file.File());
}

TEST(ShowAlert, AnInactiveApplicationSeesItBrieflyAndGetsZero) {
    RTemporaryResourceFile file(kAlertSource);
    RTestPlatform platform;
    RSeamOverride<seam::ApplicationIsActiveFn> inactive(seam::ApplicationIsActive, Inactive);
    RSteppingTicks ticks;
    // This answer must not come back: the inactive path shows the alert modeless and returns 0,
    // whatever the platform would have answered.
    platform.dialogAnswers = {2};
    EXPECT_EQ(ShowAlertById(300), 0);
    // The wait is measured by how often the replaced clock was read, so the test does not have to
    // spend real time.
    EXPECT_GE(ticks.Reads(), kInactiveAlertTicks);
    EXPECT_EQ(platform.dialogs.back().log, (std::vector<std::string>{"run modeless", "close"}));
}

// The seam's function takes no arguments and cannot capture, so the file reaches it through this
// global.
RResourceFile* gApplicationFile = nullptr;
RResourceFile* ApplicationFile() { return gApplicationFile; }

TEST(ShowAlert, UsesTheApplicationsFileAndRestoresTheCurrentOneOnEveryWayOut) {
    RTemporaryResourceFile application(kAlertSource);
    // Opened second, so this file becomes the current one, as the ASSERT below confirms. It holds
    // no alert, so alert 300 can only come from the application's file.
    RTemporaryResourceFile other(R"(resource 'STR ' 1 { "other" })");
    gApplicationFile = application.File();
    RSeamOverride<seam::ApplicationResourceFileFn> own(seam::ApplicationResourceFile, ApplicationFile);
    RTestPlatform platform;
    ASSERT_EQ(gCurrentResourceFile, other.File());
    // No answers are queued in this test; the test platform then answers 1.
    EXPECT_EQ(ShowAlertById(300), 1);  // found in the application's file only
    EXPECT_EQ(gCurrentResourceFile, other.File());
    // The failure is raised while the alert runs. It must still reach the caller with its own
    // code, after the dialog is deleted and the current file restored.
    platform.dialogRunFailure = -108;
    EXPECT_EQ(RTryCatch([&] { ShowAlertById(300); }), -108);
    EXPECT_EQ(gCurrentResourceFile, other.File());
    EXPECT_TRUE(platform.dialogs.back().deleted);
    // The run failure is still set, but a missing alert returns 0 before anything is run.
    EXPECT_EQ(ShowAlertById(999), 0);  // no such alert
    EXPECT_EQ(gCurrentResourceFile, other.File());
}

TEST(ShowAlert, DeferredAlert) {
    RTemporaryResourceFile file(kAlertSource);
    RTestPlatform platform;
    // Showing needs both a call of Note and something to show, either a text or an alert id. This
    // alert has neither a text nor an id, so even after Note nothing appears.
    RDeferredAlert nothing(gEmptyString);
    nothing.ShowIfPending();
    nothing.Note();
    nothing.ShowIfPending();  // id 0 and no text: nothing
    EXPECT_TRUE(platform.dialogs.empty());
    RDeferredAlert message(RString63("Some files were skipped."));
    message.ShowIfPending();  // nothing noted
    EXPECT_TRUE(platform.dialogs.empty());
    message.Note();
    message.ShowIfPending();
    ASSERT_EQ(platform.dialogs.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].itemTexts[1], "Some files were skipped.|||");
    RDeferredAlert byId(RString63("unused"));
    // An alert id wins over the text: alert 300 is shown, as its single item proves, and "unused"
    // appears nowhere.
    byId.SetAlertId(300);
    byId.Note();
    byId.ShowIfPending();
    EXPECT_EQ(platform.dialogs.size(), 2u);
    EXPECT_EQ(platform.dialogs[1].itemTexts.size(), 1u);
}

}  // namespace

namespace {

TEST(MacDialog, PictureItemsDrawTheirPictureOrIconAtTheirCorner) {
    const std::string legend = "legend = [('.', (0xFFFF, 0xFFFF, 0xFFFF)), ('r', (0xFFFF, 0, 0))]";
    // Id 10 exists both as cicn and as ICON, to show which is taken; id 11 exists only as ICON; id
    // 12 exists as neither.
    RTemporaryResourceFile file(R"(
        resource 'DLOG' 500 { bounds = (0, 0, 100, 100)  items = 500  title = "Pictures" }
        resource 'DITL' 500 {
            items = [
                icon    { bounds = (2, 3, 34, 35)  id = 10 },
                icon    { bounds = (40, 3, 72, 35)  id = 11 },
                icon    { bounds = (40, 50, 72, 82)  id = 12 },
                picture { bounds = (80, 60, 90, 70)  id = 13 },
                button  { bounds = (1, 1, 2, 2)  text = "OK" },
            ]
        }
        resource 'cicn' 10 { icon = { )" + legend + R"( rows = ["r.", ".r"] } }
        resource 'ICON' 10 { pixels = { legend = [('.', 0), ('#', 1)] rows = )" + SourceRows(32, 32, '#') + R"( } }
        resource 'ICON' 11 { pixels = { legend = [('.', 0), ('#', 1)] rows = )" + SourceRows(32, 32, '#') + R"( } }
        resource 'PICT' 13 { picture = { )" + legend + R"( rows = ["rrr", "..r"] } }
    )");
    RTestPlatform platform;
    RMacDialog dialog;
    dialog.LoadDialog(500);
    RTestImage screen;
    screen.Allocate(32, 100, 100, false);
    RTestPort port;
    port.AttachImage(&screen, 0, 0);
    // Five items are tried but only three draw: item 3 finds no icon and item 5 is a button, and
    // both are passed over without a failure.
    for (std::int16_t item = 1; item <= dialog.ItemCount(); ++item) dialog.DrawPictureItem(item, port);
    // Images keep their own size and only take the corner from the item. The 2 by 2 cicn at (2, 3)
    // ends at (4, 5), although its item reaches to (34, 35).
    EXPECT_EQ(port.log, (std::vector<std::string>{"DrawImage 0 0 2 2 -> 2 3 4 5 mode 0",      // the cicn first
                                                  "DrawImage 0 0 32 32 -> 40 3 72 35 mode 0",  // no cicn: the ICON
                                                  "DrawImage 0 0 2 3 -> 80 60 82 63 mode 0"}));
    EXPECT_TRUE(ColorsEqual(screen.ColorAt(3, 2), kRed));
    EXPECT_TRUE(ColorsEqual(screen.ColorAt(4, 2), kWhite));
    EXPECT_TRUE(ColorsEqual(screen.ColorAt(3, 40), kBlack));
    // ColorAt takes the horizontal position first. Row 1 of the picture is "..r", so its red pixel
    // is at 60 + 2 = 62 across and 80 + 1 = 81 down.
    EXPECT_TRUE(ColorsEqual(screen.ColorAt(62, 81), kRed));
    port.AttachImage(nullptr, 0, 0);
}

}  // namespace
