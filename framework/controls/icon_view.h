// Icons and pictures of dialogs and palettes.
//
// RIconView, the unregistered base of RIcon (`icon`) and RSmallIcon (`sicn`,
// which answers `icon` too), command 7, shows an icon suite of the shared
// icon cache in one of two variant sets: set 1 uses the looks 8, 16 and 32
// (normal, hilited, dimmed), set 0 the looks 1, 2 and 4. It is drawn dimmed
// and hilited as the control is. RIcon reads its set from its resource; a
// resource RSmallIcon keeps set 1. The size read from a resource stays in
// pixels (only the location is scaled).
//
// RPicture (`pict`, command 10) shows a PICT resource centred in its content
// rectangle and clipped to it (user number 1: on the view's background
// colour), or, without a picture, an icon suite set by code (look 8 with user
// number 1, else look 1). A missing picture leaves the view empty; damaged
// picture data goes on as a failure.
//
// View resource fields after the control's:
// - RIcon: the variant set (u8), then the icon id (i16; 0 loads nothing).
// - RSmallIcon: the icon id.
// - RPicture: the picture id (u16; 65535 none), loaded at once.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/controls/control.h"

class RIconSuiteCache;
class RImage;
class RResourceFile;

inline constexpr std::uint32_t kIconTypeCode = FourCharCode("icon");
inline constexpr std::uint32_t kSmallIconSignature = FourCharCode("sicn");
inline constexpr std::uint32_t kPictureTypeCode = FourCharCode("pict");
inline constexpr std::int32_t kIconCommand = 7;
inline constexpr std::int32_t kPictureCommand = 10;
inline constexpr std::uint16_t kNoPicture = 65535;

class RIconView : public RControl {
public:
    // Command number 7, variant set 1.
    RIconView();

    // The view's Init and the suite in the current variant set; the icon
    // takes no clicks (its handler is disabled).
    virtual void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                            std::int32_t vertical, std::int16_t iconId);
    // Loads the suite of the id with the three looks of the set (0: none).
    void SetIcon(std::int16_t iconId);
    // The set's looks are loaded for the suite.
    void SetVariantSet(std::uint8_t set);

    // The look of the current state: normal, hilited or dimmed of the set.
    std::uint16_t NormalLook() const;
    std::uint16_t HiliteLook() const;
    std::uint16_t DimmedLook() const;

    bool ScalesSize() override { return false; }
    void DrawContent(const RRect& area) override;
    void DrawHilite() override;
    std::uint32_t TypeCode() override { return kIconTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;

    std::uint8_t VariantSet() const { return variantSet_; }
    bool VariantSetFromResource() const { return setFromResource_ != 0; }
    std::int16_t IconId() const { return iconId_; }
    // The suite's full id in the shared cache; 0 for none.
    std::int32_t SuiteId() const { return suite_; }

protected:
    void SetVariantSetFromResource(bool on) { setFromResource_ = on ? 1 : 0; }

private:
    void Plot(std::uint16_t look);
    std::int32_t suite_ = 0;
    std::int16_t iconId_ = 0;
    std::uint8_t variantSet_ = 1;
    std::uint8_t setFromResource_ = 0;
};

class RIcon : public RIconView {
public:
    // The set is read from the resource.
    RIcon() { SetVariantSetFromResource(true); }
};

class RSmallIcon : public RIconView {};

class RPicture : public RControl {
public:
    // Command number 10.
    RPicture();
    ~RPicture() override;

    // The view's Init and the picture of that id from the current chain.
    void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal, std::int32_t vertical,
                    std::uint16_t pictureId);
    // The old image goes; unless the id is 65535 the PICT of that id is read
    // from the file and the files behind it (nil: the current chain) into a
    // new platform image.
    void SetPicture(RResourceFile* file, std::uint16_t id, bool redraw);
    // An icon suite of a cache, drawn when there is no picture; the id goes
    // to the cache's plotting unchanged. No redraw of its own.
    void SetIcon(RIconSuiteCache* cache, std::int32_t iconId);

    void DrawContent(const RRect& area) override;
    std::uint32_t TypeCode() override { return kPictureTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;

    std::uint16_t PictureId() const { return pictureId_; }
    RImage* Image() const { return image_.get(); }

private:
    std::uint16_t pictureId_ = kNoPicture;
    std::unique_ptr<RImage> image_;
    RIconSuiteCache* iconCache_ = nullptr;
    std::int32_t iconId_ = 0;
};
