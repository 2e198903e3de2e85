// The test platform's menus and printer: an in-memory menu bar filled from
// CMNU streams that answers every RMenuBar operation as the native bar will,
// the pop-ups with scripted choices, and a printer whose answers the test
// sets and which logs its job. RTestPlatform installs them (its `menus`).
//
//     RTestPlatform platform;
//     platform.menus.popUpChoices = {2};     // the next pop-up picks item 2
//     platform.menus.hasPrinter = false;     // Print and Page Setup stay disabled
//     ... code under test ...
//     platform.menus.log                     // "1 new application", "1 reset", ...
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/rstring.h"
#include "core/seams.h"
#include "framework/documents/menu_bar.h"
#include "framework/platform/devices.h"
#include "framework/seams.h"

class RTestMenuDoubles;
class RTestPort;

// One bar's menus in memory. Each bar takes the next number of the doubles
// and logs its calls as "<number> <call>".
class RTestMenuBar final : public RMenuBar {
public:
    struct RItem {
        std::string text;
        char key = 0;
        std::int32_t command = 0;
        bool enabled = true;
        bool checked = false;
        bool separator = false;
        // The menu it opens, 0 for none.
        std::int16_t submenu = 0;
    };
    struct RMenu {
        std::int16_t id = 0;
        std::string title;
        // The order in the bar (a larger one further right); -1 off the bar.
        std::int32_t position = -1;
        bool alwaysEnabled = false;
        std::vector<RItem> items;
    };

    RTestMenuBar(RTestMenuDoubles& doubles, bool application);
    ~RTestMenuBar() override;

    void Reset(RNativeWindow* window, bool ownerDrawn) override;
    void Install() override;
    void DisableAllItems() override;
    void EnableSubmenuItems() override;
    void AddMenu(RResourceDataStream& stream, std::int16_t position, bool noShortcuts) override;
    void EnableCommand(std::int32_t command, bool enable) override;
    void EnableAndCheckCommand(std::int32_t command, bool enable, bool checked) override;
    void SetCommandText(std::int32_t command, const RString& text) override;
    bool GetCommandText(std::int32_t command, RString& text) override;
    bool IsCommandEnabled(std::int32_t command, bool& found) override;
    bool FindCommand(std::int32_t command, std::int16_t& menuId, std::int16_t& item) override;
    bool GetItemCommand(std::int16_t menuId, std::int16_t item, std::int32_t& command) override;
    void SetMenuAttached(std::int16_t, bool) override {}
    bool IsMenuAttached(std::int16_t) override { return false; }
    void InsertItem(std::int16_t menuId, const RString& text, std::int16_t position, std::int32_t command,
                    bool parse) override;
    void InsertSeparator(std::int16_t menuId, std::int16_t position) override;
    std::int16_t InsertSubmenu(std::int16_t parentId, std::int16_t submenuId, const RString& text,
                               std::int16_t position) override;
    void DeleteItem(std::int16_t menuId, std::int16_t item) override;
    std::int16_t CountItems(std::int16_t menuId) override;
    bool QueryNone() override { return false; }

    // The menus in bar order (those off the bar last, in reading order).
    std::vector<const RMenu*> MenusInOrder() const;
    RMenu* Find(std::int16_t menuId);
    // The item of the command, nil when none.
    RItem* FindItem(std::int32_t command);
    bool IsApplicationBar() const { return application_; }
    std::int32_t Number() const { return number_; }
    bool Installed() const { return installed_; }

private:
    void Log(const std::string& line);
    RMenu& MenuFor(std::int16_t menuId);
    void Insert(RMenu& menu, std::int16_t position, const RItem& item);
    RTestMenuDoubles& doubles_;
    bool application_ = false;
    bool installed_ = false;
    std::int32_t number_ = 0;
    std::vector<RMenu> menus_;
};

class RTestPrinter final : public RPrinter {
public:
    explicit RTestPrinter(RTestMenuDoubles& doubles) : doubles_(doubles) {}
    ~RTestPrinter() override;
    bool PrintDialog() override;
    bool PageSetupDialog() override;
    void BeginDocument() override;
    void EndDocument() override;
    bool HasPrinter() override;
    void SetRasterize(bool rasterize) override;
    bool Rasterize() override { return rasterize_; }

private:
    RTestMenuDoubles& doubles_;
    bool rasterize_ = false;
};

class RTestMenuDoubles {
public:
    RTestMenuDoubles();
    ~RTestMenuDoubles();
    RTestMenuDoubles(const RTestMenuDoubles&) = delete;
    RTestMenuDoubles& operator=(const RTestMenuDoubles&) = delete;

    // The installed doubles (nil when none).
    static RTestMenuDoubles* Current();

    // Every bar's calls: "1 new application", "2 new", "1 reset", "1 install",
    // "1 add menu 2 at 10000", "1 delete"; the pop-ups' "pop up 7 at 10 20".
    std::vector<std::string> log;
    std::int32_t barsMade = 0;
    // The live bars, oldest first.
    std::vector<RTestMenuBar*> bars;
    // NewPlatformMenu answers nil while set.
    bool refuseMenus = false;
    // The item each pop-up picks, first first (0: none); an empty script picks
    // nothing. A disabled item cannot be picked: the pop-up answers 0.
    std::deque<std::int16_t> popUpChoices;
    // Item commands are read back from the bar's items at each pop-up, so a
    // test can check what the set-up enabled while the menu was up.
    std::vector<std::vector<RTestMenuBar::RItem>> popUpItems;
    // The cell pop-up of a menu view (seam::PopUpCellMenuAtPoint) logs "pop
    // up cells <count> at h v column|row", takes its choice from the same
    // script, and draws every cell through the view's DrawMenuItem into
    // cellPort (each cell in its place from (0, 0)), then the chosen one
    // again highlighted, as the pointer resting on it would.
    std::unique_ptr<RTestPort> cellPort;

    // ---- The printer.
    bool hasPrinter = true;
    bool refusePrinters = false;
    // What the dialogs answer (true: confirmed).
    bool printDialogAnswer = true;
    bool pageSetupAnswer = true;
    // "print dialog", "page setup dialog", "begin", "end", "raster on", "deleted".
    std::vector<std::string> printerLog;

private:
    RSeamOverride<seam::NewPlatformMenuFn> menu_;
    RSeamOverride<seam::PopUpMenuAtPointFn> popUp_;
    RSeamOverride<seam::PopUpBarMenuAtPointFn> barPopUp_;
    RSeamOverride<seam::PopUpCellMenuAtPointFn> cellPopUp_;
    RSeamOverride<seam::NewPlatformPrinterFn> printer_;
    RTestMenuDoubles* previous_ = nullptr;
};
