// The icon reader of the resource data file: seam::ReadIconImage over the
// 'icl8' icons and colour table 8 of the current resource file.
#pragma once

#include <cstdint>
#include <functional>

class RPixelImage;

inline constexpr std::int16_t kIconColorTableId = 8;

// Makes ReadResourceIconImage the icon reader (seam::ReadIconImage). The
// drawing core's start-up calls it once the resource data file is current.
void InstallResourceIconReader();

// Reads 'icl8' resourceId (1,024 bytes, 32 rows of 32 indexes) and 'clut' 8
// through FetchResource on gCurrentResourceFile into an 8-bit image whose
// IndexColor answers the table's entries, and runs body on it. False,
// without running body, when either resource is missing or too short. Table
// entries are placed by their value field; an index that no entry gives is
// black.
bool ReadResourceIconImage(std::int16_t resourceId, const std::function<void(RPixelImage&)>& body);
