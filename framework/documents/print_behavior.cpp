/*
 * Turns two menu commands into printer dialogs and a print job, and passes other commands to the
 * base class. The behavior opens and closes the job itself, so the owner's Print runs between
 * BeginDocument and EndDocument and need call neither.
 */
#include "framework/documents/print_behavior.h"

#include "core/failure_frames.h"
#include "framework/documents/menus.h"
#include "framework/handlers/command_handler.h"
#include "framework/platform/devices.h"
#include "framework/seams.h"

KESTRIN_REGISTER_CLASS(TPrintBehavior, "TPrintBehavior");
KESTRIN_REGISTER_CLASS(TPrintBehaviorWithRaster, "TPrintBehaviorWithRaster");

TPrintBehavior::TPrintBehavior() : printer_(seam::NewPlatformPrinter()) { RaiseIfNull(printer_.get()); }

// Defined here because the header only declares RPrinter, and unique_ptr needs the complete type
// to delete it.
TPrintBehavior::~TPrintBehavior() = default;

TPrintBehaviorWithRaster::TPrintBehaviorWithRaster() { Printer().SetRasterize(true); }

bool TPrintBehavior::ProcessMenuCommand(std::int32_t number) {
    // Null when the owner is no RDocViewBase: the dialogs still run, but a confirmed Print then
    // opens and ends a job with nothing drawn by an owner.
    auto* owner = dynamic_cast<RDocViewBase*>(Owner());
    if (number == kCommandPageSetup) {
        if (printer_->PageSetupDialog() && owner) owner->PageSetup(this);
        return true;
    }
    if (number == kCommandPrint) {
        // A cancelled dialog leaves before the job is opened, so there is nothing to end.
        if (!printer_->PrintDialog()) return true;
        printer_->BeginDocument();
        RGuarded([&] { if (owner) owner->Print(this); },
                 [&](RFailureFrame& frame) {
                     // The job ends on this way out too; a failure of the
                     // ending does not hide the owner's.
                     RTryCatch([&] { printer_->EndDocument(); });
                     RaiseError(frame.error, frame.message);
                 });
        printer_->EndDocument();
        return true;
    }
    return RBehavior::ProcessMenuCommand(number);
}

void TPrintBehavior::ProcessSetupMenus() {
    RBehavior::ProcessSetupMenus();
    const bool hasPrinter = printer_->HasPrinter();
    EnableMenuCommand(kCommandPrint, hasPrinter);
    EnableMenuCommand(kCommandPageSetup, hasPrinter);
}
