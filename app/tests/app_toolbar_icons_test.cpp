// The program's toolbars: every tool on them has its two 16 x 16 looks in the
// data file, the plain one and the selected one, and they differ.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "app/shell/kestrin_application.h"
#include "app/tests/app_support.h"
#include "core/failure_frames.h"
#include "framework/platform/icon_suites.h"
#include "framework/tests/support/test_platform.h"
#include "framework/toolbars/tool_list.h"
#include "framework/toolbars/toolbar_view.h"

namespace {


class ToolbarIconsTest : public app_test::AppTest {
protected:
    ToolbarIconsTest() { platform_.events.assign({nullptr, nullptr}); }
};

// The pixels of one look's cell in the cache's strip.
std::vector<std::uint16_t> CellPixels(const RIconSuite& suite, int lookIndex) {
    std::vector<std::uint16_t> pixels;
    auto* strip = dynamic_cast<RTestImage*>(&GetSharedIconCache().Strip());
    if (!strip) return pixels;
    const RRect16& cell = suite.cells[lookIndex];
    for (int v = cell.top; v < cell.bottom; ++v)
        for (int h = cell.left; h < cell.right; ++h) {
            const RColorRGB16 c = strip->ColorAt(h, v);
            pixels.push_back(static_cast<std::uint16_t>((c.red >> 11) << 10 | (c.green >> 11) << 5 | c.blue >> 11));
        }
    return pixels;
}

TEST_F(ToolbarIconsTest, EveryToolOfTheProgramsToolbarsHasBothLooks) {
    std::set<std::int32_t> tools;
    auto* application = new app_test::IdleApplication([&](app_test::IdleApplication&) {
        for (std::int16_t toolbar : {1101, 1198, 1199, 1200, 1202, 1203, 1207, 1208, 3000, 1103}) {
            std::unique_ptr<TToolIdList> read(OpenToolbarWindow(toolbar));
            ASSERT_NE(read, nullptr) << toolbar;
            for (std::int32_t tool : read->tools)
                if (tool > 0) tools.insert(tool);
        }
        RIconSuiteCache& cache = GetSharedIconCache();
        for (std::int32_t tool : tools) {
            std::int32_t plain = 0, selected = 0;
            ASSERT_EQ(RTryCatch([&] {
                          plain = cache.Load(tool, kToolbarIconLooks);
                          selected = cache.Load(tool + kSelectedIconOffset, kToolbarIconLooks);
                      }),
                      0)
                << "tool " << tool;
            const RIconSuite* a = cache.Suite(plain);
            const RIconSuite* b = cache.Suite(selected);
            ASSERT_TRUE(a && b) << "tool " << tool;
            const std::vector<std::uint16_t> looks[2] = {CellPixels(*a, 0), CellPixels(*b, 0)};
            ASSERT_FALSE(looks[0].empty()) << "tool " << tool;
            // A picture, not a plain square, and the selected look is another.
            EXPECT_GT(std::set<std::uint16_t>(looks[0].begin(), looks[0].end()).size(), 1u) << "tool " << tool;
            EXPECT_NE(looks[0], looks[1]) << "tool " << tool;
        }
    });
    application->Run();
    application->Shutdown();
    // Every drawing, selection, transform, node, paint, view and page tool.
    EXPECT_EQ(tools.size(), 34u);
}

}  // namespace
