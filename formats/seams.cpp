#include "formats/seams.h"

namespace seam {

void DefaultApplicationName(RString& name) { name.AssignCString("Kestrin"); }
constinit ApplicationNameFn ApplicationName = DefaultApplicationName;

}  // namespace seam

TFileProgress* gFileProgressTask = nullptr;

TFileProgressRecorder::TFileProgressRecorder(std::int32_t total, const RString& title, bool cancellable)
    : total_(total), cancellable_(cancellable) {
    title_.Append(title);  // a longer title is cut, as the progress shows it
}

void TFileProgressRecorder::SetProgress(std::int32_t current, std::int32_t total) {
    current_ = current;
    total_ = total;
}

void TFileProgressRecorder::Advance(std::int32_t amount) {
    current_ += amount;
    advances_.push_back(amount);
}

void TFileProgressRecorder::SetMessage(const RString& text) {
    message_.AssignCString("");
    message_.Append(text);
}

void TFileProgressRecorder::End() { ended_ = true; }

namespace seam {

TFileProgress* DefaultNewFileProgress(std::int32_t total, const RString& title, bool cancellable) {
    return new TFileProgressRecorder(total, title, cancellable);
}
constinit NewFileProgressFn NewFileProgress = DefaultNewFileProgress;

}  // namespace seam

// ---- The program folder, folder listing, import messages ----

#include "platform/winapi/winapi.h"

namespace seam {

void DefaultProgramFolder(RString& path) {
    char buffer[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    path.AssignCString(length > 0 && length < sizeof buffer ? buffer : ".");
}
constinit ProgramFolderFn ProgramFolder = DefaultProgramFolder;

std::unique_ptr<TFolderLister> DefaultNewFolderLister(const RString&, std::uint32_t) { return nullptr; }
constinit NewFolderListerFn NewFolderLister = DefaultNewFolderLister;

namespace {

std::vector<std::int16_t>& ImportMessageList() {
    static std::vector<std::int16_t> list;
    return list;
}
int gImportReports = 0;

}  // namespace

void DefaultClearImportMessages() { ImportMessageList().clear(); }

void DefaultAddImportMessage(std::int16_t number) {
    std::vector<std::int16_t>& list = ImportMessageList();
    for (std::int16_t held : list) {
        if (held == number) return;
    }
    list.push_back(number);
}

void DefaultShowImportReport() {
    if (!ImportMessageList().empty()) ++gImportReports;
}

const std::vector<std::int16_t>& RecordedImportMessages() { return ImportMessageList(); }
int RecordedImportReports() { return gImportReports; }

constinit ClearImportMessagesFn ClearImportMessages = DefaultClearImportMessages;
constinit AddImportMessageFn AddImportMessage = DefaultAddImportMessage;
constinit ShowImportReportFn ShowImportReport = DefaultShowImportReport;

}  // namespace seam
