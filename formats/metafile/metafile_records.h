// What the metafile writer and reader share of the format: the size of the
// standard header and the function numbers of the records both handle.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

constexpr std::int32_t kMetafileHeaderBytes = 18;

constexpr WORD kSetWindowOrg = 0x020B;
constexpr WORD kSetWindowExt = 0x020C;
