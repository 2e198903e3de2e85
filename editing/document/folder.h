// Folder: one page of an editing view, a view state (zoom, centre, angle,
// mode, current object list) over one document. A view holds an array of
// folders and shows one at a time, saving its state into the folder it leaves
// and restoring the one it shows. Several folders, in one view or several,
// may show one document; the folders of one drawing document's pages are
// chained (previous, next) and may have child pages.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"

class DocInfo;
class Folder;
class GraphComp;
class TEditingView;
class TKestrinDocument;

namespace seam {
// The slot in which the shell's drawing document keeps the first folder of
// its chain, so that a released first page hands the role on. Default: nil,
// no drawing documents.
using DocumentFirstFolderFn = Folder** (*)(TKestrinDocument* owner);
extern DocumentFirstFolderFn DocumentFirstFolder;
Folder** DefaultDocumentFirstFolder(TKestrinDocument* owner);
}  // namespace seam

class Folder {
public:
    // Modes.
    static constexpr std::int32_t kModeUnset = -1;
    static constexpr std::int32_t kModeDrawing = 0;
    static constexpr std::int32_t kModeStrokePage = 1;

    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The page of a fixed paper type in the orientation of the folder's
    // document; type 0 alerts "Error!! no size for Folder::NewFolder of the
    // type UserSZ" and goes on. Then InitView.
    void NewFolder(std::int32_t type, const FloatPoint* centre, double scale, std::uint16_t angle);
    // The page of a user size; another type alerts "Error!! Folder::NewFolder
    // given a size and the type is not UserSZ" and goes on. Then InitView.
    void NewFolder(std::int32_t type, double width, double height, const FloatPoint* centre, double scale,
                   std::uint16_t angle);
    // The centre given or the middle of the paper, scale and angle; display
    // words 0, mode -1, the unit from the option RulerUnit (1 centimetres, 2
    // picas, 3 points, else inches).
    void InitView(double width, double height, const FloatPoint* centre, double scale, std::uint16_t angle);
    // Shows the document: its objects the current list, angle 0, the page of
    // its paper centred at scale 1; mode 1 for a stroke-definition document.
    void AttachDocInfo(DocInfo* document);
    // Shows a new untitled document of that number, which the folder owns.
    void NewUntitledFolder(std::int32_t untitledNumber);
    // A further page of the other folder's document, inserted after it in
    // its chain: the paper, centre, mode and parent of the other, scale 1,
    // angle 0, no children.
    void CopyFolder(Folder* other);
    // The first page of this page's chain.
    Folder* FirstFolder();
    // Detaches the page from its chain, its parent and its children, and
    // frees an untitled document that no other folder shows.
    void Release();
    // The view's zoom, centre, angle, unit, mode and display words.
    void SaveView(TEditingView* view);
    // Gives the view this page's state, current list and undo list (the
    // second argument has no effect).
    void RestoreView(TEditingView* view, int ignored = 0);

    // ---- Fields.
    TEditingView* view = nullptr;
    double scale = 1.0;
    FloatPoint centre;
    std::uint16_t angle = 0;
    // The head slot of the chain the page works in.
    GraphComp** currentList = nullptr;
    std::uint32_t displayFlags = 0;
    std::int32_t mode = kModeUnset;
    std::uint32_t displayWord = 0;
    // Points per ruler unit.
    double unit = 72.0;
    Folder* previous = nullptr;
    Folder* next = nullptr;
    DocInfo* document = nullptr;
    Folder* parent = nullptr;
    Folder* firstChild = nullptr;

private:
    // Shows the document (counting the link); the one shown before, if
    // another, is let go as Release lets it go.
    void Link(DocInfo* newDocument);
    void Unlink();
    // The page of the document's paper, by type or by size.
    void NewFolderForPaper(const DocInfo& paper, const FloatPoint* centre);
};
