// libFuzzer target of the framework's resource readers. The first byte of an
// input picks the type its other bytes are read as (0 DLOG, 1 ALRT, 2 DITL,
// 3 ictb, 4 TxSt, 5 ICN#, 6 ICON, 7 SICN, 8 icl8, 9 ics8, 10 cicn, 11 PICT,
// 12 clut, 13 FTYP, 14 View, 15 CMNU, 16 MBAR, 17 TBAR, 18 TABS); the resource goes into a resource file (id 1)
// beside sound companions (an ALRT and a DITL of id 1 with three text items)
// and is read through its reader: dialogs and text styles as such, images into
// an image of at most 4 MB, colour tables allocated at their count and into a
// table of 256 entries, file types into a list, View trees through the view
// loader (then deleted), menus decoded and read into an item list (without
// icons), menu bars read into a bar that decodes each menu (beside a sound
// CMNU 1 of two items), toolbars read into a toolbar whose groups must each
// hold a button, tabs into a tab view whose strip is made in code (the tabs
// read before a failure stay, numbered 1..n in the strip's order).
// Every input must read or fail with -1 (damaged), -5
// (missing) or, for a colour table too large for 256 entries, -2 (images of 2
// or 16 bits the fuzz image does not hold, -30010; a view tree may also name a
// class or signature nobody registered, -30011, -30012, -32768, include
// itself, -30014, or hold a colour chooser without its model pop-up, -192),
// with the image unlocked and no block left behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "core/icon_layouts.h"
#include "framework/documents/mac_dialog.h"
#include "framework/documents/tabs_view.h"
#include "framework/documents/menu_bar.h"
#include "framework/documents/menu_item_list.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/platform/file_types.h"
#include "framework/platform/image.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/text_style.h"
#include "framework/seams.h"
#include "framework/views/drawers.h"
#include "framework/views/view.h"
#include "framework/views/scroll_view.h"
#include "framework/views/view_loader.h"
#include "framework/windows/docking.h"
#include "framework/windows/window.h"
#include "framework/controls/control.h"
#include "framework/controls/dialog_items.h"
#include "framework/toolbars/tool_list.h"
#include "framework/toolbars/toolbar_view.h"
#include "tools/resource_map.h"

namespace {

void Check(bool ok, const char* what, std::int16_t error) {
    if (ok) return;
    std::fprintf(stderr, "framework_resources_fuzzer: %s (error %d)\n", what, error);
    std::abort();
}

std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

// A platform dialog that shows nothing and answers item 1.
class RQuietDialog final : public RDialogTemplate {
public:
    std::int16_t Run(bool) override { return 1; }
    void Close() override {}
    void SetItemText(std::int16_t, const RString&) override {}
};
RDialogTemplate* NewQuietDialog(RMacDialog&) { return new RQuietDialog; }

// A native control of the kinds the platform makes (push button, check box,
// radio button, scroll bar, pop-up list) that shows nothing and keeps its
// 16-bit numbers, so that View trees of controls are read to the end.
class RQuietControl final : public RNativeControl {
public:
    bool IsVisible() override { return false; }
    void Show() override {}
    void Hide() override {}
    void SetHilite(std::int16_t) override {}
    void SetEnabled(bool) override {}
    std::int16_t GetMaximum() override { return maximum_; }
    std::int16_t GetMinimum() override { return minimum_; }
    void GetTitle(RString& title) override { title = title_; }
    std::int16_t GetValue() override { return value_; }
    void MoveTo(std::int16_t, std::int16_t) override {}
    void Resize(std::int16_t, std::int16_t) override {}
    void SetMaximum(std::int16_t maximum) override { maximum_ = maximum; }
    void SetMinimum(std::int16_t minimum) override { minimum_ = minimum; }
    void SetTitle(const RString& title) override { title_ = ""; title_.Append(title); }
    void SetValue(std::int16_t value) override { value_ = value; }
    void SetVisible(bool) override {}
    void Draw() override {}
    void Flash() override {}
    void PlaceInWindow(RNativeWindow*) override {}
    void Track(RPoint16) override {}
    void SetFocused(bool) override {}
    void SetTextStyle(const RTextStyle&) override {}

private:
    RString255 title_;
    std::int16_t value_ = 0;
    std::int16_t minimum_ = 0;
    std::int16_t maximum_ = 0;
};
RNativeControl* NewQuietControl(RNativeWindow*, const RRect16&, const RString& title, std::int16_t,
                                std::int16_t value, std::int16_t minimum, std::int16_t maximum, std::int16_t kind,
                                RView*) {
    if (kind != 0 && kind != 1 && kind != 2 && kind != 16 && kind != 1016) return nullptr;
    auto* control = new RQuietControl;
    control->SetTitle(title);
    control->SetMinimum(minimum);
    control->SetMaximum(maximum);
    control->SetValue(value);
    return control;
}

// An image over a malloc'd buffer of its exact size (so AddressSanitizer sees
// any access past it) with a colour table of 2^depth entries up to 8 bits.
class RFuzzImage final : public RImage {
public:
    ~RFuzzImage() override { std::free(pixels_); }
    void Allocate(std::int16_t depth, std::int32_t width, std::int32_t height, bool) override {
        if (depth != 1 && depth != 4 && depth != 8 && depth != 32) RaiseError(kErrUnsupported, 0);
        if (width < 0 || height < 0) RaiseError(kErrGeneral, 0);
        const std::int64_t stride = (std::int64_t{width} * depth + 31) / 32 * 4;
        if (stride * height > (4 << 20)) RaiseError(kErrNoMemory, 0);
        std::free(pixels_);
        pixels_ = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(stride * height) + 1));
        depth_ = depth;
        width_ = width;
        height_ = height;
        stride_ = static_cast<std::int32_t>(stride);
        entries_ = depth <= 8 ? 1 << depth : 0;
    }
    void SetColorTable(const RColorRGB16* colors, std::int16_t count) override {
        for (std::int16_t i = 0; i < count && i < entries_; ++i) colors_[i] = colors[i];
    }
    void GetColorTable(RColorRGB16* colors, std::int16_t& count) override {
        count = static_cast<std::int16_t>(count < entries_ ? count : entries_);
        for (std::int16_t i = 0; i < count; ++i) colors[i] = colors_[i];
    }
    void GetColorEntry(RColorRGB16& color, std::int16_t index) override {
        if (index < 0 || index >= entries_) RaiseError(kErrUnsupported, 0);
        color = colors_[index];
    }
    void SetColorEntry(std::int16_t index, const RColorRGB16& color) override {
        if (index < 0 || index >= entries_) RaiseError(kErrGeneral, 0);
        colors_[index] = color;
    }
    std::uint8_t* LockPixels(std::int32_t& rowStride) override {
        ++locks;
        // Bottom-up, as the platform's bitmaps are: the top row is the last in memory.
        rowStride = -stride_;
        return pixels_ ? pixels_ + static_cast<std::int64_t>(stride_) * (height_ > 0 ? height_ - 1 : 0) : nullptr;
    }
    void UnlockPixels() override { --locks; }
    void Dimensions(std::int32_t& width, std::int32_t& height, std::int16_t& depth) override {
        width = width_;
        height = height_;
        depth = depth_;
    }
    void PixelOrder(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue, std::uint8_t& spare) override {
        red = 2, green = 1, blue = 0, spare = 3;
    }
    std::int32_t locks = 0;

private:
    std::uint8_t* pixels_ = nullptr;
    std::int16_t depth_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t stride_ = 0;
    std::int32_t entries_ = 0;
    RColorRGB16 colors_[256] = {};
};

constexpr int kKinds = 19;
constexpr int kFirstImageKind = 5;
constexpr int kColorTableKind = 12;
constexpr int kFileTypesKind = 13;
constexpr std::uint32_t kFileTypesType = FourCharCode("FTYP");
constexpr int kViewKind = 14;
constexpr int kMenuKind = 15;
constexpr int kMenuBarKind = 16;
constexpr int kToolbarKind = 17;
constexpr int kTabsKind = 18;

// The tabs of TABS 1 in a tab view without arrows whose strip is a bare `TABS`.
void ReadTabs() {
    TTabsView tabs;
    tabs.SetScrollArrows(false);
    tabs.MoveResize({0, 0, 24, 300}, false);
    auto* bar = new RScrollView;
    bar->SetIdentifier(RFourCharCode(kTabBarIdentifier));
    tabs.AddSubview(bar);
    tabs.SetTabBar(bar);
    const std::int16_t error = RTryCatch([&] { tabs.ReadTabs(1); });
    Check(error == 0 || error == -1, "tabs: unexpected error", error);
    const std::int32_t count = bar->SubviewCount();
    Check(count == static_cast<std::int32_t>(tabs.TabRecords().size()), "tabs: records and buttons differ", 0);
    for (std::int32_t i = 1; i <= count; ++i) {
        Check(bar->SubviewAt(i)->Identifier().code == static_cast<std::uint32_t>(i), "tabs: out of order", 0);
        Check(tabs.TabRecords()[static_cast<std::size_t>(i - 1)].id == i, "tabs: record out of order", 0);
    }
}

// A menu bar that only decodes the menus it is given.
class RDecodingMenuBar final : public RMenuBar {
public:
    void AddMenu(RResourceDataStream& stream, std::int16_t, bool) override {
        RMenuResource menu;
        ReadMenuResource(stream, menu);
        items += menu.items.size();
    }
    std::size_t items = 0;
};

// CMNU menu id 1, title "M", items "A" (command 5) and "-".
const std::vector<std::uint8_t> kMenu = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'M',
                                         1, 'A', 0, 0, 0, 0, 0, 0, 0, 5, 1, '-', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0};

void ReadMenus(int kind) {
    std::int16_t error = 0;
    if (kind == kMenuKind) {
        error = RTryCatch([] {
            std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, 1);
            RMenuResource menu;
            ReadMenuResource(*stream, menu);
        });
        Check(error == 0 || error == -1, "menu: unexpected error", error);
        // Icons need the platform's images: without them -5.
        error = RTryCatch([] { RMenuItemList list(1); });
        Check(error == 0 || error == -1 || error == -5, "menu items: unexpected error", error);
        return;
    }
    RDecodingMenuBar bar;
    error = RTryCatch([&] { ReadMenuBar(bar, 1, 0); });
    Check(error == 0 || error == -1 || error == -5, "menu bar: unexpected error", error);
}

// A TBAR read into a toolbar (and a second time after the first, as a
// reload does): read or -1, every section and group holding a button, and
// a layout whose groups stay inside the size it answers.
void ReadToolbar() {
    TToolbarView toolbar;
    TToolIdList list;
    for (int pass = 0; pass < 2; ++pass) {
        const std::int16_t error = RTryCatch([&] { toolbar.LoadTBAR(1, &list); });
        Check(error == 0 || error == -1, "toolbar: unexpected error", error);
    }
    for (const TToolSection& section : toolbar.Sections()) {
        Check(!section.empty(), "toolbar: an empty section", 0);
        for (const TToolButtonGroup& group : section) Check(group.ButtonCount() >= 1 || group.CurrentTool() == 0,
                                                            "toolbar: a group without buttons", 0);
    }
    RPoint16 size{200, 21};
    toolbar.Layout(kToolbarSideHorizontal, size, true);
    Check(size.h >= 0 && size.v >= 0, "toolbar: a negative size", 0);
    const RRect16 bounds{0, 0, size.v, size.h};
    for (const TToolSection& section : toolbar.Sections())
        for (const TToolButtonGroup& group : section)
            Check(bounds.ContainsRect(group.rect), "toolbar: a group outside the size answered", 0);
}

rescomp::RResourceEntry Entry(std::uint32_t type, std::vector<std::uint8_t> data) {
    rescomp::RResourceEntry entry;
    entry.type = type;
    entry.id = 1;
    entry.data = std::move(data);
    return entry;
}

// An ALRT of bounds (0, 0, 10, 10) with item list 1, and a DITL of a button,
// a static text and an editable text.
const std::vector<std::uint8_t> kAlert = {0, 0, 0, 0, 0, 10, 0, 10, 0, 1};
const std::vector<std::uint8_t> kItems = {
    0, 2,                                                     // three items
    0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 9, 4, 2, 'O', 'K',       // button
    0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 9, 0x88, 3, '^', '0', '!', 0,  // static text, padded
    0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 9, 16, 0};               // editable text

void ReadImageOrTable(int kind, std::uint32_t type) {
    if (kind == kColorTableKind) {
        std::int32_t count = 0;
        std::int16_t error = RTryCatch([&] { ReadColorTableResource(1, count); });
        Check(error == 0 || error == -1, "colour table: unexpected error", error);
        RColorRGB16 table[256];
        count = 256;
        error = RTryCatch([&] { ReadColorTableResource(1, table, count); });
        Check(error == 0 || error == -1 || error == -2, "colour table into 256: unexpected error", error);
        Check(error != 0 || (count >= 1 && count <= 256), "colour table: count out of range", 0);
        return;
    }
    RFuzzImage image;
    const std::int16_t error = RTryCatch([&] { RImage::ReadResource(image, nullptr, type, 1); });
    Check(error == 0 || error == -1 || error == -30010 || error == -108, "image: unexpected error", error);
    Check(image.locks == 0, "image left locked", error);
}

void ReadAs(int kind, const std::uint8_t* data, std::size_t size, const std::string& path) {
    std::vector<rescomp::RResourceEntry> entries;
    static const std::uint32_t types[kKinds] = {kDialogType, kAlertType, kItemListType, kItemColorTableType,
                                                kTextStyleType, kIconListType, kIconType, kSmallIconType,
                                                kLargeIcon8Type, kSmallIcon8Type, kColorIconType, kPictureType,
                                                kColorTableType, kFileTypesType, kViewResourceType, kMenuType,
                                                kMenuBarType, kToolbarResourceType, kTabsResourceType};
    entries.push_back(Entry(types[kind], std::vector<std::uint8_t>(data, data + size)));
    if (kind != 1) entries.push_back(Entry(kAlertType, kAlert));
    if (kind != 2) entries.push_back(Entry(kItemListType, kItems));
    if (kind == kMenuBarKind) entries.push_back(Entry(kMenuType, kMenu));
    const std::vector<std::uint8_t> map = rescomp::WriteResourceMap(std::move(entries));
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    const bool written = std::fwrite(map.data(), 1, map.size(), out) == map.size();
    if (std::fclose(out) != 0 || !written) return;

    const std::int16_t error = RTryCatch([&] {
        RResourceFile file(path.c_str());
        gCurrentResourceFile = &file;
        if (kind == kFileTypesKind) {
            RFileTypeList list;
            const std::int16_t readError = RTryCatch([&] { RApplication::ReadFileTypes(1, &list); });
            gCurrentResourceFile = nullptr;
            Check(readError == 0 || readError == -1, "file types: unexpected error", readError);
            return;
        }
        if (kind == kViewKind) {
            const std::int16_t readError =
                RTryCatch([] { delete GetViewLoader().NewView(nullptr, nullptr, 1, {}, false); });
            gCurrentResourceFile = nullptr;
            Check(readError == 0 || readError == -1 || readError == -5 || readError == -30011 || readError == -30012 ||
                      readError == -32768 || readError == -30014 || readError == -192,
                  "view: unexpected error", readError);
            return;
        }
        if (kind == kToolbarKind) {
            ReadToolbar();
            gCurrentResourceFile = nullptr;
            return;
        }
        if (kind == kTabsKind) {
            ReadTabs();
            gCurrentResourceFile = nullptr;
            return;
        }
        if (kind == kMenuKind || kind == kMenuBarKind) {
            ReadMenus(kind);
            gCurrentResourceFile = nullptr;
            return;
        }
        if (kind >= kFirstImageKind) {
            ReadImageOrTable(kind, types[kind]);
            gCurrentResourceFile = nullptr;
            return;
        }
        const std::int16_t readError = RTryCatch([&] {
            if (kind == 4) {
                RTextStyle style;
                style.ReadTextStyle(1);
                return;
            }
            RMacDialog dialog;
            dialog.SetParamTexts(RString15("^0^1"), RString15("^2"), RString15("x"));
            if (kind == 0)
                dialog.LoadDialog(1);
            else
                dialog.LoadAlert(1);
            dialog.Run();
        });
        gCurrentResourceFile = nullptr;
        Check(readError == 0 || readError == -1 || readError == -5, "read: unexpected error", readError);
    });
    Check(error == 0, "open: unexpected error", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 8192) return 0;
    static const std::string path = "/tmp/kestrin-framework-fuzz-" + std::to_string(getpid()) + ".rsrc";
    static const bool installed = [] {
        seam::NewPlatformDialog = NewQuietDialog;
        seam::NewPlatformControl = NewQuietControl;
        // The shared drawers and their table live for the whole run.
        RegisterDrawerClasses();
        // The file list keeps the storage it grew for its first file: make it
        // before blocks are counted.
        RResourceFileEntry entry;
        gResourceFiles.InsertFirst(&entry);
        gResourceFiles.RemoveAt(1);
        // So does the window list for its first window, and the window unit
        // computes its default rectangle once.
        RegisterWindowUnit();
        RegisterControlUnit();
        // The dialog items' signatures (`butn`, `popp`, `clus`, `pict`, ...).
        RegisterDialogItemUnit();
        // The toolbar list (made on first use) keeps the storage its first
        // toolbar grew.
        {
            int toolbar = 0;
            ToolbarList().Append(&toolbar);
            ToolbarList().Remove(&toolbar);
        }
        // The dock manager, made by the first dockable window, lives for the
        // run, and its list keeps the storage it grew for that window.
        { RDockableWindow dockable; }
        {
            RWindow window;
            gWindowList = new RPtrList;
            gWindowList->Append(&window);
            gWindowList->Remove(&window);
        }
        return true;
    }();
    (void)installed;
    const int kind = data[0] % kKinds;
    const std::uint64_t before = BlocksInUse();
    ReadAs(kind, data + 1, size - 1, path);
    Check(BlocksInUse() == before, "allocator blocks leaked", 0);
    return 0;
}
