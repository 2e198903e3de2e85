// Icons, pictures and the dialog view: the looks of the two variant sets as
// the icon is dimmed and hilited, a picture centred and clipped, a missing
// picture, and the dialog view handing its buttons to the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/dialog_items.h"
#include "framework/controls/icon_view.h"
#include "framework/platform/icon_suites.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/dlog_view.h"

namespace icon_view_tests {

using window_testing::RWindowBed;

// `count` rows of `width` characters, the first half of each row `a`, the rest `b`.
std::string Rows(int count, int width, char a, char b) {
    // Builds the list as source text. With an odd width the extra character goes to `b`: Rows(2,
    // 3, 'x', 'y') gives ["xyy", "xyy"].
    std::string rows = "[";
    for (int i = 0; i < count; ++i) {
        rows += "\"" + std::string(width / 2, a) + std::string(width - width / 2, b) + "\"";
        if (i + 1 < count) rows += ", ";
    }
    return rows + "]";
}

// The ids 999 are absent on purpose, for the test of missing resources. The icon's mask is full
// while its left half is black, and the picture is red on the left and blue on the right, so a
// shift or a cut shows in the pixels.
const std::string kIconSource = R"(
    resource 'clut' 8 { entries = [ (0, 0xFFFF, 0xFFFF, 0xFFFF), (1, 0, 0, 0) ] }
    resource 'ICN#' 930 {
        icon = { legend = [('.', 0), ('#', 1)]  rows = )" + Rows(32, 32, '#', '.') + R"( }
        mask = { legend = [('.', 0), ('#', 1)]  rows = )" + Rows(32, 32, '#', '#') + R"( }
    }
    resource 'PICT' 931 {
        picture = { depth = 32  legend = [('r', (0xFFFF, 0, 0)), ('b', (0, 0, 0xFFFF))]  rows = )" +
                                  Rows(6, 8, 'r', 'b') + R"( }
    }
    resource 'View' 930 {
        root = RView {
            size = (200, 300)
            subviews = [
                RIcon { identifier = 'ic0 '  location = (10, 10)  size = (32, 32)  command = 7  variant_set = 0  icon_id = 930 },
                RIcon { identifier = 'ic1 '  location = (10, 50)  size = (32, 32)  command = 7  icon_id = 930 },
                RSmallIcon { identifier = 'sic '  location = (10, 90)  size = (32, 32)  command = 7  icon_id = 930 },
                RIcon { identifier = 'none'  location = (10, 130)  size = (32, 32)  icon_id = 999 },
                RPicture { identifier = 'pic '  location = (60, 10)  size = (4, 4)  command = 10  picture_id = 931 },
                signature('pict', { identifier = 'gone'  location = (60, 30)  size = (4, 4)  picture_id = 999 }),
                RDlogView { identifier = 'dlgv'  location = (100, 0)  size = (10, 10)  default_button = 'dflt' },
            ]
        }
    }
)";

// Reads view 930 into a shown window and compares drawing by the lines that a recording port logs.
// The shared icon cache is thrown away before and after each test, so no suite or strip passes
// from one test to the next.
class IconViews : public ::testing::Test {
protected:
    IconViews() {
        bed.window->Show();
        // Done here so that the dialog item classes are registered before Read asks the loader for
        // a view that contains them.
        RegisterDialogItemUnit();
        // The cache is made on this test's platform.
        DeleteSharedIconCache();
    }
    // The body runs before `file` and `bed` are destroyed, so the cache goes while they still
    // exist.
    ~IconViews() override { DeleteSharedIconCache(); }
    // Builds a new tree at each call, so changes a test makes to one tree do not show in another.
    RView* Read() { return GetViewLoader().NewView(nullptr, bed.window, 930, {}, true); }
    template <class T>
    static T* Find(RView* root, const char (&id)[5]) {
        // The array of five is four characters and the closing zero, so an id of another length
        // does not compile. The result is null when the view is missing or of another class, which
        // the tests check before use.
        return dynamic_cast<T*>(root->FindViewById(RFourCharCode(FourCharCode(id))));
    }
    // The DrawImage lines a drawing call leaves in a port of its own.
    template <class Draw>
    static std::vector<std::string> Drawn(RView& view, Draw draw) {
        RTestPort port;
        // The port lives only as long as this call, so it is taken off the view again after
        // drawing; otherwise the view would keep a pointer to a dead object.
        view.SetOwnPort(&port);
        draw();
        view.SetOwnPort(nullptr);
        std::vector<std::string> lines;
        // Other drawing calls in the log are left out, so a test can count images alone.
        for (const std::string& line : port.log)
            if (line.rfind("DrawImage", 0) == 0) lines.push_back(line);
        return lines;
    }
    // Where a look of the suite lies in the cache's strip.
    static std::string CellOf(std::int32_t suite, std::uint16_t look) {
        const RIconSuite* record = GetSharedIconCache().Suite(suite);
        // This text cannot begin a DrawImage line, so a missing suite makes the comparison fail
        // instead of reading through null.
        if (!record) return "no suite";
        // Finds the bit number of the look, which is also its place in `cells`. The look must be a
        // single bit.
        int index = 0;
        while ((1u << index) != look) ++index;
        const RRect16& c = record->cells[index];
        // Gives only the start of a log line, up to the source rectangle. The tests compare that
        // many characters and so leave the destination open.
        return "DrawImage " + window_testing::RectText(c);
    }

    // Declared before `file`, so the window bed is made first and destroyed last.
    RWindowBed bed;
    RTemporaryResourceFile file{kIconSource};
};

TEST_F(IconViews, TheLooksOfBothVariantSets) {
    RView* root = Read();
    ASSERT_NE(root, nullptr);
    auto* set0 = Find<RIconView>(root, "ic0 ");
    auto* set1 = Find<RIconView>(root, "ic1 ");
    auto* small = Find<RIconView>(root, "sic ");
    ASSERT_TRUE(set0 && set1 && small);
    EXPECT_EQ(set0->VariantSet(), 0);
    EXPECT_EQ(set1->VariantSet(), 1);
    // A resource small icon reads no set: it keeps 1.
    EXPECT_EQ(small->VariantSet(), 1);
    EXPECT_EQ(small->TypeCode(), kIconTypeCode);
    // The size stays in pixels.
    EXPECT_FALSE(set0->ScalesSize());
    struct Case {
        RIconView* icon;
        bool dimmed, hilited;
        std::uint16_t look;
    };
    // Set 0 uses the looks without a button and set 1 those on a button. The small icon has only
    // its dimmed state tried here, which is enough to show that it follows set 1.
    const Case cases[] = {
        {set0, false, false, kIconPlain},     {set0, false, true, kIconSelected},
        {set0, true, false, kIconDisabled},   {set1, false, false, kIconOnButton},
        {set1, false, true, kIconSelectedOnButton}, {set1, true, false, kIconDisabledOnButton},
        {small, true, false, kIconDisabledOnButton},
    };
    for (const Case& c : cases) {
        c.icon->SetDimmed(c.dimmed, false, false);
        c.icon->SetHilite(c.hilited, false);
        // A hilited icon is drawn through DrawHilite and the others through DrawContent, so both
        // ways of choosing a look are covered.
        const std::vector<std::string> lines =
            Drawn(*c.icon, [&] { c.hilited ? c.icon->DrawHilite() : c.icon->DrawContent(c.icon->Extent()); });
        ASSERT_EQ(lines.size(), 1u) << c.look;
        // CellOf is asked after the drawing, when the look has been converted and its cell is
        // known.
        EXPECT_EQ(lines[0].substr(0, CellOf(c.icon->SuiteId(), c.look).size()), CellOf(c.icon->SuiteId(), c.look))
            << c.look;
        // The same views come back in later cases, so the hilite is taken off after each.
        c.icon->SetHilite(false, false);
    }
    // An icon that is not hilited draws its content for the hilite.
    set1->SetDimmed(false, false, false);
    EXPECT_EQ(Drawn(*set1, [&] { set1->DrawHilite(); }).front().substr(0, CellOf(set1->SuiteId(), kIconOnButton).size()),
              CellOf(set1->SuiteId(), kIconOnButton));
}

TEST_F(IconViews, AMissingIconOrPictureLeavesTheViewEmpty) {
    RView* root = Read();
    ASSERT_NE(root, nullptr);
    auto* none = Find<RIconView>(root, "none");
    auto* gone = Find<RPicture>(root, "gone");
    ASSERT_TRUE(none && gone);
    // A suite id of 0 stands for no icon; drawing then logs no image at all instead of failing.
    EXPECT_EQ(none->SuiteId(), 0);
    EXPECT_TRUE(Drawn(*none, [&] { none->DrawContent(none->Extent()); }).empty());
    EXPECT_EQ(gone->Image(), nullptr);
    // The id that was asked for is kept even though no image was found for it.
    EXPECT_EQ(gone->PictureId(), 999);
    EXPECT_TRUE(Drawn(*gone, [&] { gone->DrawContent(gone->Extent()); }).empty());
}

TEST_F(IconViews, APictureLargerThanItsRectangleIsCentredAndClipped) {
    RView* root = Read();
    ASSERT_NE(root, nullptr);
    auto* picture = Find<RPicture>(root, "pic ");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->Image(), nullptr);
    EXPECT_EQ(picture->TypeCode(), kPictureTypeCode);
    // 8 wide and 6 high in 4 by 4 (the size read is scaled to dialog units: 8 x 16 stays 4 x 4).
    const RRect16 box = picture->LocalToPortRect(picture->Extent());
    ASSERT_EQ(box.bottom - box.top, 4);
    ASSERT_EQ(box.right - box.left, 4);
    // The port logs calls, and with an image attached the drawing also lands in pixels. That lets
    // the test check the source rectangle and the visible result in one go.
    RTestImage screen;
    screen.Allocate(32, 400, 400, false);
    RTestPort port;
    port.AttachImage(&screen, 0, 0);
    picture->SetOwnPort(&port);
    picture->DrawContent(picture->Extent());
    // The view and the port are separated from the local objects again before these go out of
    // scope.
    picture->SetOwnPort(nullptr);
    port.AttachImage(nullptr, 0, 0);
    // Two columns and one row cut on each side.
    const std::string expected = "DrawImage 1 2 5 6 -> " + window_testing::RectText(box) + " mode 0";
    EXPECT_NE(std::find(port.log.begin(), port.log.end(), expected), port.log.end());
    // The left half of the box shows the picture's red half, the right half its blue half; nothing outside.
    const auto is = [&](std::int32_t h, std::int32_t v, std::uint16_t red, std::uint16_t blue) {
        const RColorRGB16 c = screen.ColorAt(h, v);
        return c.red == red && c.green == 0 && c.blue == blue;
    };
    // Columns 2 to 5 of the picture remain. Its colours meet at column 4, so the first two columns
    // of the box are red and the last two blue.
    EXPECT_TRUE(is(box.left, box.top, 0xFFFF, 0));
    EXPECT_TRUE(is(box.left + 1, box.bottom - 1, 0xFFFF, 0));
    EXPECT_TRUE(is(box.right - 1, box.top, 0, 0xFFFF));
    // These three points lie just outside the box, where the image must still have its untouched
    // zero pixels.
    EXPECT_TRUE(is(box.left - 1, box.top, 0, 0));
    EXPECT_TRUE(is(box.right, box.top, 0, 0));
    EXPECT_TRUE(is(box.left, box.bottom, 0, 0));
}

TEST_F(IconViews, APictureWithoutImageShowsTheIconSetByCode) {
    auto* picture = new RPicture;
    // kNoPicture makes a picture view without an image. It first has to draw nothing, so that the
    // line logged after SetIcon can come only from the icon.
    picture->Initialize(bed.window, {0, 0}, {40, 40}, kSizeKept, kSizeKept, kNoPicture);
    EXPECT_EQ(picture->Image(), nullptr);
    EXPECT_TRUE(Drawn(*picture, [&] { picture->DrawContent(picture->Extent()); }).empty());
    RIconSuiteCache& cache = GetSharedIconCache();
    const std::int32_t suite = cache.Load(930, kIconPlain);
    // The view is given both the cache and the suite id, since an id means something only in the
    // cache that issued it.
    picture->SetIcon(&cache, suite);
    const std::vector<std::string> lines = Drawn(*picture, [&] { picture->DrawContent(picture->Extent()); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, CellOf(suite, kIconPlain).size()), CellOf(suite, kIconPlain));
}

TEST_F(IconViews, TheDialogViewGivesItsButtonsToTheWindowWhenShownBlankOnesIncluded) {
    // The window starts with other buttons, so the values checked later must have come from the
    // dialog view.
    bed.window->SetDefaultButtons(RFourCharCode(kOkButtonIdentifier), RFourCharCode(kCancelButtonIdentifier));
    RView* root = Read();
    ASSERT_NE(root, nullptr);
    auto* view = Find<RDlogView>(root, "dlgv");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->TypeCode(), kDlogViewTypeCode);
    view->Show();
    RDialogBehavior* behavior = bed.window->DialogBehavior();
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->DefaultButton(), RFourCharCode(FourCharCode("dflt")));
    // View 930 names no cancel button. The blank id still replaces the one set above, so blank
    // does not mean "leave it as it is".
    EXPECT_EQ(behavior->CancelButton(), RFourCharCode(kBlankIdentifier));
    auto* blank = new RDlogView;
    blank->Initialize(nullptr, bed.window, {}, {10, 10}, kSizeKept, kSizeKept, RFourCharCode(kBlankIdentifier),
                      RFourCharCode(kBlankIdentifier));
    blank->Show();
    // Showing a second view with a blank default takes away the 'dflt' that the first one had set.
    EXPECT_EQ(behavior->DefaultButton(), RFourCharCode(kBlankIdentifier));
}

}  // namespace icon_view_tests
