// Helpers of the plug-in tests: the built plug-in folders, the resource file
// and the registered plug-in file types the scan's folder walk filters by, the
// start-up lines the scan shows, and a list of records that deletes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ptr_list.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/handlers/application.h"
#include "framework/platform/file_types.h"
#include "framework/tests/support/test_platform.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/seams.h"

inline std::string BuiltPlugInFolder() { return std::string(KESTRIN_BIN_DIR) + "/plugins/"; }
inline std::string TestModuleFolder() { return std::string(KESTRIN_BIN_DIR) + "/plugin_test_modules/"; }

// Owns the records a scan appended.
class RPlugInList {
public:
    RPlugInList() = default;
    ~RPlugInList() { Clear(); }
    RPlugInList(const RPlugInList&) = delete;
    RPlugInList& operator=(const RPlugInList&) = delete;

    void Clear() {
        for (std::int32_t i = 1; i <= list.Count(); ++i) delete static_cast<PlugInRecord*>(list.At(i));
        list.Clear();
    }
    std::int32_t Count() const { return list.Count(); }
    PlugInRecord& At(std::int32_t i) const { return *static_cast<PlugInRecord*>(list.At(i)); }

    RPtrList list;
};

// The test platform, the program's resource file as the current one, and
// the registered file types of FTYP 6110 (the plug-in kinds). Records the
// start-up lines the scan shows.
class RPlugInScanEnvironment {
public:
    RPlugInScanEnvironment() {
        gShownLines = &lines;
        resources_ = OpenResourceFile(KESTRIN_RESOURCE_FILE);
        EXPECT_NE(resources_, nullptr);
        savedResources_ = gCurrentResourceFile;
        gCurrentResourceFile = resources_;
        savedTypes_ = gRegisteredFileTypes;
        RApplication::ReadFileTypes(kPlugInTypes, &types_);
        gRegisteredFileTypes = &types_;
    }
    ~RPlugInScanEnvironment() {
        gRegisteredFileTypes = savedTypes_;
        gCurrentResourceFile = savedResources_;
        if (resources_) CloseResourceFile(resources_);
        gShownLines = nullptr;
    }
    RPlugInScanEnvironment(const RPlugInScanEnvironment&) = delete;
    RPlugInScanEnvironment& operator=(const RPlugInScanEnvironment&) = delete;

    static constexpr std::int16_t kPlugInTypes = 6110;
    RTestPlatform platform;
    std::vector<std::string> lines;  // "8 <text>"

private:
    static void Show(std::int16_t line, const RString& text) {
        if (gShownLines) gShownLines->push_back(std::to_string(line) + " " + text.CStr());
    }
    static inline std::vector<std::string>* gShownLines = nullptr;
    RSeamOverride<seam::ShowStartupMessageFn> startup_{seam::ShowStartupMessage, Show};
    RResourceFile* resources_ = nullptr;
    RResourceFile* savedResources_ = nullptr;
    RFileTypeList* savedTypes_ = nullptr;
    RFileTypeList types_;
};
