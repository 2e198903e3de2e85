/*
 * Builds image resource blocks as big-endian bytes in a growing vector, and reads such blocks back
 * into a FormatRecord and an RChannelNames. The record-level reader checks the handle and bounds
 * the size, the block reader picks out resources by id, and the alpha name parser stores names
 * through Set. Reading clears nothing first, so resolutions and higher-numbered names that a block
 * does not supply keep their earlier values.
 */
#include "imaging/image_resources.h"

#include <algorithm>
#include <cstring>

#include "core/resource_file.h"
#include "imaging/host_suites.h"

namespace {

constexpr std::int16_t kLastChannel = 0x7FFF;
constexpr std::uint32_t kResolutionDataSize = 16;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // The high half goes first, so 28 becomes 00 00 00 1C; Put16 drops all but the low 16 bits, so
    // the second call can take the whole value.
    Put16(out, value >> 16);
    Put16(out, value);
}

// Signature, id and the empty name (two zero bytes).
void PutBlockStart(std::vector<std::uint8_t>& out, std::uint16_t id) {
    Put32(out, kImageResourceSignature);
    Put16(out, id);
    Put16(out, 0);
}

// The names of a 1006: channels 1-3 from the string list, then the data's
// names from channel 4 on.
void ReadAlphaNames(const std::uint8_t* data, std::uint32_t size, RChannelNames& names) {
    for (std::int16_t channel = 1; channel <= 3; ++channel) {
        RString255 name;
        FetchListString(name, kColorChannelNamesList, channel);
        names.Set(channel, name.CStr(), name.Length());
    }
    std::uint32_t at = 0;
    // Stopping short of 0x7FFF keeps the increment within 16 bits, and at is tested before
    // data[at] is read.
    for (std::int16_t channel = 4; channel < kLastChannel && at < size && data[at] != 0; ++channel) {
        const std::uint8_t* text = nullptr;
        std::uint32_t length = 0;
        if (data[at] < 32) {
            length = data[at];
            // The subtraction cannot wrap, as at is below size here. With size 6, at 0 and a
            // length byte of 5, 5 bytes remain, so the name fits and at becomes 6, which ends the
            // loop.
            if (size - at - 1 < length) return;
            text = data + at + 1;
            at += 1 + length;
        } else {
            const void* end = std::memchr(data + at, 0, size - at);
            if (!end) return;
            text = data + at;
            length = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(end) - text);
            at += length + 1;
        }
        // at has already moved past the full text, so cutting a name to 255 bytes does not disturb
        // the next one.
        names.Set(channel, reinterpret_cast<const char*>(text), static_cast<std::int32_t>(std::min(length, 255u)));
    }
}

}  // namespace

void RChannelNames::Set(std::int16_t channel, const char* bytes, std::int32_t length) {
    if (channel < 1) return;
    if (names_.size() < static_cast<std::size_t>(channel)) names_.resize(static_cast<std::size_t>(channel));
    names_[static_cast<std::size_t>(channel) - 1].AssignBytes(bytes, std::min(length, std::int32_t{255}));
}

// The pointer is into the vector, so a later Set that extends the list can invalidate it.
const RString* RChannelNames::Get(std::int16_t channel) const {
    if (channel < 1 || static_cast<std::size_t>(channel) > names_.size()) return nullptr;
    return &names_[static_cast<std::size_t>(channel) - 1];
}

std::vector<std::uint8_t> WriteImageResources(std::int32_t hRes, std::int32_t vRes, std::int16_t channels,
                                              std::int16_t planes, const RChannelNames* names) {
    std::vector<std::uint8_t> out;
    PutBlockStart(out, kResolutionResource);
    Put32(out, kResolutionDataSize);
    for (std::int32_t resolution : {hRes, vRes}) {
        Put32(out, static_cast<std::uint32_t>(resolution));
        Put16(out, 1);  // pixels per inch
        Put16(out, 1);  // width in inches
    }
    if (channels < 4) return out;
    std::vector<std::uint8_t> data;
    for (std::int16_t channel = 4; channel <= planes; ++channel) {
        const RString* name = names ? names->Get(channel) : nullptr;
        const std::int32_t length = name ? name->Length() : 0;
        data.push_back(static_cast<std::uint8_t>(length));
        if (length > 0) data.insert(data.end(), name->CStr(), name->CStr() + length);
    }
    data.push_back(0);
    // The end byte counts towards the parity: a single name of 5 bytes gives 1 + 5 + 1 = 7, padded
    // to 8.
    if (data.size() & 1u) data.push_back(0);
    PutBlockStart(out, kAlphaNamesResource);
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void ReadImageResources(const void* bytes, std::size_t size, FormatRecord& record, RChannelNames& names) {
    ImageResourceReader reader(bytes, size);
    ImageResource resource;
    while (reader.Next(resource)) {
        if (resource.id == kResolutionResource && resource.size >= 12) {
            record.imageHRes = static_cast<std::int32_t>(ImageResourceReader::Get32(resource.data));
            record.imageVRes = static_cast<std::int32_t>(ImageResourceReader::Get32(resource.data + 8));
        } else if (resource.id == kAlphaNamesResource) {
            ReadAlphaNames(resource.data, resource.size, names);
        }
    }
}

void ReadRecordImageResources(FormatRecord& record, RChannelNames& names) {
    const std::uint8_t* bytes = HostHandleData(record.imageRsrcData);
    // A negative size must stop here, because the cast to size_t below would turn it into a huge
    // length.
    if (!bytes || record.imageRsrcSize <= 0) return;
    const std::int32_t size = std::min(record.imageRsrcSize, HostHandleSize(record.imageRsrcData));
    ReadImageResources(bytes, static_cast<std::size_t>(size), record, names);
}
