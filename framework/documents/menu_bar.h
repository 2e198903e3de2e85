// Menus by command number: the numbering of items that carry no command of
// their own, the CMNU resource as the readers decode it, and RMenuBar, the
// abstract menu bar that the platform layer supplies (seam::NewPlatformMenu).
//
// Item commands. An item whose resource gives command -1 is addressed by its
// place: 0x8000 | (menu id << 8) | item, the menu id in bits 8-14 and the
// 1-based item in bits 0-7. Bit 15 therefore marks an item command.
//
// CMNU (all numbers big-endian):
//   i16 menu id (1-127); u32 width and height, i16 definition id, i16
//   filler, u32 enable flags (all read and dropped); the title (a length byte
//   and that many bytes); then the items up to one whose text is empty:
//   text (length byte and bytes), u8 icon (0 none, else icon suite 256 + n),
//   u8 key (0x1B: the item opens the submenu whose id is the mark byte),
//   u8 mark, u8 style, one pad byte when the position from the start of the
//   resource is odd, i32 command (-1: the item command).
//   The text "-" is a separator; a leading NUL shows as a blank; every text
//   is adapted (AdaptResourceString).
// MBAR: u16 count, then that many i16 CMNU ids in the order of the menus.
//
// Readers stay inside the resource: a text or an item running past the data,
// a missing closing item, an MBAR count the data cannot hold or a menu id
// outside 1-127 fail with -1; a missing CMNU or MBAR with -5.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/object.h"
#include "core/rect.h"
#include "core/rstring.h"

class RNativeWindow;
class RResourceDataStream;
class RResourceStream;
class RTextStyle;

inline constexpr std::uint32_t kMenuType = 0x434D4E55;     // 'CMNU'
inline constexpr std::uint32_t kMenuBarType = 0x4D424152;  // 'MBAR'

// Dynamic and resource menu ids lie in 1..kLastMenuId (7 bits of an item command).
inline constexpr std::int16_t kLastMenuId = 127;
inline constexpr std::int32_t kItemCommandFlag = 0x8000;
// The key byte of an item that opens a submenu.
inline constexpr std::uint8_t kSubmenuKey = 0x1B;
// The variants an item's icon suite is loaded with: plain, disabled, highlighted.
inline constexpr std::uint16_t kMenuIconLooks = 0x45;
inline constexpr std::int32_t kMenuIconBase = 256;

constexpr std::int32_t ItemCommand(std::int16_t menuId, std::int16_t item) {
    return kItemCommandFlag | ((menuId & 0x7F) << 8) | (item & 0xFF);
}
constexpr bool IsItemCommand(std::int32_t command) { return (command & kItemCommandFlag) != 0; }
constexpr std::int16_t ItemCommandMenu(std::int32_t command) { return static_cast<std::int16_t>((command >> 8) & 0x7F); }
constexpr std::int16_t ItemCommandItem(std::int32_t command) { return static_cast<std::int16_t>(command & 0xFF); }

// One item of a CMNU as it is stored (the text adapted, up to 255 bytes).
struct RMenuResourceItem {
    RString255 text;
    std::uint8_t icon = 0;
    std::uint8_t key = 0;
    std::uint8_t mark = 0;
    std::uint8_t style = 0;
    std::int32_t command = -1;

    bool IsSeparator() const { return text.Length() == 1 && text.CStr()[0] == '-'; }
    bool OpensSubmenu() const { return key == kSubmenuKey; }
    // The command the item answers to at its 1-based place in a menu.
    std::int32_t CommandAt(std::int16_t menuId, std::int16_t item) const {
        return command == -1 ? ItemCommand(menuId, item) : command;
    }
};

struct RMenuResource {
    std::int16_t menuId = 0;
    RString255 title;
    std::vector<RMenuResourceItem> items;
};

// Decodes one CMNU from the stream's position (see the format above).
void ReadMenuResource(RResourceDataStream& stream, RMenuResource& menu);
// A stream over the CMNU (or MBAR) of that id from the current resource
// chain; -5 when it is missing.
std::unique_ptr<RResourceStream> FetchMenuStream(std::uint32_t type, std::int16_t id);
// The menu ids of an MBAR, in order (bounded by the data: -1 otherwise).
std::vector<std::int16_t> ReadMenuBarIds(RResourceDataStream& stream);

// The framework's abstract menu bar. Every operation but ParseItemText
// belongs to the platform: one it does not supply raises -3. Menus are named
// by id, items by 1-based position or by command; operations on a menu the
// bar does not have do nothing and find nothing. Positions given to the
// inserting operations count from 0; a negative one appends.
//
// The destructor takes the bar out of the registry (menus.h).
class RMenuBar : public RObject {
public:
    RMenuBar() = default;
    ~RMenuBar() override;

    // Throws the bar's menus away and starts an empty native menu.
    virtual void Reset(RNativeWindow* window, bool ownerDrawn);
    // Makes the bar the visible one; the application's bar adds CMNU 5000
    // (always enabled) at position 1 and attaches itself to the frame.
    virtual void Install();
    // Disables and unchecks every item of every menu.
    virtual void DisableAllItems();
    // Enables the always-enabled menus and every item that opens a submenu.
    virtual void EnableSubmenuItems();
    // Reads one CMNU into the bar at the position (-1: a submenu, not in the
    // bar); with `noShortcuts` the key equivalents are not kept.
    virtual void AddMenu(RResourceDataStream& stream, std::int16_t position, bool noShortcuts);
    virtual void DrawInWindow(const RTextStyle& style, const RRect16& rect);
    virtual void TrackInWindow(const RTextStyle& style);
    // Rebuilds the text up to its end or a NUL. With `parse`, "/" and the
    // character after it give the key equivalent (neither is kept; the answer
    // is true) and "\" keeps the next character as it is; a "/" or "\" as the
    // last character ends the text. Without it the text stays and the answer
    // is false. `key` is 0 when none is found.
    virtual bool ParseItemText(RString& text, char& key, bool parse);
    virtual void EnableCommand(std::int32_t command, bool enable);
    virtual void EnableAndCheckCommand(std::int32_t command, bool enable, bool checked);
    virtual void SetCommandText(std::int32_t command, const RString& text);
    // The item's text without shortcut and "&"; false when the bar has no such item.
    virtual bool GetCommandText(std::int32_t command, RString& text);
    virtual bool IsCommandEnabled(std::int32_t command, bool& found);
    virtual bool FindCommand(std::int32_t command, std::int16_t& menuId, std::int16_t& item);
    // False when the bar has no such menu.
    virtual bool GetItemCommand(std::int16_t menuId, std::int16_t item, std::int32_t& command);
    virtual void SetMenuAttached(std::int16_t menuId, bool attached);
    virtual bool IsMenuAttached(std::int16_t menuId);
    // Command -1 gives the item its item command (from its place).
    virtual void InsertItem(std::int16_t menuId, const RString& text, std::int16_t position, std::int32_t command,
                            bool parse);
    virtual void InsertSeparator(std::int16_t menuId, std::int16_t position);
    // Submenu -1 takes a free menu id. Answers the submenu id, -1 when the
    // parent is not in the bar (or no id is free).
    virtual std::int16_t InsertSubmenu(std::int16_t parentId, std::int16_t submenuId, const RString& text,
                                       std::int16_t position);
    virtual void DeleteItem(std::int16_t menuId, std::int16_t item);
    // 0 when the bar has no such menu.
    virtual std::int16_t CountItems(std::int16_t menuId);
    virtual bool QueryNone();
};
