// RDocument: the framework's document, a command handler between its windows
// and the application. It owns a name, knows (does not own) the windows that
// show it and the views whose context it is, and counts unsaved changes. It
// has no file of its own: RPrintableDocument (printable_document.h) adds one.
//
// Life: the application makes it (the constructor adds it to the
// application's document list), sets its kind, calls InitNewContents or
// ReadFromFile, MakeWindows(0), names a new one (MakeUntitledName, SetName)
// and ShowWindows(false). It ends in CloseAndFree (or Free). Windows and
// views attach themselves (AddWindow, AddView) and leave on their own
// destruction (RemoveWindow, RemoveView).
//
// The change count: every change notification raises it to at least 1, an
// undo notification (101) lowers it by one (it may go below 0), saving and
// reverting set it to 0. SetChangeCount asks the application for a menu
// set-up whenever the count crosses 0, so Save and Revert change state at once.
//
// Windows and menus are reached through documents/document_services.h.
#pragma once

#include <cstdint>

#include "core/ptr_list.h"
#include "core/rstring.h"
#include "framework/handlers/command_handler.h"
#include "framework/handlers/commands.h"

class RFile;
class RView;
class RWindow;

// Command numbers that reach documents.
inline constexpr std::int32_t kCommandSave = 30;
inline constexpr std::int32_t kCommandSaveAs = 32;
inline constexpr std::int32_t kCommandSaveCopy = 33;
inline constexpr std::int32_t kCommandRevert = 34;
inline constexpr std::int32_t kCommandSaveOther = 37;
// The closing notification a document sends itself before it closes.
inline constexpr std::int32_t kNoticeClosing = 28;

// STR# 250: the framework's texts about documents.
inline constexpr std::int16_t kDocumentStrings = 250;
inline constexpr std::int16_t kUntitledTemplateItem = 8;
inline constexpr std::int16_t kSaveBeforeClosingItem = 9;
inline constexpr std::int16_t kSaveBeforeQuittingItem = 10;
inline constexpr std::int16_t kRevertAlert = 132;
inline constexpr std::int16_t kReopenNoticeAlert = 135;

// Answers of AskSaveChanges (the save-changes alert's items).
inline constexpr std::int16_t kAnswerSave = 1;
inline constexpr std::int16_t kAnswerCancel = 2;
inline constexpr std::int16_t kAnswerDontSave = 3;

class RDocument : public RDocViewBase {
public:
    // Next handler the application; added to the application's documents.
    RDocument();
    // Leaves the application's documents; the lists' windows and views are not deleted.
    ~RDocument() override;
    RDocument(const RDocument&) = delete;
    RDocument& operator=(const RDocument&) = delete;

    // 101 lowers the count directly; any other notice makes it max(count + 1, 1).
    void Changed(std::int32_t what, void* data) override;
    // 30, 32, 33 and 37 post a save command, 34 a revert command.
    bool ProcessMenuCommand(std::int32_t number) override;
    // 32 and 33 always; 30 and 34 while there are changes.
    void ProcessSetupMenus() override;

    virtual RFourCharCode TypeCode() { return RFourCharCode(FourCharCode("DOC ")); }
    virtual void DisposeContents() {}
    virtual void Free() { delete this; }
    virtual bool IsFile(RFile&) { return false; }
    virtual void InitNewContents() {}
    virtual void MakeWindows(std::int32_t) {}
    virtual void ShowWindows(bool keepHidden);
    // Alert 135 first when the reopen notice is set; then every window to the front.
    virtual void SelectWindows(std::int32_t, std::int32_t);
    // 1 save, 2 cancel, 3 do not save (3 at once without changes).
    virtual std::int16_t AskSaveChanges();
    virtual void ReadFromFile(RFourCharCode, std::int32_t) {}
    virtual void ShowMarkedWindows();
    // From the template STR# 250 item 8 and the program-wide counter.
    virtual void MakeUntitledName(RString& name);
    virtual std::int32_t GetChangeCount() { return changeCount_; }
    virtual void SetChangeCount(std::int32_t count);
    virtual void Save(std::int32_t) {}
    // Raises -30008 unless the document is this one.
    virtual void CheckSaveTarget(std::int32_t command, RDocument* document);
    // Asks about changes (a cancel raises the silent failure), sends the
    // closing notice, saves or discards, then closes every window, last first.
    virtual void Close();
    // Close, then deletes the document; a cancel leaves it alive.
    virtual void CloseAndFree();
    virtual void Revert() {}
    virtual void DiscardChanges() {}
    virtual void RedrawWindows();
    virtual std::int32_t GetSelectionRequest() { return selectionRequest_; }
    virtual void SetSelectionRequest(std::int32_t value) { selectionRequest_ = value; }
    virtual void BringToFront(std::int32_t, std::int32_t);
    virtual void GetName(RString& name) { name = name_; }
    // Also the title of every window, in list order.
    virtual void SetName(const RString& name);
    virtual void AddView(RView* view);
    virtual void AddWindow(RWindow* window);
    // The close box: the whole document when at most one of its windows is
    // visible, else only that window. Nothing for another document's window.
    virtual void WindowClosing(RWindow* window);
    virtual void RemoveView(RView* view);
    // Also tells the application to forget the window.
    virtual void RemoveWindow(RWindow* window);
    virtual void AddToWindowMenu(std::int16_t menuId);

    const RPtrList& Windows() const { return windows_; }
    const RPtrList& Views() const { return views_; }
    std::int32_t Kind() const { return kind_; }
    void SetKind(std::int32_t kind) { kind_ = kind; }
    bool PrintRecordExtension() const { return printRecordExtension_; }
    void SetPrintRecordExtension(bool on) { printRecordExtension_ = on; }
    bool ReopenNotice() const { return reopenNotice_; }
    void SetReopenNotice(bool on) { reopenNotice_ = on; }
    bool CommitBeforeCopy() const { return commitBeforeCopy_; }
    void SetCommitBeforeCopy(bool on) { commitBeforeCopy_ = on; }

    // The program-wide counter of untitled documents (1 at first).
    static std::int32_t UntitledCounter();
    static void SetUntitledCounter(std::int32_t value);

protected:
    // The name alone, without retitling the windows.
    void SetNameOnly(const RString& name) { name_ = name; }

private:
    RString255 name_;
    RPtrList windows_;
    RPtrList views_;
    std::int32_t changeCount_ = 0;
    bool printRecordExtension_ = true;
    bool reopenNotice_ = false;
    bool commitBeforeCopy_ = true;
    std::int32_t selectionRequest_ = 0;
    std::int32_t kind_ = 0;
};

// Performs the document's Save(number).
class RSaveCommand final : public RCommand {
public:
    RSaveCommand(std::int32_t number, RDocument* document);
    void Perform() override;

private:
    RDocument* document_ = nullptr;
};

// Alert 132 with the document's name; answer 1 reverts and redraws.
class RRevertCommand final : public RCommand {
public:
    RRevertCommand(std::int32_t number, RDocument* document);
    void Perform() override;

private:
    RDocument* document_ = nullptr;
};

// Closes and frees a document after the command that failed on it has
// finished: run by the application, never by the document, so no handler is
// deleted inside its own command. Nothing when the document is gone already.
class RCloseDocumentCommand final : public RCommand {
public:
    explicit RCloseDocumentCommand(RDocument* document);
    void Perform() override;

private:
    RDocument* document_ = nullptr;
};
