// The print behaviors: attached to a handler that can print (a document's
// main view or a document, an RDocViewBase), they own a platform printer,
// answer Page Setup (176) and Print (178) by running the printer's dialogs
// and the print job, and hand the work to the owner's PageSetup and Print.
// Both commands are enabled exactly while the printer reports a printer.
//
// A Print of the owner that fails still ends the job (EndDocument), so the
// printer frees its page and gives the window it remembered back; then the
// failure goes on.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/handlers/behavior.h"

class RPrinter;

inline constexpr std::int32_t kCommandPageSetup = 176;
inline constexpr std::int32_t kCommandPrint = 178;

class TPrintBehavior : public RBehavior {
public:
    // A new platform printer (nil raises -5: the behavior is not made).
    TPrintBehavior();
    ~TPrintBehavior() override;

    // 176 and 178 answer true whether or not their dialog was confirmed;
    // every other number goes on along the chain.
    bool ProcessMenuCommand(std::int32_t number) override;
    void ProcessSetupMenus() override;

    // The printer whose job is open while the owner prints.
    RPrinter& Printer() const { return *printer_; }

private:
    std::unique_ptr<RPrinter> printer_;
};

// Prints through a raster image of each page.
class TPrintBehaviorWithRaster final : public TPrintBehavior {
public:
    TPrintBehaviorWithRaster();
};
