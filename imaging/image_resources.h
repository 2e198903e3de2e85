// The image resources the host writes for a module and reads back from one:
// resolution (1005) and the names of the alpha channels (1006).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/rstring.h"
#include "imaging/format_records.h"

// Channel names by channel number (from 1). Setting a number beyond the list
// extends it with empty names.
class RChannelNames {
public:
    // Channel numbers below 1 are ignored.
    void Set(std::int16_t channel, const char* bytes, std::int32_t length);
    // Nil when the channel has no entry.
    const RString* Get(std::int16_t channel) const;
    std::int16_t Count() const { return static_cast<std::int16_t>(names_.size()); }

private:
    std::vector<RString255> names_;
};

// The string list whose items 1-3 name the three colour channels.
constexpr std::int16_t kColorChannelNamesList = 6103;

// The block of the write phases: resource 1005 (horizontal and vertical
// resolution, 16.16, each followed by the units 1 and 1), 28 bytes alone; and
// when the image has 4 or more channels, resource 1006 with the names of
// channels 4 to `planes` (an empty text for a channel without a name) and a
// zero byte, padded to an even length that the size field holds.
std::vector<std::uint8_t> WriteImageResources(std::int32_t hRes, std::int32_t vRes, std::int16_t channels,
                                              std::int16_t planes, const RChannelNames* names);

// Walks a block a module handed over: 1005 gives `imageHRes` and `imageVRes`
// of the record (the values at data offsets 0 and 8; a 1005 shorter than 12
// bytes is skipped); 1006 names channels 1-3 from string list 6103 and then
// channels 4, 5 ... from its data, where a name whose first byte is below 32 is
// length-prefixed and any other is NUL-terminated. A zero byte, the end of the
// data or a name that runs past it ends the list. Other resources are skipped;
// a block that is not 8BIM or does not fit ends the walk and keeps what was read.
void ReadImageResources(const void* bytes, std::size_t size, FormatRecord& record, RChannelNames& names);
// The same over the record's own block: `imageRsrcData` when it is a
// HostHandle (nothing else is read), `imageRsrcSize` bytes of it at most
// the handle's size.
void ReadRecordImageResources(FormatRecord& record, RChannelNames& names);
