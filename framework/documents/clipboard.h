// The clipboard behavior: the program's clipboard contents as an object, the
// window that shows them and the lazy transfer between the program and the
// platform clipboard.
//
// The transfer, in order of events:
//   1. the program copies: SetContents(its own contents, source, false);
//      nothing reaches the platform yet;
//   2. the application is deactivated: the contents announce their kinds
//      (Announce, typically AnnounceKind: the data follows on request);
//   3. another program pastes (the platform asks: RenderNow(true)) or the
//      program closes (RenderNow(false)): RenderAll writes the data;
//   4. the application is activated again: the platform's data becomes
//      foreign contents (the application's MakeClipboardObject); only a paste
//      (ImportNow) converts it. Program contents announced but not written
//      yet are written first, while the program still holds them.
//
// Failures of RenderAll and Import never leave the behavior: they are
// reported through the application (STR# 130 item 11 writing, 10 reading,
// when they carry no message of their own).
//
// Ownership: the behavior owns its contents and its empty contents. A data
// view belongs to the clipboard window while it is shown there (the window's
// area `SCLR` holds it) and to its contents otherwise.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "framework/documents/clipboard_services.h"
#include "framework/handlers/behavior.h"
#include "framework/handlers/commands.h"

class RClipboard;
class RViewRef;
class RWindow;

inline constexpr std::uint32_t kClipboardBehaviorIdentifier = FourCharCode("clip");
inline constexpr std::int16_t kClipboardWindowViewId = 200;
inline constexpr std::uint32_t kClipboardAreaIdentifier = FourCharCode("SCLR");
inline constexpr std::uint32_t kClipboardEmptyViewIdentifier = FourCharCode("CLIP");
inline constexpr std::int32_t kCommandShowClipboard = 35;
// The question whether a picture goes with the contents (item 2: yes).
inline constexpr std::int16_t kClipboardPictureAlert = 140;
// STR# 250: the Show/Hide Clipboard item's texts.
inline constexpr std::int16_t kClipboardMenuTextList = 250;
inline constexpr std::int16_t kShowClipboardItem = 3;
inline constexpr std::int16_t kHideClipboardItem = 4;
// STR# 130: what failed.
inline constexpr std::int16_t kClipboardReadMessageItem = 10;
inline constexpr std::int16_t kClipboardWriteMessageItem = 11;
// The change notices the behavior sends about itself.
inline constexpr std::int32_t kClipboardDeactivatedNotice = 29;
inline constexpr std::int32_t kClipboardForeignNotice = 30;

// One clipboard contents: its kind and its data (owned). The program's
// subclass supplies the conversions.
class RClipboardData : public RObject {
public:
    RClipboardData() = default;
    // Deletes the data.
    ~RClipboardData() override;

    // Offers the kinds it can supply to the platform clipboard.
    virtual void Announce() {}
    // Writes its data to the platform clipboard.
    virtual void RenderAll(bool) {}
    // Converts the platform clipboard's data into its own.
    virtual void Import() {}
    virtual bool HasKind(RFourCharCode kind) { return kind == kind_; }

    // Stores the pointer; the one before is not deleted.
    void SetData(RObject* data) { data_ = data; }
    RObject* Data() const { return data_; }
    RFourCharCode Kind() const { return kind_; }
    void SetKind(RFourCharCode kind) { kind_ = kind; }

private:
    RFourCharCode kind_{FourCharCode("    ")};
    RObject* data_ = nullptr;
};

class RClipboardBehavior : public RBehavior {
public:
    // The platform clipboard comes from seam::NewPlatformClipboard (nil: -5).
    RClipboardBehavior();
    // Frees the platform clipboard, the clipboard window and the contents
    // (a data view still held by a window stays with it).
    ~RClipboardBehavior() override;

    // Opens View 200 as the clipboard window (none when the resource is
    // missing) and gives the empty contents its `CLIP` view.
    void OpenClipboardWindow();

    // Nothing unless `applicationSwitch`; see the header of the unit.
    virtual void ActivationChanged(bool activating, bool applicationSwitch);
    // Program contents not written yet are written (emptying the platform
    // clipboard first); afterwards announced and rendered are set, also
    // after a failure, which is reported.
    virtual void RenderNow(bool allFormats);
    // Foreign contents not converted yet are converted (a failure is
    // reported and leaves them unconverted). Answers the current contents.
    virtual RClipboardData* ImportNow();
    // New contents (taken over) replace the current ones (deleted) and show
    // in the clipboard window. -5 when the window has no `SCLR`.
    virtual void SetContents(RClipboardData* contents, RObject* source, bool foreign);
    // Whether the contents hold the kind; Paste (105) follows, except that a
    // miss with `keep` leaves it as an earlier check set it.
    virtual void CheckPaste(RFourCharCode kind, bool keep);

    // ---- The platform clipboard, passed through.
    // The kind without data, to be rendered on request.
    void AnnounceKind(RFourCharCode kind);
    void PutClipboardData(RFourCharCode kind, const void* data, std::int32_t size);
    // The data stays valid until EndClipboardData.
    void GetClipboardData(RFourCharCode kind, const void*& data, std::int32_t& size);
    void EndClipboardData();
    bool IsKindAvailable(RFourCharCode kind);
    void GetPictureKind(RFourCharCode& kind);
    void RegisterClipboardKind(const RString& name, RFourCharCode kind);

    // ---- The behavior.
    // Paste cleared, the chain's set-up, then Show/Hide Clipboard (35)
    // enabled with STR# 250 item 4 while the window is shown, else 3.
    void ProcessSetupMenus() override;
    // 35 hides a shown clipboard window, else shows it in front.
    bool ProcessMenuCommand(std::int32_t number) override;

    RClipboardData* Contents() const { return contents_; }
    RClipboardData& EmptyContents() { return empty_; }
    RObject* ContentsSource() const { return source_; }
    RWindow* ClipboardWindow() const;
    RClipboard& PlatformClipboard() const { return *platform_; }
    bool IsAnnounced() const { return announced_; }
    bool IsRendered() const { return rendered_; }
    bool IsForeign() const { return foreign_; }
    bool IsImported() const { return imported_; }
    bool PastePossible() const { return pastePossible_; }
    RFourCharCode PasteKind() const { return pasteKind_; }

private:
    void RefreshWindow(RClipboardData* old);
    // Deletes contents that are not the empty ones, leaving a data view that
    // a window holds (or that went with its window) alone.
    void DeleteContents(RClipboardData* contents, RViewRef*& dataRef);
    void Report(std::int16_t error, std::int32_t message, std::int16_t item);

    RFourCharCode pasteKind_{FourCharCode("    ")};
    bool pastePossible_ = false;
    RClipboardData empty_;
    RClipboardData* contents_ = nullptr;
    RObject* source_ = nullptr;
    RViewRef* window_ = nullptr;
    bool announced_ = false;
    bool rendered_ = false;
    bool foreign_ = false;
    bool imported_ = false;
    // Between GetClipboardData and EndClipboardData: a failed import must
    // not leave the platform clipboard open.
    bool reading_ = false;
    RClipboard* platform_ = nullptr;
    // Weak references to the data views of the contents and of the empty contents.
    RViewRef* contentsView_ = nullptr;
    RViewRef* emptyView_ = nullptr;
};

// The one behavior (nil before InstallClipboardBehavior and after its deletion).
extern RClipboardBehavior* gClipboardBehavior;

// Alert 140 without parameters; true for item 2.
bool AskClipboardPictureExport();
// What the platform's frame window calls when another program asks for the
// announced data: RenderNow(true) of the behavior, if there is one.
void RenderClipboardOnRequest();
