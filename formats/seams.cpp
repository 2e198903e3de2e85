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
