// Dialogs and alerts from the classic dialog resources: a DLOG (dialog) or an
// ALRT (alert) names a DITL (item list), and an optional ictb of the same id
// gives text colours per item. RMacDialog reads them into a record of items,
// puts the parameter texts in for the markers ^0 to ^3, and hands the record
// to a platform dialog (seam::NewPlatformDialog), which shows it.
//
// Formats (big-endian):
//   DLOG: bounds (top, left, bottom, right), i16 window kind, two u32, i16
//         item list id, title (length byte and text; more than 63 bytes are cut).
//   ALRT: bounds, i16 item list id.
//   DITL: u16 item count - 1, then per item: u32 placeholder, rect, u8 type
//         (bit 7 disabled), then text items (4, 5, 6, 8, 16) a length byte, the
//         text and a pad byte after an odd length; 7, 32, 64 a length byte and
//         the i16 resource id; help items (1) a length byte, a byte, a u16, the
//         i16 resource id and a u16; any other type a length byte, and the
//         item becomes a user item (0).
//   ictb: per item a u16 flag word and a u16 offset from the resource's start
//         (zeros: none); only static and editable texts read theirs. The style
//         record at the offset: font +0, style +2, size +4, text colour +6,
//         back colour +12, text mode +18. Flags 0x0008 take the text colour,
//         0x2000 the back colour, 0x4000 the mode (1 is transparent).
//
// Every reader stays inside its resource: damaged data fails with -1, a
// missing DLOG or DITL with -5. A missing ALRT or ictb is no failure.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ptr_list.h"
#include "core/rect.h"
#include "core/rstring.h"

class RDialogTemplate;
class RPort;

inline constexpr std::uint32_t kDialogType = 0x444C4F47;        // 'DLOG'
inline constexpr std::uint32_t kAlertType = 0x414C5254;         // 'ALRT'
inline constexpr std::uint32_t kItemListType = 0x4449544C;      // 'DITL'
inline constexpr std::uint32_t kItemColorTableType = 0x69637462;  // 'ictb'

struct RMacDialogItem {
    static constexpr std::int16_t kUserItem = 0;
    static constexpr std::int16_t kHelpItem = 1;
    static constexpr std::int16_t kButton = 4;
    static constexpr std::int16_t kCheckBox = 5;
    static constexpr std::int16_t kRadioButton = 6;
    static constexpr std::int16_t kControl = 7;
    static constexpr std::int16_t kStaticText = 8;
    static constexpr std::int16_t kEditText = 16;
    static constexpr std::int16_t kIcon = 32;
    static constexpr std::int16_t kPicture = 64;

    // 1-based position in the item list.
    std::int16_t number = 0;
    RRect16 displayRect;
    bool enabled = true;
    std::int16_t type = kUserItem;
    // After parameter substitution.
    RString255 text;
    std::int16_t resourceId = 0;
    RColorRGB16 textColor;
    RColorRGB16 backColor{0xFFFF, 0xFFFF, 0xFFFF};
    bool transparent = false;
};

class RMacDialog {
public:
    RMacDialog();
    // Deletes the platform dialog and the items.
    ~RMacDialog();
    RMacDialog(const RMacDialog&) = delete;
    RMacDialog& operator=(const RMacDialog&) = delete;

    // Reads DLOG `id` and its items; -5 when the platform makes no dialog or
    // the DLOG or its DITL is missing.
    void LoadDialog(std::int16_t id);
    // Reads ALRT `id` and its items. Without a platform dialog or the ALRT
    // the record stays empty (Run answers 0).
    void LoadAlert(std::int16_t id);
    // The items of DITL `listId` (-5 when missing), their texts adapted and
    // with the parameters put in. The list read before is replaced.
    void ReadItems(std::int16_t listId);
    // The colours of the items from ictb `listId`, when there is one.
    void ReadItemColors(std::int16_t listId);
    // The texts for ^0, ^1 and ^2; ^3 takes FailureParameterText. Set them
    // before loading.
    void SetParamTexts(const RString& text0, const RString& text1, const RString& text2);

    // 0 when no resource was read; else the platform dialog's Run: modal, the
    // item that ended it; modeless, at once.
    std::int16_t Run();
    // Run without waiting; the dialog stays up until Close.
    std::int16_t ShowModeless();
    void Close();
    void SetItemText(std::int16_t item, const RString& text);
    // Called by the platform dialog to draw an icon or picture item into its
    // port, at the item's top-left corner: a picture item its PICT, an icon
    // item its cicn, else its ICON; nothing when the resource is missing or
    // the item is of another type. The image is the platform's (-5 without).
    void DrawPictureItem(std::int16_t item, RPort& port);
    std::int16_t ItemCount() const { return static_cast<std::int16_t>(items_.Count()); }
    // 1-based; nil outside the list.
    RMacDialogItem* Item(std::int16_t number) const { return static_cast<RMacDialogItem*>(items_.At(number)); }

    const RRect16& Bounds() const { return bounds_; }
    std::int16_t ItemListId() const { return itemListId_; }
    const RString& Title() const { return title_; }
    bool IsModal() const { return modal_; }
    RDialogTemplate* PlatformDialog() const { return platformDialog_.get(); }

private:
    // Replaces the platform dialog by a new one for this record (nil when the platform makes none).
    void ReplacePlatformDialog();
    void DeleteItems();

    RRect16 bounds_;
    std::int16_t itemListId_ = -1;
    RString63 title_;
    RPtrList items_;
    std::unique_ptr<RDialogTemplate> platformDialog_;
    bool modal_ = true;
    RString255 params_[3];
};

// Puts the four texts in for the markers ^0 to ^3, in that order: each
// occurrence is replaced and the search for the same marker goes on behind
// the inserted text, so a text holding its own marker is inserted unchanged;
// a marker of a later digit inside an earlier text is replaced by its own.
// The result is cut at the string's capacity.
void SubstituteParameters(RString& text, const RString* const params[4]);
