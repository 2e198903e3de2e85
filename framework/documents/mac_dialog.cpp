/*
 * Turns dialog and alert resources into a list of RMacDialogItem records and lets a platform
 * dialog show them. LoadDialog and LoadAlert take the same path: make a platform dialog, read the
 * bounds and list id, then ReadItems, then ReadItemColors, which matches colours to the items by
 * position and so needs the items first. itemListId_ doubles as the mark that Run checks, with -1
 * for nothing to show. Parameter texts go in while the items are read, so later changes to them do
 * not reach a loaded dialog.
 */
#include "framework/documents/mac_dialog.h"

#include <memory>
#include <span>
#include <string>

#include "core/error_alert.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/platform/image.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/port.h"
#include "framework/seams.h"

namespace {

// Resources are fetched whole and read inside their bytes only.
std::unique_ptr<RResourceHandle> Fetch(std::uint32_t type, std::int16_t id) { return FetchResource(type, id); }

// A length byte and that many bytes, of which at most what `text` holds is kept.
void ReadCutString(RResourceDataStream& stream, RString& text) {
    std::uint8_t length = 0;
    stream.ReadByte(length);
    if (stream.Remaining() < length) RaiseError(kErrGeneral, 0);
    // A length byte is at most 255, so the buffer holds any string.
    char bytes[256];
    // All the bytes are read even when the text will be cut, which leaves the stream at the next
    // field. A title of 70 bytes moves it by 70 although 63 are kept.
    for (std::int32_t i = 0; i < length; ++i)
        stream.ReadChar(bytes[i]);
    text.AssignBytes(bytes, length < text.Capacity() ? length : text.Capacity());
}

RColorRGB16 ReadColor(RResourceDataStream& stream) {
    RColorRGB16 color;
    stream.ReadBigEndianShort(color.red).ReadBigEndianShort(color.green).ReadBigEndianShort(color.blue);
    return color;
}

// The smallest item: placeholder, rectangle, type and length byte.
constexpr std::int32_t kSmallestItem = 14;

}  // namespace

void SubstituteParameters(RString& text, const RString* const params[4]) {
    std::string work(text.CStr(), static_cast<std::size_t>(text.Length()));
    for (int digit = 0; digit < 4; ++digit) {
        const char marker[3] = {'^', static_cast<char>('0' + digit), 0};
        // A nil parameter counts as empty text, so its marker is removed.
        const std::string param = params[digit] ? std::string(params[digit]->CStr(), params[digit]->Length()) : "";
        // Digits are handled in turn over the whole text. With "^1" for ^0 and "x" for ^1, "^0^1"
        // becomes "^1^1" and then "xx".
        for (std::size_t at = work.find(marker); at != std::string::npos; at = work.find(marker, at)) {
            work.replace(at, 2, param);
            // Stepping over the inserted text keeps a parameter that holds its own marker from
            // being replaced without end. If the cut below leaves this position past the end, find
            // answers npos and the loop stops.
            at += param.size();
            // Nothing beyond the capacity survives, so nothing beyond it is searched.
            if (work.size() > static_cast<std::size_t>(text.Capacity())) work.resize(text.Capacity());
        }
    }
    text.AssignBytes(work.data(), static_cast<std::int32_t>(work.size()));
}

RMacDialog::RMacDialog() = default;

RMacDialog::~RMacDialog() { DeleteItems(); }

void RMacDialog::DeleteItems() {
    // The list holds untyped pointers, so each must be cast back to its type for delete to run the
    // right destructor.
    items_.FreeAll([](void* item) { delete static_cast<RMacDialogItem*>(item); });
}

void RMacDialog::ReplacePlatformDialog() {
    // The old dialog is destroyed before the new one is made; a single reset would build the new
    // one while the old still existed for the same record.
    platformDialog_.reset();
    platformDialog_.reset(seam::NewPlatformDialog(*this));
}

void RMacDialog::SetParamTexts(const RString& text0, const RString& text1, const RString& text2) {
    params_[0] = text0;
    params_[1] = text1;
    params_[2] = text2;
}

void RMacDialog::LoadDialog(std::int16_t id) {
    itemListId_ = id;
    ReplacePlatformDialog();
    RaiseIfNull(platformDialog_.get());
    {
        std::unique_ptr<RResourceHandle> handle = Fetch(kDialogType, id);
        RaiseIfNull(handle.get());
        // The stream takes the handle over, and the inner block releases the resource before the
        // item list is fetched.
        RResourceStream stream(std::move(handle));
        stream.ReadRect16(bounds_).SkipBytes(2 + 4 + 4);
        itemListId_ = stream.ReadBigEndianInt16();
        ReadCutString(stream, title_);
    }
    ReadItems(itemListId_);
    ReadItemColors(itemListId_);
}

void RMacDialog::LoadAlert(std::int16_t id) {
    // Stays -1 until everything has been read. An early return or a failure in the items then
    // leaves Run answering 0 instead of showing half an alert.
    itemListId_ = -1;
    ReplacePlatformDialog();
    if (!platformDialog_) return;
    std::unique_ptr<RResourceHandle> handle = Fetch(kAlertType, id);
    if (!handle) return;
    RResourceStream stream(std::move(handle));
    RRect16 bounds;
    stream.ReadRect16(bounds);
    const std::int16_t listId = stream.ReadBigEndianInt16();
    bounds_ = bounds;
    ReadItems(listId);
    ReadItemColors(listId);
    itemListId_ = listId;
}

void RMacDialog::ReadItems(std::int16_t listId) {
    DeleteItems();
    std::unique_ptr<RResourceHandle> handle = Fetch(kItemListType, listId);
    RaiseIfNull(handle.get());
    RResourceStream stream(std::move(handle));
    std::uint16_t countLessOne = 0;
    stream.ReadBigEndianShort(countLessOne);
    // The resource stores one less than the count. A stored 2 means 3 items, which need at least 3
    // * 14 = 42 bytes after the count.
    const std::int32_t count = std::int32_t(countLessOne) + 1;
    // The count is trusted only as far as the data can hold that many items.
    if (std::int64_t(count) * kSmallestItem > stream.Remaining()) RaiseError(kErrGeneral, 0);
    const RString* const params[4] = {&params_[0], &params_[1], &params_[2], &FailureParameterText};
    for (std::int32_t n = 1; n <= count; ++n) {
        auto item = std::make_unique<RMacDialogItem>();
        item->number = static_cast<std::int16_t>(n);
        std::uint8_t type = 0;
        std::uint8_t length = 0;
        stream.SkipBytes(4).ReadRect16(item->displayRect).ReadByte(type);
        // The top bit marks a disabled item and the other seven hold the type: 0x88 is a disabled
        // static text (8).
        item->enabled = (type & 0x80) == 0;
        item->type = type & 0x7F;
        switch (item->type) {
            case RMacDialogItem::kButton:
            case RMacDialogItem::kCheckBox:
            case RMacDialogItem::kRadioButton:
            case RMacDialogItem::kStaticText:
            case RMacDialogItem::kEditText:
                ReadCutString(stream, item->text);
                // The pad byte follows the length stored in the resource, so it is skipped before
                // the text is adapted or gets its parameters, which can change the length.
                if (item->text.Length() % 2 == 1) stream.SkipBytes(1);
                AdaptResourceString(item->text);
                // Substitution follows the adapting, so that inserted texts such as file names go
                // in as they are.
                SubstituteParameters(item->text, params);
                break;
            case RMacDialogItem::kControl:
            case RMacDialogItem::kIcon:
            case RMacDialogItem::kPicture:
                stream.ReadByte(length);
                item->resourceId = stream.ReadBigEndianInt16();
                break;
            case RMacDialogItem::kHelpItem:
                stream.ReadByte(length).SkipBytes(1 + 2);
                item->resourceId = stream.ReadBigEndianInt16();
                stream.SkipBytes(2);
                break;
            default:
                stream.ReadByte(length);
                item->type = RMacDialogItem::kUserItem;
                break;
        }
        // The item is released only after the list has it. If appending fails, the unique_ptr
        // still deletes it.
        items_.Append(item.get());
        item.release();
    }
}

void RMacDialog::ReadItemColors(std::int16_t listId) {
    std::unique_ptr<RResourceHandle> handle = Fetch(kItemColorTableType, listId);
    if (!handle) return;
    const std::int32_t size = static_cast<std::int32_t>(handle->Size());
    RResourceStream entries(std::move(handle));
    // These bytes belong to the handle inside entries, which must therefore outlive every style
    // stream made below.
    const std::uint8_t* data = entries.Handle()->Data();
    for (std::int16_t n = 1; n <= ItemCount(); ++n) {
        std::uint16_t flags = 0;
        std::uint16_t offset = 0;
        // The entry is read before the item's type is looked at, because items without text have
        // entries too and skipping one would shift the colours of all that follow.
        entries.ReadBigEndianShort(flags).ReadBigEndianShort(offset);
        RMacDialogItem& item = *Item(n);
        if (item.type != RMacDialogItem::kStaticText && item.type != RMacDialogItem::kEditText) continue;
        if (flags == 0 && offset == 0) continue;
        // The style record must lie inside the resource; RResourceDataStream
        // refuses what does not.
        RResourceDataStream style(data, size);
        // Offsets count from the start of the resource, so each record gets a fresh stream. The
        // six bytes skipped lead to the text colour.
        style.SkipBytes(offset).SkipBytes(6);
        const RColorRGB16 text = ReadColor(style);
        const RColorRGB16 back = ReadColor(style);
        const std::int16_t mode = style.ReadBigEndianInt16();
        // Only flagged values are taken over; otherwise the item keeps its defaults, black being
        // replaced by nothing and the background staying white.
        if (flags & 0x0008) item.textColor = text;
        if (flags & 0x2000) item.backColor = back;
        if (flags & 0x4000) item.transparent = mode == 1;
    }
}

std::int16_t RMacDialog::Run() {
    if (itemListId_ == -1 || !platformDialog_) return 0;
    return platformDialog_->Run(modal_);
}

std::int16_t RMacDialog::ShowModeless() {
    // modal_ is false only while Run is going. It is set back after a failure too, so that a later
    // Run waits for the user again.
    modal_ = false;
    std::int16_t hit = 0;
    RGuarded([&] { hit = Run(); },
             [&](RFailureFrame& frame) {
                 modal_ = true;
                 RaiseError(frame.error, frame.message);
             });
    modal_ = true;
    return hit;
}

void RMacDialog::Close() {
    if (platformDialog_) platformDialog_->Close();
}

void RMacDialog::SetItemText(std::int16_t item, const RString& text) {
    // The text goes straight to the platform dialog: no markers are replaced, and this method
    // leaves the text in the item record alone.
    if (platformDialog_) platformDialog_->SetItemText(item, text);
}

void RMacDialog::DrawPictureItem(std::int16_t item, RPort& port) {
    const RMacDialogItem* record = Item(item);
    if (!record || (record->type != RMacDialogItem::kPicture && record->type != RMacDialogItem::kIcon)) return;
    std::unique_ptr<RImage> image(seam::NewPlatformImage());
    if (!image) RaiseError(kErrNilPointer, 0);
    const std::uint32_t pictureForms[] = {kPictureType};
    // Forms are tried in this order, so an icon item prefers the colour icon and falls back to the
    // plain one.
    const std::uint32_t iconForms[] = {kColorIconType, kIconType};
    const bool picture = record->type == RMacDialogItem::kPicture;
    for (std::uint32_t type : picture ? std::span<const std::uint32_t>(pictureForms)
                                      : std::span<const std::uint32_t>(iconForms)) {
        bool missing = false;
        RGuarded([&] { RImage::ReadResource(*image, nullptr, type, record->resourceId); },
                 [&](RFailureFrame& frame) {
                     // Only a missing resource moves on to the next form. Damaged data or any
                     // other error is raised, so it is not mistaken for an absent picture.
                     if (frame.error != kErrMissingImageResource) RaiseError(frame.error, frame.message);
                     missing = true;
                 });
        if (missing) continue;
        port.DrawImageAt(*image, RPoint16{record->displayRect.left, record->displayRect.top}, 0);
        return;
    }
}
