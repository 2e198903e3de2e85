/*
 * Keeps one in-memory clipboard that several clipboard objects share. The store's constructor
 * installs a factory in the seam; each object the factory makes works on the store current at that
 * moment and holds no data itself. A kind put without data stays announced until Read asks the
 * program to render it, and both BeginGet and a paste by another program go through Read.
 */
#include "framework/tests/support/test_clipboard.h"

#include "core/failure_frames.h"
#include "core/rstring.h"
#include "framework/documents/clipboard.h"
#include "framework/platform/devices.h"

namespace {

RTestClipboardStore* gCurrentStore = nullptr;

std::string KindText(std::uint32_t kind) {
    return {char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind)};
}

// A window onto the store; the store outlives it.
class RTestClipboard final : public RClipboard {
public:
    explicit RTestClipboard(RTestClipboardStore& store) : store_(store) { ++store_.made; }
    ~RTestClipboard() override { ++store_.deleted; }

    void Clear() override {
        store_.log.push_back("clear");
        store_.formats.clear();
    }
    bool IsAvailable() override { return true; }
    bool HasData(RFourCharCode kind) override { return store_.formats.count(kind.code) != 0; }
    void PictureType(RFourCharCode& kind) override { kind = RFourCharCode(FourCharCode("WMF ")); }
    void Put(RFourCharCode kind, const void* data, std::int32_t size) override {
        RTestClipboardStore::REntry entry;
        if (!data) {
            store_.log.push_back("announce " + KindText(kind.code));
            entry.announced = true;
        } else {
            store_.log.push_back("put " + KindText(kind.code) + " " + std::to_string(size));
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            // A negative size counts as no bytes instead of giving assign a range that ends before
            // it starts.
            entry.bytes.assign(bytes, bytes + (size > 0 ? size : 0));
        }
        store_.formats[kind.code] = std::move(entry);
    }
    void BeginGet(RFourCharCode kind, const void*& data, std::int32_t& size) override {
        store_.log.push_back("get " + KindText(kind.code));
        const RTestClipboardStore::REntry* entry = store_.Read(kind.code);
        // Counted even when the kind is not there, so a read that finds nothing needs its EndGet
        // as well.
        ++store_.openReads;
        // The caller gets a pointer into the store, not a copy; clearing or replacing the entry
        // ends its life.
        data = entry ? entry->bytes.data() : nullptr;
        size = entry ? static_cast<std::int32_t>(entry->bytes.size()) : 0;
    }
    void EndGet() override {
        store_.log.push_back("end get");
        if (store_.openReads > 0) --store_.openReads;
    }
    void RegisterFormat(const RString& name, RFourCharCode kind) override {
        store_.log.push_back("register " + std::string(name.CStr()) + " " + KindText(kind.code));
    }

private:
    RTestClipboardStore& store_;
};

RClipboard* NewTestClipboard() {
    if (!gCurrentStore || gCurrentStore->refuse) return nullptr;
    return new RTestClipboard(*gCurrentStore);
}

}  // namespace

RTestClipboardStore::RTestClipboardStore()
    : factory_(seam::NewPlatformClipboard, NewTestClipboard), previous_(gCurrentStore) {
    gCurrentStore = this;
}

// Stores nest: the earlier one becomes current again, so they have to be destroyed in reverse
// order.
RTestClipboardStore::~RTestClipboardStore() { gCurrentStore = previous_; }

RTestClipboardStore* RTestClipboardStore::Current() { return gCurrentStore; }

void RTestClipboardStore::CopyFromOtherProgram(std::uint32_t kind, const std::vector<std::uint8_t>& bytes) {
    formats.clear();
    formats[kind].bytes = bytes;
}

const RTestClipboardStore::REntry* RTestClipboardStore::Read(std::uint32_t kind) {
    auto found = formats.find(kind);
    if (found != formats.end() && found->second.announced) {
        log.push_back("render request");
        RenderClipboardOnRequest();
        // Rendering may have changed the map, so the kind is looked up afresh.
        found = formats.find(kind);
    }
    // Still announced means that rendering brought no data, which reads as a missing kind.
    return found == formats.end() || found->second.announced ? nullptr : &found->second;
}

bool RTestClipboardStore::PasteInOtherProgram(std::uint32_t kind, std::vector<std::uint8_t>& bytes) {
    const REntry* entry = Read(kind);
    if (entry) bytes = entry->bytes;
    return entry != nullptr;
}
