// The Win32 shell: the framework's RShell over the frame window, the message
// queue, the MDI window menu, the version resource and the start and end of
// the program.
#pragma once

#include <cstdint>

#include "framework/platform/shell.h"
#include "platform/winapi/winapi.h"

class RApplication;

// The message list of the start's own failures.
inline constexpr std::int32_t kWin32StartMessages = 1011;
inline constexpr std::int32_t kFrameClassMessage = (kWin32StartMessages << 16) | 1;
inline constexpr std::int32_t kFrameWindowMessage = (kWin32StartMessages << 16) | 2;
inline constexpr char kFrameClassName[] = "MDIFrame";
inline constexpr UINT_PTR kMenuTrackingTimer = 1;
inline constexpr UINT_PTR kFrameworkTimer = 2;

class RWinShell final : public RShell {
public:
    explicit RWinShell(RApplication* application);
    ~RWinShell() override;

    RWindow* FrontmostWindow() override;
    RWindow* FrontWindow() override;
    void FrameResized(const RRect16& insets) override;
    bool OpenFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type, bool flag,
                        std::int16_t filter, void* filterData, std::int16_t option) override;
    bool SaveFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type,
                        RSaveOptionsHook optionsHook, void* optionsData, RSaveItemHook itemHook,
                        void* itemData) override;
    void NotifyTwo(std::intptr_t first, std::intptr_t second) override;
    REvent* FetchEvent(std::int16_t wait) override;
    void WindowMenuCommand(std::int16_t number) override;
    void Init() override;
    void SystemColorsChanged() override;
    void Shutdown() override;
    bool MayStart() override;
    void FillLookAndFeel(RLookAndFeel& record) override;
    void NotifyNone() override;
    void ShowFrame() override;
    void LayoutFrame(const RRect16& rect, bool flag) override;
    void GetFrameNormalRect(RRect16& rect) override;
    void GetFrameClientRect(RRect16& rect) override;
    void SetFrameState(std::int16_t state) override;
    std::int16_t FrameState() override;
    RFile* ProgramFileSpec() override;
    RFile* WorkingFileSpec() override;
    void VersionNumbers(std::int16_t& major, std::int16_t& minor) override;
    void VersionString(RString& text) override;
    std::int16_t MemoryStatus(bool starting) override;
    void DispatchPlatformEvent(REvent& event) override;

    // The whole version: major, minor * 10 + patch mod 10, the stage letter
    // and the build (the framework's query has major and minor only).
    void FullVersionNumbers(std::int16_t& major, std::int16_t& minor, char& stage, std::int16_t& build);
    RApplication* Application() const { return application_; }

    // The shell of the running program (set while one exists).
    static RWinShell* Current();

private:
    void QueueDroppedFiles(HDROP drop);
    void QueueOpenCommands(RFile** files, std::int32_t count);
    void QueueLeftoverCommandLineNames();

    RApplication* application_ = nullptr;
    RFile* programFile_ = nullptr;
    RFile* workingFile_ = nullptr;
};

// The product version's parse: the first pattern that matches in full
// decides; the fields it does not name keep the presets (1, 0, 0, 0, 0).
struct RVersionParse {
    std::int16_t major = 1;
    std::int16_t minor = 0;
    std::int16_t patch = 0;
    char stage = 0;
    std::int16_t build = 0;
};
RVersionParse ParseProductVersion(const char* text);

// The message-filter hook the shell installs for menus.
LRESULT MsgFilterHook(int code, WPARAM wParam, LPARAM lParam);
// GetVersionEx's platform is Win32s.
bool IsWin32s();
