// RPrintableDocument: the document with a file and a page setup. It owns its
// file handler (file_handler.h), saves, reverts and reads itself through it,
// and writes and reads the page-setup block (page_setup.h) at the head of its
// stream. Document classes decide what their file holds through the hooks:
// stream or direct file access, native or foreign file types, the save
// dialog's options.
//
// The file reference, the name and the change count move together: a native
// read gives the file's name and count 0; an import an untitled name, no file
// and count 1; a save that is not a copy the saved file, its name and count
// 0; a copy or an export changes none of them.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/documents/document.h"
#include "framework/documents/page_setup.h"

class RFileHandler;
class RFileTypeList;
class RStream;

inline constexpr std::int16_t kFileStateAlert = 133;
inline constexpr std::int16_t kConfirmSaveItem = 12;
inline constexpr std::int16_t kConfirmRevertItem = 13;
inline constexpr std::int32_t kCommandNew = 10;

class RPrintableDocument : public RDocument {
public:
    // Takes the file over (nil: an untitled reference from the application);
    // on a failure the document is not made and a given file stays the caller's.
    RPrintableDocument(RFile* file, RFourCharCode fileType);
    ~RPrintableDocument() override;

    void ProcessSetupMenus() override;
    bool IsFile(RFile& file) override;
    // An import (IsImportType, flag not 1) leaves an untitled, changed
    // document without the file; a native read takes the file's name and
    // change count 0.
    void ReadFromFile(RFourCharCode type, std::int32_t flag) override;
    void Save(std::int32_t command) override;
    // On a failure the document is closed by a command posted to the
    // application, after the revert command has finished; -43 becomes -30006.
    void Revert() override;
    // Also the file reference's name (its folder stays).
    void SetName(const RString& name) override;

    virtual RFile* MakeUntitledFileSpec(std::int32_t kind);
    virtual RFileHandler* MakeFileHandler(RFile* file);
    virtual bool IsExportType(std::int32_t, RFourCharCode) { return false; }
    virtual bool IsImportType(RFourCharCode) { return false; }
    virtual void PrepareSave(RFile&, std::int32_t, bool&, RFourCharCode) {}
    virtual void ReadPrintRecord(RStream&, std::int32_t) {}
    virtual void WritePrintRecord(RStream&, bool) {}
    // WriteFile when the document handles the file directly, else the page
    // setup (the whole stream) into the file's open stream (nil raises -5).
    virtual void WriteDocument(RFile& file, RFourCharCode type, bool isCopy);
    virtual void DocumentWritten(RFile&, RFourCharCode, bool) {}
    // The save dialog's item hook: whether the chosen file needs confirming.
    virtual bool SaveDialogItem(std::intptr_t, std::intptr_t) { return false; }
    // Change count 0, and the name when it differs.
    virtual void DocumentSaved(const RString& fileName);
    virtual void GetFileTypes(std::int32_t, RFileTypeList*) {}
    virtual void GetFileTypesAndDefault(std::int32_t purpose, RFileTypeList* list, RFourCharCode& type);
    // The save dialog's options hook: how its Options button shows (3 hidden).
    virtual std::int16_t SaveDialogOptions(std::int16_t, std::intptr_t, std::intptr_t, std::intptr_t) { return 3; }
    // Alert 133 for -30007 (answer 2 cancels); other codes raised when `raise`.
    virtual void ConfirmFileState(std::int16_t list, std::int16_t item, bool raise);
    virtual void CloseFile();
    virtual RFileHandler* GetFileHandler() { return handler_.get(); }
    virtual void GetDefaultName(RString& name) { name = RString15(); }
    virtual bool HandlesFileDirectly(bool, RFourCharCode) { return false; }
    virtual void EstimateSaveSize(RFourCharCode, std::int32_t&) {}
    // The page-setup block, then the print record when the extension flag is set.
    virtual void WritePageSetup(RStream& stream, RFourCharCode type, bool isCopy);
    virtual void WriteFile(RFile&, RFourCharCode) {}
    virtual void ReadPageSetup(RStream& stream, RFourCharCode type, std::int32_t flag);
    virtual void ReadFile(RFile&, RFourCharCode) {}
    virtual void SetDefaultFileType(std::int32_t, RFourCharCode type) { DefaultSaveType() = type; }
    virtual bool ShouldRememberFile(std::int32_t, RFourCharCode) { return false; }

    // Makes the handler again through MakeFileHandler, handing it the file
    // reference and has-file: for a subclass's constructor, in which
    // MakeFileHandler was still this class's own. On a failure the old
    // handler stays.
    void RemakeFileHandler();

    RFourCharCode FileType() const { return fileType_; }
    bool PageSetupRead() const { return pageSetupRead_; }

    // The page setup the printing views read.
    RPageSetup pageSetup;

    // The program-wide default save type: `????` until the first printable
    // document is made, then the application's document type.
    static RFourCharCode& DefaultSaveType();

private:
    std::unique_ptr<RFileHandler> handler_;
    RFourCharCode fileType_;
    bool pageSetupRead_ = false;
};
