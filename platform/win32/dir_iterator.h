// The Win32 folder walk (`RWinDirIterator`): one level of a folder through
// FindFirstFileA/FindNextFileA, every sub-folder and the files whose
// extension the filter's file type lists.
#pragma once

#include "framework/platform/file.h"
#include "platform/winapi/winapi.h"

class RWinDirIterator : public RDirIterator {
public:
    RWinDirIterator(const RString& folderPath, RFourCharCode filterType);
    // Closes the find handle.
    ~RWinDirIterator() override;

    // Each entry sets the file (its full path and folder flag).
    // Names beginning with '.' are passed over; with a filter, so are files
    // whose text after the first '.' (up to four characters, upper case) no
    // extension of the filter's type is. An entry whose full path would pass
    // 255 bytes is passed over rather than cut, and so is a name with ':' in
    // a Windows-form folder, where it would read as a separator.
    void First(RFile& file) override;
    void Next(RFile& file) override;

private:
    // From the current find record on, the first entry that is not passed
    // over, reported into the file; done when the listing ends.
    void ReportFrom(RFile& file, bool haveEntry);
    bool Wanted(const WIN32_FIND_DATAA& entry) const;
    void CloseFind();

    HANDLE find_ = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA entry_;
};

// The Win32 factory (the seam): the folder's full path, with its separator.
RDirIterator* NewWin32DirIterator(const RFile& folder, RFourCharCode filterType);
