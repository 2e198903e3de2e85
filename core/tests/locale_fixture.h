// Switches the stand-in's locale for one test and puts it back.
#pragma once

#include <gtest/gtest.h>

#include "core/rstring.h"
#include "platform/winapi/winapi_testing.h"

class LocaleTest : public testing::Test {
protected:
    void TearDown() override {
        WinTestResetSystemLangID();
        WinTestClearProfileStrings();
        ResetStringLocaleCache();
    }
    static void UseJapanese() {
        WinTestSetSystemLangID(0x0411);
        ResetStringLocaleCache();
    }
    static void UseDecimalComma() {
        WinTestSetProfileString("intl", "sDecimal", ",");
        ResetStringLocaleCache();
    }
};
