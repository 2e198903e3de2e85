/*
 * Decodes stored menus and menu lists into plain structs and gives the platform's menu bars their
 * common base. FetchMenuStream opens a resource, and ReadMenuBarIds or ReadMenuResource then
 * consumes it in stored order, raising an error at the first length, count or id that does not
 * fit. The base bar does no menu work of its own: apart from ParseItemText its operations raise,
 * and its destructor takes the bar out of the shared registry.
 */
#include "framework/documents/menu_bar.h"

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/documents/menus.h"

namespace {

// A length byte and that many bytes, adapted. Texts longer than 255 bytes
// cannot be stored, so nothing is cut here; the item list cuts to its own.
void ReadMenuText(RResourceDataStream& stream, RString255& text) {
    std::uint8_t length = 0;
    stream.ReadByte(length);
    // The length byte is at most 255, so this buffer holds every stored text without a further
    // check.
    char bytes[256];
    if (length > stream.Remaining()) RaiseError(kErrGeneral, 0);
    stream.Read(bytes, length);
    // A leading NUL would end the text at once: it shows as a blank.
    if (length > 0 && bytes[0] == '\0') bytes[0] = ' ';
    text.AssignBytes(bytes, length);
    AdaptResourceString(text);
}

// Ids must fit the 7 bits that ItemCommand keeps: 130 would be masked to 2 and address another
// menu's items.
void CheckMenuId(std::int32_t id) {
    if (id < 1 || id > kLastMenuId) RaiseError(kErrGeneral, 0);
}

}  // namespace

void ReadMenuResource(RResourceDataStream& stream, RMenuResource& menu) {
    std::uint16_t id = 0;
    std::uint16_t word = 0;
    std::uint32_t value = 0;
    stream.ReadBigEndianShort(id);
    CheckMenuId(static_cast<std::int16_t>(id));
    menu.menuId = static_cast<std::int16_t>(id);
    // Width and height, definition id, filler and the enable flags.
    stream.ReadBigEndianLong(value).ReadBigEndianShort(word).ReadBigEndianShort(word).ReadBigEndianLong(value);
    ReadMenuText(stream, menu.title);
    // Items are added as they are decoded, so an error further on leaves the menu partly filled;
    // callers should use it only after a normal return.
    menu.items.clear();
    for (;;) {
        RMenuResourceItem item;
        ReadMenuText(stream, item.text);
        // The closing item is a lone zero length byte. Leave before the attribute reads, since no
        // icon, key, mark, style or command follows it.
        if (item.text.IsEmpty()) break;
        stream.ReadByte(item.icon).ReadByte(item.key).ReadByte(item.mark).ReadByte(item.style);
        // Commands start at even positions. An item at 20 with a 4-byte text takes 1 + 4 + 4 bytes
        // and ends at 29, so one pad byte moves the command to 30.
        if (stream.Tell() % 2 != 0) {
            std::uint8_t pad = 0;
            stream.ReadByte(pad);
        }
        stream.ReadBigEndianLong(value);
        item.command = static_cast<std::int32_t>(value);
        if (item.OpensSubmenu()) CheckMenuId(item.mark);
        menu.items.push_back(item);
    }
}

std::unique_ptr<RResourceStream> FetchMenuStream(std::uint32_t type, std::int16_t id) {
    std::unique_ptr<RResourceHandle> handle = FetchResource(type, id);
    RaiseIfNull(handle.get());
    std::unique_ptr<RResourceStream> stream = NewResourceStream(std::move(handle));
    if (!stream) RaiseError(kErrNoMemory, 0);
    return stream;
}

// These are resource ids, so the 1-127 limit is not applied to them; it holds for the menu id
// stored inside each CMNU. The size check multiplies as int: 65535 ids ask for 131070 bytes and do
// not wrap.
std::vector<std::int16_t> ReadMenuBarIds(RResourceDataStream& stream) {
    std::uint16_t count = 0;
    stream.ReadBigEndianShort(count);
    // The count is trusted only when the data holds that many ids.
    if (count * 2 > stream.Remaining()) RaiseError(kErrGeneral, 0);
    std::vector<std::int16_t> ids;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t id = 0;
        stream.ReadBigEndianShort(id);
        ids.push_back(static_cast<std::int16_t>(id));
    }
    return ids;
}

// ---- RMenuBar ------------------------------------------------------------------------

RMenuBar::~RMenuBar() { ForgetMenuBar(this); }

// The operations are not pure virtual, so a platform bar that leaves one out still compiles and
// fails only when it is called.
void RMenuBar::Reset(RNativeWindow*, bool) { RaiseAbstractCall(); }
void RMenuBar::Install() { RaiseAbstractCall(); }
void RMenuBar::DisableAllItems() { RaiseAbstractCall(); }
void RMenuBar::EnableSubmenuItems() { RaiseAbstractCall(); }
void RMenuBar::AddMenu(RResourceDataStream&, std::int16_t, bool) { RaiseAbstractCall(); }
void RMenuBar::DrawInWindow(const RTextStyle&, const RRect16&) { RaiseAbstractCall(); }
void RMenuBar::TrackInWindow(const RTextStyle&) { RaiseAbstractCall(); }

// "Save/S" becomes "Save" with key 'S'; "A\/B" becomes "A/B" with no key. With several "/" pairs
// the last one gives the key.
bool RMenuBar::ParseItemText(RString& text, char& key, bool parse) {
    key = 0;
    if (!parse) return false;
    const std::int32_t length = text.Length();
    const char* in = text.CStr();
    char out[1024];
    std::int32_t n = 0;
    bool found = false;
    // Each pass writes at most one byte, so testing n here is enough to protect the buffer; a
    // parsed text is cut at 1024 bytes.
    for (std::int32_t i = 0; i < length && in[i] != '\0' && n < static_cast<std::int32_t>(sizeof out); ++i) {
        const char c = in[i];
        if (c == '/' || c == '\\') {
            // As the last character it ends the text.
            if (i + 1 >= length || in[i + 1] == '\0') break;
            if (c == '/') {
                key = in[++i];
                found = true;
                continue;
            }
            out[n++] = in[++i];
            continue;
        }
        out[n++] = c;
    }
    // Assigned only after the loop, because `in` reads from the text itself.
    text.AssignBytes(out, n);
    return found;
}

void RMenuBar::EnableCommand(std::int32_t, bool) { RaiseAbstractCall(); }
void RMenuBar::EnableAndCheckCommand(std::int32_t, bool, bool) { RaiseAbstractCall(); }
void RMenuBar::SetCommandText(std::int32_t, const RString&) { RaiseAbstractCall(); }
bool RMenuBar::GetCommandText(std::int32_t, RString&) { RaiseAbstractCall(); }
bool RMenuBar::IsCommandEnabled(std::int32_t, bool&) { RaiseAbstractCall(); }
bool RMenuBar::FindCommand(std::int32_t, std::int16_t&, std::int16_t&) { RaiseAbstractCall(); }
bool RMenuBar::GetItemCommand(std::int16_t, std::int16_t, std::int32_t&) { RaiseAbstractCall(); }
void RMenuBar::SetMenuAttached(std::int16_t, bool) { RaiseAbstractCall(); }
bool RMenuBar::IsMenuAttached(std::int16_t) { RaiseAbstractCall(); }
void RMenuBar::InsertItem(std::int16_t, const RString&, std::int16_t, std::int32_t, bool) { RaiseAbstractCall(); }
void RMenuBar::InsertSeparator(std::int16_t, std::int16_t) { RaiseAbstractCall(); }
std::int16_t RMenuBar::InsertSubmenu(std::int16_t, std::int16_t, const RString&, std::int16_t) {
    RaiseAbstractCall();
}
void RMenuBar::DeleteItem(std::int16_t, std::int16_t) { RaiseAbstractCall(); }
std::int16_t RMenuBar::CountItems(std::int16_t) { RaiseAbstractCall(); }
bool RMenuBar::QueryNone() { RaiseAbstractCall(); }
