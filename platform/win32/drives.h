// Drives and scratch folders for the image module.
#pragma once

#include <cstdint>

#include "core/rstring.h"

// For drive 1 (A) to 26 (Z): the letter and a colon; for a fixed disk its
// volume label follows without its last '.', the whole in lower case, and the
// answer is 2. 0 for a drive that is not a fixed disk; 1 outside 1-26, `label`
// untouched.
std::int16_t GetFixedDriveLabel(std::int16_t drive, RString& label);
// The path's first two characters and "\"; a Linux path's root is "/".
void DriveRootOf(const RString& path, RString& root);
// The path's drive letter names a CD-ROM drive.
bool IsOnCDROM(const RString& path);
// The scratch folder for files next to the path, ending with its separator.
// For a Windows-form path on a drive of its own: "ZOLVTMP" at the drive's
// root, made when missing, or the root itself when it cannot be made. For a
// Linux path, or a drive on "/" (where no user may write): "ZOLVTMP" in the
// temporary folder, private to the user (made with owner-only access, and
// used only while it is the user's own folder, not a link, that no one else
// may enter); else the temporary folder itself.
void GetScratchFolder(const RString& path, RString& folder);
