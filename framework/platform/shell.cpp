/*
 * Supplies the bodies that shell operations keep when a platform class does not override them.
 * Most raise the abstract-call error, so a missing override shows at its first call. The rest are
 * harmless: they ignore their arguments, answer a fixed value or forward to another operation.
 */
#include "framework/platform/shell.h"

#include "core/failure_frames.h"

RWindow* RShell::FrontmostWindow() { RaiseAbstractCall(); }
RWindow* RShell::FrontWindow() { RaiseAbstractCall(); }
void RShell::FrameResized(const RRect16&) {}
bool RShell::OpenFileDialog(std::int16_t, RFileTypeList*, RFile&, RFourCharCode&, bool, std::int16_t, void*,
                            std::int16_t) {
    RaiseAbstractCall();
}
bool RShell::SaveFileDialog(std::int16_t, RFileTypeList*, RFile&, RFourCharCode&, RSaveOptionsHook, void*,
                            RSaveItemHook, void*) {
    RaiseAbstractCall();
}
// Unlike NotifyOne, this raises, so a shell that means to ignore the two values must override it
// with an empty body.
void RShell::NotifyTwo(std::intptr_t, std::intptr_t) { RaiseAbstractCall(); }
REvent* RShell::FetchEvent(std::int16_t) { RaiseAbstractCall(); }
void RShell::WindowMenuCommand(std::int16_t) { RaiseAbstractCall(); }
void RShell::Init() { RaiseAbstractCall(); }
void RShell::SystemColorsChanged() {}
void RShell::Shutdown() { RaiseAbstractCall(); }
bool RShell::MayStart() { RaiseAbstractCall(); }
void RShell::FillLookAndFeel(RLookAndFeel&) { RaiseAbstractCall(); }
void RShell::NotifyNone() { RaiseAbstractCall(); }
void RShell::ShowFrame() { RaiseAbstractCall(); }
void RShell::LayoutFrame(const RRect16&, bool) { RaiseAbstractCall(); }
void RShell::GetFrameNormalRect(RRect16&) { RaiseAbstractCall(); }
void RShell::GetFrameClientRect(RRect16&) { RaiseAbstractCall(); }
void RShell::SetFrameState(std::int16_t) {}
// Answers maximised whatever SetFrameState was given, since the portable setter keeps nothing.
std::int16_t RShell::FrameState() { return 2; }
RFile* RShell::ProgramFileSpec() { RaiseAbstractCall(); }
// The call is virtual, so a shell that overrides only ProgramFileSpec gets its own file here too.
RFile* RShell::WorkingFileSpec() { return ProgramFileSpec(); }
void RShell::VersionNumbers(std::int16_t&, std::int16_t&) { RaiseAbstractCall(); }
void RShell::VersionString(RString&) { RaiseAbstractCall(); }
std::int16_t RShell::MemoryStatus(bool) { return 0; }
void RShell::DispatchPlatformEvent(REvent&) {}
void RShell::NotifyOne(std::intptr_t) {}
