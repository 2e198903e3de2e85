// Fonts for text tests: the stand-in's faces pinned to named families, a
// fresh font list over them, and the program's resource file (STR# 1512 and
// 1516) as the current one, all put back at the end.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/resource_file.h"
#include "drawing/text/font_record.h"
#include "platform/winapi/tests/support/freetype_reference.h"
#include "platform/winapi/winapi_testing.h"

class RPinnedFonts {
public:
    // The DejaVu families that scripts/packages installs.
    static std::vector<std::string> DejaVu() { return {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}; }

    explicit RPinnedFonts(const std::vector<std::string>& families, bool withResources = true)
        : saved_(gCurrentResourceFile) {
        if (withResources) {
            file_ = OpenResourceFile(KESTRIN_RESOURCE_FILE);
            EXPECT_NE(file_, nullptr) << KESTRIN_RESOURCE_FILE;
            gCurrentResourceFile = file_;
        } else {
            gCurrentResourceFile = nullptr;
        }
        WinTestPinFontFamilies(families);
        ResetFontList();
    }
    ~RPinnedFonts() {
        ResetFontList();
        WinTestUnpinFontFamilies();
        if (file_) CloseResourceFile(file_);
        gCurrentResourceFile = saved_;
    }
    RPinnedFonts(const RPinnedFonts&) = delete;
    RPinnedFonts& operator=(const RPinnedFonts&) = delete;

    static bool Installed() { return font_reference::DejaVuSansInstalled(); }

private:
    RResourceFile* saved_ = nullptr;
    RResourceFile* file_ = nullptr;
};

#define SKIP_WITHOUT_DEJAVU()                                                                 \
    do {                                                                                      \
        if (!RPinnedFonts::Installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed"; \
    } while (0)
