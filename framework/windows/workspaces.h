// Window states and workspaces: what a window keeps of itself (`winf`), a
// named arrangement of windows with the frame and the docking layout
// (`work`), and the workspace manager with the user's and the application's
// lists (`wkmg`, `ApWS`), all in the tagged text format.
//
//     winf { type 1414878564 locH 10 locV 20 sizH 300 sizV 200 flot 0 shwn 1 stat 1 exin { ... } }
//
// The sizes are added to the left and top read so far (so a writer puts
// them after the locations). Raw blocks (`exin`, `dock`) keep the exact
// bytes their owner wrote, of any length: they are captured into growing
// streams and read whole. A block is parsed completely before anything is
// kept, so a damaged `work` or `wlst` changes nothing and raises its error.
//
// Modes of capture and apply: 0 the windows without a document, 1 those of
// one document, 2 both.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ptr_list.h"
#include "core/rstring.h"
#include "core/tagged_text.h"
#include "framework/handlers/behavior.h"
#include "framework/platform/native_ui.h"
#include "framework/views/view.h"

class RDocument;
class RWindow;
class RWorkspaceManager;

inline constexpr std::uint32_t kWindowStateTag = FourCharCode("winf");
inline constexpr std::uint32_t kWorkspaceTag = FourCharCode("work");
inline constexpr std::uint32_t kUserWorkspacesTag = FourCharCode("wkmg");
inline constexpr std::uint32_t kApplicationWorkspacesTag = FourCharCode("ApWS");
inline constexpr std::int16_t kWorkspaceVersion = 350;
// A stored workspace without `vers`.
inline constexpr std::int16_t kOldWorkspaceVersion = 300;
inline constexpr std::int16_t kWorkspaceMenuId = 63;
// The workspace menu's own items before the workspaces.
inline constexpr std::int16_t kWorkspaceMenuFixedItems = 3;
inline constexpr std::int16_t kWorkspaceModeApplication = 0;
inline constexpr std::int16_t kWorkspaceModeDocument = 1;
inline constexpr std::int16_t kWorkspaceModeBoth = 2;
inline constexpr std::uint32_t kWorkspaceNameIdentifier = FourCharCode("NAME");
extern const char* const kSystemPalettesName;
extern const char* const kDefaultDocumentName;

class RWindowState : public RTaggedRecord {
public:
    RWindowState() = default;
    // A copy with its own extra-state bytes.
    std::unique_ptr<RWindowState> Clone() const;

    RFourCharCode Tag() override { return RFourCharCode(kWindowStateTag); }
    void ReadField(RFourCharCode key, RStream& stream) override;
    void WriteFields(RStream& stream) override;

    // Of the attributes the state keeps floating, bounds and show state.
    RWindowAttributes attributes;
    std::uint8_t matched = 0;
    RFourCharCode windowId{FourCharCode("****")};
    std::uint8_t shown = 1;
    std::vector<std::uint8_t> extra;
};

class RWindowInfoList : public RTaggedRecord {
public:
    // The application's default frame and frame state.
    explicit RWindowInfoList(RWorkspaceManager* owner = nullptr);
    std::unique_ptr<RWindowInfoList> Clone() const;

    // The shell's frame bounds and state (minimised kept as 1).
    void CaptureFrame();
    void Capture(std::int16_t mode);
    void Apply(std::int16_t mode, RDocument* document);

    RFourCharCode Tag() override { return RFourCharCode(kWorkspaceTag); }
    void ReadField(RFourCharCode key, RStream& stream) override;
    void ReadMatchingField(RFourCharCode key, RStream& stream, void* context) override;
    void WriteFields(RStream& stream) override;

    RString31 name{"No Name"};
    std::vector<std::unique_ptr<RWindowState>> states;
    RRect16 frameBounds;
    std::int16_t frameState = 2;
    std::int32_t extentH = 32000;
    std::int32_t extentV = 32000;
    std::int16_t version = kWorkspaceVersion;
    std::int16_t toolbarState = 0;
    std::uint8_t toolbarFlag = 0;
    bool hasDockLayout = false;
    std::vector<std::uint8_t> dockLayout;
    // Not owned; valid only while the workspace is applied.
    RPtrList windows;
    RWorkspaceManager* owner = nullptr;

private:
    void ApplyState(RWindow& window, RWindowState& state);
};

using RWorkspaceList = std::vector<std::unique_ptr<RWindowInfoList>>;

class RWorkspaceManager : public RTaggedRecord {
public:
    RWorkspaceManager() = default;

    // `wkmg` (the user's) or `ApWS` (the application's), from the block's
    // opening brace; other tags are ignored.
    void ReadChunk(RFourCharCode tag, RStream& stream);
    // `wkmg`, then `ApWS` with "System Palettes" captured afresh.
    void Write(RStream& stream) override;
    void SaveWorkspace(const RString& name, std::int16_t mode);
    // 1-based in the current list; 0 does nothing.
    void DeleteWorkspace(std::int32_t index);
    void ApplyWorkspace(std::int32_t index, std::int16_t mode, RDocument* document);
    // 1-based in the current list, the last of equal names; 0 when absent.
    std::int32_t FindByName(const RString& name) const;
    bool ApplySystemPalettes();
    void UpdateWorkspaceMenu();

    RWorkspaceList& UserWorkspaces() { return user_; }
    RWorkspaceList& ApplicationWorkspaces() { return application_; }
    RWorkspaceList& CurrentList() { return *current_; }
    const RWorkspaceList& CurrentList() const { return *current_; }
    void UseApplicationList(bool on) { current_ = on ? &application_ : &user_; }
    std::int16_t MenuId() const { return menuId_; }
    void SetMenuId(std::int16_t id) { menuId_ = id; }
    bool CapturesSystemPalettes() const { return captureFlag_ != 0; }
    void SetCapturesSystemPalettes(bool on) { captureFlag_ = on ? 1 : 0; }

private:
    // The current list set for the body and put back on every way out.
    template <class Body>
    void WithList(RWorkspaceList& list, Body body);
    void WriteListBlock(RStream& stream, std::uint32_t tag, RWorkspaceList& list);
    // The workspace of that name in the application list replaced by a copy.
    void StoreAsDefaultDocument(const RWindowInfoList& workspace);

    RWorkspaceList user_;
    RWorkspaceList application_;
    RWorkspaceList* current_ = &user_;
    std::int16_t menuId_ = kWorkspaceMenuId;
    std::uint8_t captureFlag_ = 1;
};

// The workspace manager (made on first use).
extern RWorkspaceManager* gWorkspaceManager;
RWorkspaceManager& WorkspaceManager();
void DeleteWorkspaceManager();

// One row per workspace of the current list, showing its name.
class TWSListView : public RView {
public:
    std::int32_t RowCount() const;
    RString31 RowText(std::int32_t row) const;
    void DrawContent(const RRect& area) override;
    static constexpr std::int32_t kRowHeight = 16;
};

// Keeps the save-workspace dialog open while its name field `NAME` is
// empty: command 34 from the button `ok  ` is swallowed then.
class TWSSaveDlgBehavior : public RBehavior {
public:
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
};
