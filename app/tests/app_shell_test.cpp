// The application under the framework's scripted shell: its start and
// shut-down (twice in one process), the palette table, the front drawing
// window's kind and the tool table, the editing views of the documents,
// and the drawing document's titles, file types, Revert and export.
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/options/app_options.h"
#include "app/shell/kestrin_application.h"
#include "app/shell/kestrin_document.h"
#include "app/tests/app_support.h"
#include "app/views/main_view.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/memory_stream.h"
#include "formats/seams.h"
#include "formats/illustrator/ai_writer.h"
#include "core/safe_save.h"
#include "formats/format_dispatcher.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "editing/core/ed_state.h"
#include "editing/document/doc_info.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"
#include "framework/documents/progress.h"
#include "framework/platform/file_types.h"
#include "framework/documents/menus.h"
#include "framework/seams.h"
#include "framework/tests/support/test_menus.h"
#include "framework/toolbars/tool_list.h"
#include "framework/views/view_loader.h"
#include "framework/windows/window.h"
#include "framework/windows/workspaces.h"
#include "render/drawing_sink.h"
#include "render/seams.h"

namespace {

// The application with a body run at its first idle turn, while the
// program runs, and the failures it would have reported.
class ScriptedApplication final : public TKestrinApplication {
public:
    // No document is made at the start, so the body finds an empty document list unless it opens
    // something itself.
    explicit ScriptedApplication(std::function<void(ScriptedApplication&)> body) : body_(std::move(body)) {
        SetIdleFrequency(0);
        SetNewDocumentAtStart(false);
    }
    void ReportFailure(std::int16_t error, std::int32_t) override { reports.push_back(error); }
    bool Idle(std::int16_t phase) override {
        // The body is moved out and the member cleared before the call, so an idle turn that comes
        // while the body is still running does not start it a second time. The explicit clearing
        // is needed because a moved-from function has no defined contents.
        if (body_) {
            auto body = std::move(body_);
            body_ = nullptr;
            body(*this);
        }
        return TKestrinApplication::Idle(phase);
    }
    // Shared by all instances, so the codes can still be read after Shutdown, and also when the
    // start failed and the body never ran.
    static std::vector<std::int16_t> reports;

private:
    std::function<void(ScriptedApplication&)> body_;
};
std::vector<std::int16_t> ScriptedApplication::reports;

class AppShellTest : public app_test::AppTest {
protected:
    AppShellTest() {
        // The reports outlive the applications, so the codes of an earlier test are dropped here.
        ScriptedApplication::reports.clear();
        platform_.events.push_back(nullptr);
        platform_.events.push_back(nullptr);
    }
    // Tests replace the open functions in the program's palette table; the copy taken when the
    // fixture was made puts them back.
    ~AppShellTest() override { PaletteTable() = saved_; }

    // Returns after the application has shut down. Checks on what the run leaves behind, such as
    // reports, files and seams, belong after this call; checks on documents and views belong in
    // the body.
    void RunWith(std::function<void(ScriptedApplication&)> body) {
        auto* application = new ScriptedApplication(std::move(body));
        application->Run();
        application->Shutdown();
    }
    // A drawing of two filled rectangles written through DocInfo.
    std::string WriteDrawing(const char* name) {
        const std::string path = folder_ + "/" + name;
        DocInfo document(name, true);
        // The slot is the address of the link that takes the next object: first the layer's child
        // pointer, then the next pointer of the object just added. No special case is needed for
        // the first one.
        GraphComp** slot = ChildSlot(document.objects);
        const FloatPoint a[4] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
        const FloatPoint b[4] = {{100, 100}, {150, 100}, {150, 180}, {100, 180}};
        GraphComp* previous = nullptr;
        for (const FloatPoint* points : {a, b}) {
            auto* path = new PathComp();
            path->InitFromPoints(PathComp::kPolyline, 4, points, nullptr, nullptr, true);
            path->attr.SetFillRGBBytes(0, 0, 200);
            path->prev = previous;
            *slot = path;
            slot = &path->next;
            previous = path;
        }
        EXPECT_EQ(RTryCatch([&] {
                      // Close is part of the guarded step, so a failure while finishing the file
                      // is counted as well.
                      RFileStream stream(path.c_str(), RStream::kModeWrite, 4096);
                      document.Write(stream);
                      stream.Close();
                  }),
                  0);
        // The contents are cleared explicitly before the document goes out of scope.
        document.Clear();
        return path;
    }
    // The drawing at path opened as the Open command opens it; nil (with a
    // test failure) when it did not open.
    static TKestrinDocument* OpenDrawing(ScriptedApplication& app, const std::string& path) {
        // The file object goes into the list and is not deleted here, unlike in the tests that
        // call ReadFile or WriteFile and hold theirs in a unique_ptr.
        RFile* file = seam::NewPlatformFileSpec();
        file->SetPath(RString255(path.c_str()), false);
        RPtrList files;
        files.Append(file);
        EXPECT_EQ(RTryCatch([&] { app.OpenDocuments(kCommandOpenFirst, &files, kKestrinDocumentType); }), 0);
        return app.DocumentBeingMade();
    }
    // The objects of the document's layers.
    static std::int32_t ObjectCount(TKestrinDocument& document) {
        // Counts the direct children of the layers. The layers themselves are left out, and a
        // group counts as one object whatever it holds.
        std::int32_t n = 0;
        for (GraphComp* layer = document.GetDocInfo()->objects; layer; layer = layer->next)
            for (GraphComp* c = *ChildSlot(layer); c; c = c->next) ++n;
        return n;
    }

    std::vector<PaletteRow> saved_ = PaletteTable();
};

// The seams are noted before the first start. During a run the option seam must point elsewhere,
// and after each shut-down both must hold their old functions again, or the second run would begin
// with hooks of the first.
TEST_F(AppShellTest, StartsAndShutsDownTwiceInOneProcess) {
    const seam::OptionValueFn option = seam::OptionValue;
    const seam::ForEachEditingViewFn forEach = seam::ForEachEditingView;
    for (int run = 0; run < 2; ++run) {
        // Every run gets its own pair of empty events.
        platform_.events.assign({nullptr, nullptr});
        bool ran = false;
        RunWith([&](ScriptedApplication& app) {
            ran = true;
            EXPECT_EQ(KestrinApplication(), &app);
            EXPECT_EQ(app.DefaultFileType().code, kKestrinDocumentType);
            EXPECT_TRUE(app.IsOwnFileType(RFourCharCode(kKestrinDocumentType)));
            ASSERT_NE(app.DocumentTypes(), nullptr);
            // The code of an extension is accepted as the program's own just as the type code is;
            // types and extensions are both counted from 1.
            EXPECT_TRUE(app.IsOwnFileType(RFourCharCode(app.DocumentTypes()->At(1)->ExtensionAt(1))));
            EXPECT_FALSE(app.IsOwnFileType(RFourCharCode(FourCharCode("TEXT"))));
            EXPECT_NE(seam::OptionValue, option);
            // The seam looks options up by their key in the preferences, so it must agree with the
            // field of the options record.
            EXPECT_EQ(seam::OptionValue("gridspace"), gAppOptions().gridSpace);
            EXPECT_EQ(seam::AppOptionLong("Undolevel"), gAppOptions().undoLevel);
            EXPECT_EQ(seam::ProgramFolder(), folder_ + "/");
            // Without preferences the workspaces of prfs 2000; then those
            // the first run wrote: "System Palettes" in the program's list.
            ASSERT_EQ(WorkspaceManager().ApplicationWorkspaces().size(), 1u) << run;
            EXPECT_STREQ(WorkspaceManager().ApplicationWorkspaces()[0]->name.CStr(), "System Palettes");
        });
        EXPECT_TRUE(ran) << run;
        EXPECT_TRUE(ScriptedApplication::reports.empty()) << run;
        EXPECT_EQ(KestrinApplication(), nullptr);
        EXPECT_EQ(seam::OptionValue, option);
        EXPECT_EQ(seam::ForEachEditingView, forEach);
    }
    // The preferences were written beside the program, with the program's part.
    std::ifstream prefs(folder_ + "/kestrin Prefs", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Workspaces=\r\n"), std::string::npos);
    EXPECT_NE(text.find("KestrinPaths=\r\n"), std::string::npos);
}

// The template ids in the order in which the start asked for them.
std::vector<std::int16_t> gPaletteOrder;
// Notes the id, then fails for 2400 by returning no window. The entry is made first, so the
// failing template is the last one in the list.
RWindow* OpenTestPalette(std::int16_t id) {
    gPaletteOrder.push_back(id);
    return id == 2400 ? nullptr : Application()->Windows().Count() >= 0 ? new RWindow : nullptr;
}
// The counterpart that succeeds for any id.
RWindow* OpenGoodPalette(std::int16_t id) {
    gPaletteOrder.push_back(id);
    return new RWindow;
}

TEST_F(AppShellTest, ThePalettesOpenInTheirOrderAndAFailingTemplateEndsTheStart) {
    // A row without an open function is passed over: 2050 is missing from the order expected
    // below, and nothing is reported.
    for (PaletteRow& row : PaletteTable()) row.open = row.templateId == 2050 ? nullptr : OpenGoodPalette;
    gPaletteOrder.clear();
    std::vector<RWindow*> opened;
    RunWith([&](ScriptedApplication&) {});
    EXPECT_EQ(gPaletteOrder, (std::vector<std::int16_t>{2000, 2500, 2040, 2400, 2300, 6500, 1010, 9300, 9200}));
    EXPECT_TRUE(ScriptedApplication::reports.empty());

    // Now 2050 has a function too and opens in second place, while 2400 fails. The start stops
    // there: 2300 and the templates after it are not tried, the body does not run, and the failure
    // is reported once as -5.
    for (PaletteRow& row : PaletteTable()) row.open = OpenTestPalette;
    gPaletteOrder.clear();
    platform_.events.assign({nullptr});
    bool ran = false;
    RunWith([&](ScriptedApplication&) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(gPaletteOrder, (std::vector<std::int16_t>{2000, 2050, 2500, 2040, 2400}));
    EXPECT_EQ(ScriptedApplication::reports, (std::vector<std::int16_t>{-5}));
}

// The table is asked through static functions, so no application has to run. The order is held by
// its length, its two ends and the absence of 1120.
TEST_F(AppShellTest, TheToolTableFollowsTheFrontDrawingWindow) {
    const std::vector<std::int16_t> order = TKestrinApplication::ToolOrder();
    ASSERT_EQ(order.size(), 33u);
    EXPECT_EQ(order.front(), 1100);
    EXPECT_EQ(order.back(), 1131);
    EXPECT_EQ(std::count(order.begin(), order.end(), 1120), 0);
    const std::uint32_t none = kNoDrawingWindow;
    struct Row {
        std::int16_t tool;
        bool noWindow, drawing, strokePage;
    };
    // The rows cover tools for both kinds of window, for drawings alone and for stroke pages
    // alone. 1131 is in the order but enabled in none of the three cases.
    const Row rows[] = {
        {1100, false, true, true}, {1108, false, true, true}, {1124, false, true, true},
        {1114, false, true, false}, {1140, false, true, false}, {1146, false, true, false},
        {1147, false, false, true}, {1132, false, false, true}, {1131, false, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TKestrinApplication::IsToolEnabledFor(row.tool, none), row.noWindow) << row.tool;
        EXPECT_EQ(TKestrinApplication::IsToolEnabledFor(row.tool, kDrawingWindowId), row.drawing) << row.tool;
        EXPECT_EQ(TKestrinApplication::IsToolEnabledFor(row.tool, kStrokePageWindowId), row.strokePage) << row.tool;
    }
}

// The windows from front to back, as the replaced seam reports them.
std::vector<RWindow*> gZOrder;
// Null asks for the front window. With {image, drawing} the answers are image, then drawing, then
// null. The bound is written as i + 1 so that an empty list does not wrap around and the last
// window has nothing behind it.
RWindow* ScriptedWindowBehind(RWindow* window) {
    if (!window) return gZOrder.empty() ? nullptr : gZOrder.front();
    for (std::size_t i = 0; i + 1 < gZOrder.size(); ++i)
        if (gZOrder[i] == window) return gZOrder[i + 1];
    return nullptr;
}

TEST_F(AppShellTest, OnlyTheFrontmostDrawingWindowCounts) {
    RSeamOverride<seam::NextWindowBehindFn> behind{seam::NextWindowBehind, ScriptedWindowBehind};
    // The windows stand outside the body, so they live until the application has shut down.
    RWindow image, drawing, strokePage;
    image.SetIdentifier(RFourCharCode(FourCharCode("IMGW")));
    drawing.SetIdentifier(RFourCharCode(kDrawingWindowId));
    strokePage.SetIdentifier(RFourCharCode(kStrokePageWindowId));
    RunWith([&](ScriptedApplication& app) {
        gZOrder = {};
        EXPECT_EQ(app.FrontDrawingWindowKind(), kNoDrawingWindow);
        gZOrder = {&image};
        EXPECT_EQ(app.FrontDrawingWindowKind(), kNoDrawingWindow);
        // A window of another kind in front is passed over and the search goes on behind it.
        gZOrder = {&image, &drawing};
        EXPECT_EQ(app.FrontDrawingWindowKind(), kDrawingWindowId);
        gZOrder = {&drawing, &strokePage};
        EXPECT_EQ(app.FrontDrawingWindowKind(), kDrawingWindowId);
        gZOrder = {&strokePage, &drawing};
        EXPECT_EQ(app.FrontDrawingWindowKind(), kStrokePageWindowId);
        // The replaced seam is still in force during the shut-down, so the list is emptied before
        // the body ends.
        gZOrder = {};
    });
}

// The enabled flag of the command's item in the application's bar (false
// when no menu holds it).
bool IsItemEnabled(std::int32_t command) {
    // Reads the flag as it stands, without running a set-up. False means either disabled or
    // absent, so a test that expects false cannot tell the two apart.
    auto* bar = dynamic_cast<RTestMenuBar*>(ApplicationMenuBar());
    if (!bar) return false;
    for (const RTestMenuBar::RMenu* menu : bar->MenusInOrder())
        for (const RTestMenuBar::RItem& item : menu->items)
            if (item.command == command) return item.enabled;
    return false;
}

TEST_F(AppShellTest, TheApplicationsCommandsFollowTheFrontDrawingWindow) {
    RSeamOverride<seam::NextWindowBehindFn> behind{seam::NextWindowBehind, ScriptedWindowBehind};
    RWindow drawing, strokePage;
    drawing.SetIdentifier(RFourCharCode(kDrawingWindowId));
    strokePage.SetIdentifier(RFourCharCode(kStrokePageWindowId));
    RunWith([&](ScriptedApplication& app) {
        // Document Setup is enabled with a drawing in front and disabled with a stroke page, while
        // Preferences stays enabled with both. The front window has to be set before the menus are
        // set up, because the flags are taken from it.
        for (const auto& [front, documentSetup] : {std::pair{&drawing, true}, std::pair{&strokePage, false}}) {
            gZOrder = {front};
            app.ProcessSetupMenus();
            EXPECT_EQ(IsItemEnabled(kCommandDocumentSetup), documentSetup);
            EXPECT_TRUE(IsItemEnabled(kCommandPreferences));
        }
        // With no drawing window left, the commands must still be accepted: a true result says
        // that the application handled the command, not that it had an effect.
        gZOrder = {};
        // Every command of the table is the application's, done or not yet.
        for (std::int32_t command : {kCommandDocumentSetup, kCommandPreferences, kCommandPreferencesToo,
                                     kCommandOpenStroke, kCommandDeleteStroke, kCommandNewStrokeFolder,
                                     kCommandEditStroke, kCommandSortColors, kCommandLoadColors, kCommandSaveColors})
            EXPECT_TRUE(app.ProcessMenuCommand(command)) << command;
    });
}

// The callback for ForEachEditingView; the data pointer is the vector that gathers the views in
// the order they are visited.
void CollectView(ViewTransform* view, void* data) { static_cast<std::vector<ViewTransform*>*>(data)->push_back(view); }

TEST_F(AppShellTest, DocumentsGetWindowsTitlesAndEditingViews) {
    const std::string first = WriteDrawing("first.kst");
    const std::string second = WriteDrawing("second.kst");
    RunWith([&](ScriptedApplication& app) {
        std::vector<TKestrinDocument*> documents;
        for (const std::string& path : {first, second}) {
            RFile* file = seam::NewPlatformFileSpec();
            file->SetPath(RString255(path.c_str()), false);
            RPtrList files;
            files.Append(file);
            ASSERT_EQ(RTryCatch([&] { app.OpenDocuments(kCommandOpenFirst, &files, kKestrinDocumentType); }), 0);
            documents.push_back(app.DocumentBeingMade());
            // The first document brings the Freehand Pen; the second leaves
            // the tool the user chose.
            if (documents.size() == 1) {
                EXPECT_EQ(CurrentTool(), kFreehandPenTool);
                // Another tool is chosen between the two openings. Otherwise the second document
                // could set the Freehand Pen again without being noticed.
                SelectTool(1111, false);
            } else {
                EXPECT_EQ(CurrentTool(), 1111);
            }
        }
        ASSERT_EQ(app.Documents().Count(), 2);
        // The document opened first, not the one whose view is current now.
        TKestrinDocument& doc = *documents[0];
        EXPECT_EQ(ObjectCount(doc), 2);
        EXPECT_EQ(doc.GetChangeCount(), 0);
        // One window takes the name; New View makes "[1]" and "[2]", in folder order.
        RString255 title;
        doc.DrawingWindowAt(1)->GetTitle(title);
        EXPECT_STREQ(title.CStr(), "first.kst");
        ASSERT_TRUE(doc.ProcessMenuCommand(kCommandNewView));
        ASSERT_TRUE(doc.ProcessMenuCommand(kCommandNewView));
        ASSERT_EQ(doc.DrawingWindowCount(), 3);
        // The first window is renamed as well: "first.kst" alone becomes "first.kst [1]" once
        // there is more than one window.
        for (std::int32_t k = 1; k <= 3; ++k) {
            doc.DrawingWindowAt(k)->GetTitle(title);
            EXPECT_EQ(std::string(title.CStr()), "first.kst [" + std::to_string(k) + "]");
        }
        // The Window menu lists the three windows by their titles.
        app.InvalidateWindowMenu();
        app.SetupWindowMenu();
        auto* bar = dynamic_cast<RTestMenuBar*>(ApplicationMenuBar());
        ASSERT_NE(bar, nullptr);
        std::vector<std::string> entries;
        for (const RTestMenuBar::RMenu* menu : bar->MenusInOrder())
            if (menu->id == kWindowMenuId)
                for (const RTestMenuBar::RItem& item : menu->items)
                    if (item.text.rfind("first.kst", 0) == 0) entries.push_back(item.text);
        EXPECT_EQ(entries, (std::vector<std::string>{"first.kst [1]", "first.kst [2]", "first.kst [3]"}));
        // The current view first, then the documents last to first, each
        // window in list order, none twice.
        std::vector<ViewTransform*> views;
        seam::ForEachEditingView(CollectView, &views);
        // The list is rebuilt by hand. The current view goes in first and is skipped when its own
        // document comes round. Three windows of the first document and one of the second make
        // four views.
        std::vector<ViewTransform*> expected{gEditingView};
        auto add = [&](TKestrinDocument& d) {
            for (std::int32_t k = 1; k <= d.DrawingWindowCount(); ++k) {
                TEditingView* v = MainViewOfWindow(d.DrawingWindowAt(k))->EditingView();
                if (std::find(expected.begin(), expected.end(), v) == expected.end()) expected.push_back(v);
            }
        };
        add(*documents[1]);
        add(doc);
        EXPECT_EQ(views, expected);
        EXPECT_EQ(views.size(), 4u);
        // Own types and foreign ones.
        EXPECT_FALSE(doc.NeedsConversion(RFourCharCode(kKestrinDocumentType)));
        EXPECT_TRUE(doc.NeedsConversion(RFourCharCode(FourCharCode("EPSF"))));
        RFileTypeList types;
        doc.GetFileTypes(30, &types);
        // The drawing's own type, then the formats the program writes.
        ASSERT_EQ(types.Count(), 4);
        EXPECT_EQ(types.At(1)->GetType().code, kKestrinDocumentType);
        EXPECT_EQ(types.At(2)->GetType().code, kIllustratorFileType);
        EXPECT_EQ(types.At(3)->GetType().code, kEPSFileType);
        EXPECT_EQ(types.At(4)->GetType().code, kMetafileFileType);
        // The image export command offers no types from the drawing document.
        RFileTypeList none;
        doc.GetFileTypes(kCommandExportImage, &none);
        EXPECT_EQ(none.Count(), 0);
    });
}

TEST_F(AppShellTest, AFailedRevertKeepsEveryObject) {
    const std::string path = WriteDrawing("revert.kst");
    RunWith([&](ScriptedApplication& app) {
        TKestrinDocument* opened = OpenDrawing(app, path);
        ASSERT_NE(opened, nullptr);
        TKestrinDocument& doc = *opened;
        ASSERT_EQ(ObjectCount(doc), 2);
        DocInfo* info = doc.GetDocInfo();
        // With its file gone the Revert must fail, and it must do so before it touches the
        // contents: the two objects are still there afterwards.
        std::filesystem::remove(path);
        EXPECT_NE(RTryCatch([&] { doc.Revert(); }), 0);
        EXPECT_EQ(doc.GetDocInfo(), info);
        EXPECT_EQ(doc.GetDocInfo(), info);
        EXPECT_EQ(ObjectCount(doc), 2);
        // A file that reads replaces the contents.
        WriteDrawing("revert.kst");
        EXPECT_EQ(RTryCatch([&] { doc.Revert(); }), 0);
        // A successful Revert refills the same DocInfo instead of making a new one, so pointers to
        // it stay good. Pointers to the objects in it are another matter, as these are read anew.
        EXPECT_EQ(doc.GetDocInfo(), info);
        EXPECT_EQ(ObjectCount(doc), 2);
    });
}

TEST_F(AppShellTest, TheEditingLayersSaveWritesTheDocumentAtOnce) {
    const std::string path = WriteDrawing("saved.kst");
    RunWith([&](ScriptedApplication& app) {
        TKestrinDocument* opened = OpenDrawing(app, path);
        ASSERT_NE(opened, nullptr);
        TKestrinDocument& doc = *opened;
        ASSERT_EQ(ObjectCount(doc), 2);
        // The second rectangle goes, and the save writes what is left.
        GraphComp* first = *ChildSlot(doc.GetDocInfo()->objects);
        GraphComp* second = first->next;
        // The links are cut on both sides before the deletion, so the first rectangle does not
        // keep a pointer to a deleted neighbour.
        first->next = nullptr;
        second->prev = nullptr;
        DeleteCompChain(&second);
        // The count is raised by hand, since taking the object out of the chain directly does not
        // go through an editing command. The save must bring it back to 0.
        doc.SetChangeCount(1);
        ASSERT_EQ(RTryCatch([&] { seam::SaveDocument(&doc); }), 0);
        EXPECT_EQ(doc.GetChangeCount(), 0);
        // The file is read into a separate document, so the count below shows what is on the disk
        // and not what is in memory.
        DocInfo reread("saved.kst", false);
        ASSERT_EQ(RTryCatch([&] {
                      RFileStream stream(path.c_str(), RStream::kModeRead, 4096);
                      reread.Read(stream);
                  }),
                  0);
        std::int32_t n = 0;
        for (GraphComp* layer = reread.objects; layer; layer = layer->next)
            for (GraphComp* c = *ChildSlot(layer); c; c = c->next) ++n;
        EXPECT_EQ(n, 1);
        reread.Clear();
    });
}

// A sink that fails in the middle of the walk.
class FailingSink final : public TDrawingSink {
public:
    void MoveTo(const RFixedPoint&, const TPaintStyle&) override {
        // Raises on the second MoveTo. With the two rectangles of the test drawing this falls
        // after output has begun and before the walk is done.
        if (++objects == 2) RaiseError(-39, 0);
    }
    int objects = 0;
};

TEST_F(AppShellTest, AnExportFailingMidWalkEndsItsProgressTask) {
    const std::string path = WriteDrawing("export.kst");
    RunWith([&](ScriptedApplication& app) {
        TKestrinDocument* opened = OpenDrawing(app, path);
        ASSERT_NE(opened, nullptr);
        TKestrinDocument& doc = *opened;
        FailingSink sink;
        // The sink's own code must come out of the export unchanged, and the progress task must be
        // closed on this path too; otherwise the global pointer would refer to a task that has
        // ended.
        EXPECT_EQ(RTryCatch([&] { doc.ExportWithProgress(RString15("Exporting"), sink); }), -39);
        EXPECT_GE(sink.objects, 2);
        EXPECT_EQ(gExportProgress, nullptr);
        EXPECT_FALSE(TProgressTask::IsProgressRunning());
        // A foreign type goes through the format dispatcher: an EPS file
        // written beside the target and put in its place.
        const std::string eps = folder_ + "/export.eps";
        { std::ofstream(eps, std::ios::binary) << "old"; }
        // The target already holds "old", so this write has to replace an existing file.
        std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
        file->SetPath(RString255(eps.c_str()), false);
        EXPECT_EQ(RTryCatch([&] { doc.WriteFile(*file, RFourCharCode(FourCharCode("EPSF"))); }), 0);
        std::ifstream in(eps, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The bytes that open a binary EPS file show that the old text has been replaced; the
        // absent file with the suffix shows that the temporary one was moved and not copied.
        EXPECT_EQ(bytes.substr(0, 4), "\xC5\xD0\xD3\xC6");
        EXPECT_FALSE(std::filesystem::exists(eps + kNewFileSuffix));
        EXPECT_EQ(gExportProgress, nullptr);
    });
}

TEST_F(AppShellTest, ABadCommandLineDocumentIsReportedAndOpensNothing) {
    {
        std::ofstream notes(folder_ + "/notes.txt");
        notes << "not a drawing\n";
    }
    std::filesystem::create_directory(folder_ + "/folder.kst");
    // Three ways to fail: a path that does not exist, a folder with the drawing's extension, and a
    // file whose contents are no drawing.
    for (const char* name : {"missing.kst", "folder.kst", "notes.txt"}) {
        ScriptedApplication::reports.clear();
        platform_.commandLineDocument = folder_ + "/" + name;
        platform_.events.assign({nullptr, nullptr});
        // Starts at -1, so a body that never ran would not pass for a count of zero. The program
        // must come up normally in spite of the bad document.
        std::int32_t documents = -1;
        RunWith([&](ScriptedApplication& app) { documents = app.Documents().Count(); });
        EXPECT_EQ(documents, 0) << name;
        // An ASSERT, because the next line reads the first entry.
        ASSERT_EQ(ScriptedApplication::reports.size(), 1u) << name;
        EXPECT_NE(ScriptedApplication::reports[0], 0) << name;
    }
}

TEST_F(AppShellTest, ADocumentReadInPartIsSavedOnlyUnderANewName) {
    const std::string path = WriteDrawing("partial.kst");
    const auto before = std::filesystem::last_write_time(path);
    RunWith([&](ScriptedApplication& app) {
        TKestrinDocument* opened = OpenDrawing(app, path);
        ASSERT_NE(opened, nullptr);
        TKestrinDocument& doc = *opened;
        // Set by hand in place of a damaged file. The change count then gives the Save something
        // to do.
        doc.GetDocInfo()->readIncomplete = true;
        doc.SetChangeCount(1);
        // Cleared so that a dialog found in the log below comes from this Save.
        platform_.shellLog.clear();
        // The user cancels the Save dialog: nothing is written.
        RTryCatch([&] { doc.Save(kCommandSave); });
        bool asked = false;
        for (const std::string& line : platform_.shellLog)
            if (line.rfind("save dialog", 0) == 0) asked = true;
        EXPECT_TRUE(asked);
        EXPECT_EQ(doc.GetChangeCount(), 1);
    });
    // Compared after the shut-down, so a write while closing would show as well.
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

// The name is cut at the first ".fbs" and not at the last dot: "Twist.fbs.bak" gives "Twist",
// while "a.fb" has no full match and stays whole. Null gives an empty name.
TEST(StrokePageNamesTest, TheFirstFbsInAnyCaseEndsTheName) {
    EXPECT_EQ(TKestrinDocument::StrokeNameOfFile("Twist.fbs.bak"), "Twist");
    EXPECT_EQ(TKestrinDocument::StrokeNameOfFile("Twist.FBS"), "Twist");
    EXPECT_EQ(TKestrinDocument::StrokeNameOfFile("Twist"), "Twist");
    EXPECT_EQ(TKestrinDocument::StrokeNameOfFile("a.fb"), "a.fb");
    EXPECT_EQ(TKestrinDocument::StrokeNameOfFile(nullptr), "");
}

TEST_F(AppShellTest, UntitledStrokePagesAreNumberedInTheOrderTheyAreNamed) {
    RunWith([&](ScriptedApplication&) {
        // The counter is shared by all documents and may have moved on already, so it is set back
        // to make the expected numbers hold.
        TKestrinDocument::UntitledStrokeCounter() = 1;
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i) {
            TKestrinDocument page(nullptr, RFourCharCode(kKestrinDocumentType), 0);
            // The kind decides how the untitled name is made, so it is set before the call. It
            // goes back to a plain drawing before the page is destroyed at the end of the turn.
            page.GetDocInfo()->kind = DocInfo::kStrokeDefinition;
            RString255 name;
            page.MakeUntitledName(name);
            names.emplace_back(name.CStr());
            page.GetDocInfo()->kind = DocInfo::kDrawing;
        }
        // Each page is gone before the next is named, yet the numbers go on: a number is not used
        // again when its page closes.
        EXPECT_EQ(names, (std::vector<std::string>{"Stroke 1", "Stroke 2", "Stroke 3"}));
    });
}

TEST_F(AppShellTest, ImageKindsAndTypesGoToTheImageModule) {
    RunWith([&](ScriptedApplication& app) {
        // The image module's answers: no module or movie kind for the type
        // (-30009), kinds it does not make (-1), image documents still to
        // come (-3).
        struct Case {
            std::int32_t kind;
            std::uint32_t type;
            std::int16_t error;
        };
        // Kind 20 is decided by the file type: "movi" and "imag" end in different codes, although
        // the kind is the same.
        const Case cases[] = {
            {21, kKestrinDocumentType, -30009}, {22, kKestrinDocumentType, -30009},
            {23, kKestrinDocumentType, -30009}, {1600, kKestrinDocumentType, -30009},
            {5113, kKestrinDocumentType, -1},   {6000, kKestrinDocumentType, -3},
            {11, kKestrinDocumentType, -3},     {20, FourCharCode("movi"), -30009},
            {20, FourCharCode("imag"), -1},
        };
        for (const Case& c : cases)
            EXPECT_EQ(RTryCatch([&] { app.MakeDocument(c.kind, nullptr, RFourCharCode(c.type)); }), c.error) << c.kind;
        // None of the refused kinds may leave a half-made document in the list.
        EXPECT_EQ(app.Documents().Count(), 0);
        // The image kinds' file types are the plug-ins', the program's kinds its own.
        RFileTypeList images;
        app.GetFileTypes(21, &images);
        // The extension has three letters, so its code is filled up with a zero to four
        // characters.
        EXPECT_NE(images.FindByExtensionCode(FourCharCode("BMP\0")), nullptr);
        EXPECT_EQ(images.FindByType(RFourCharCode(kKestrinDocumentType)), nullptr);
        RFileTypeList drawings;
        app.GetFileTypes(20, &drawings);
        EXPECT_NE(drawings.FindByType(RFourCharCode(kKestrinDocumentType)), nullptr);
    });
}

TEST_F(AppShellTest, AStrokeDefinitionFromABoxOpensItsOwnStrokePage) {
    const std::string path = WriteDrawing("strokes.kst");
    RunWith([&](ScriptedApplication& app) {
        TKestrinDocument* drawing = OpenDrawing(app, path);
        ASSERT_NE(drawing, nullptr);
        TEditingView* view = gEditingView;
        ASSERT_NE(view, nullptr);
        // A tool other than the Freehand Pen is chosen, so the check further down proves that
        // opening the page changed it.
        SelectTool(1111, false);
        // A box across the first rectangle, which the definition's art takes.
        const DevicePoint a = DocumentToDevice(*view, FloatPoint{-10.0f, 25.0f});
        const DevicePoint b = DocumentToDevice(*view, FloatPoint{60.0f, 25.0f});
        // Half the height of the box in pixels: a quarter of its width, but at least 8. If a point
        // were one pixel, the width of 70 would give 17.
        const std::int32_t half = std::max<std::int32_t>(8, std::abs(b.x - a.x) / 4);
        view->DefineStrokeFromBox(a.x, b.x, a.y - half, a.y + half);
        ASSERT_EQ(app.Documents().Count(), 2);
        EXPECT_TRUE(ScriptedApplication::reports.empty());
        // The dynamic cast gives null for a document of another class, which the next check
        // catches.
        auto* page = dynamic_cast<TKestrinDocument*>(static_cast<RDocument*>(app.Documents().At(2)));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page, drawing);
        DocInfo* info = page->GetDocInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->kind, DocInfo::kStrokeDefinition);
        ASSERT_NE(info->strokeDefinition, nullptr);
        EXPECT_STREQ(info->strokeDefinition->GetName(), "NoName");
        EXPECT_EQ(info->modified, 1);
        // The page has its own window with the page's tool, and its view is
        // the current one; the page is named after its definition.
        RWindow* window = page->DrawingWindowAt(1);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Identifier().code, kStrokePageWindowId);
        EXPECT_EQ(CurrentTool(), kFreehandPenTool);
        EXPECT_NE(gEditingView, view);
        // The new view must be tied to the page's own contents, not to those of the drawing it
        // came from.
        EXPECT_EQ(gEditingView->CurrentDocInfo(), info);
        RString255 title;
        window->GetTitle(title);
        EXPECT_STREQ(title.CStr(), "NoName");
        // The page counts as changed, so the count is cleared to let the shut-down go through
        // without a question about saving.
        page->SetChangeCount(0);
    });
}

TEST_F(AppShellTest, EditStrokeOpensACopyOfTheCurrentStrokesDefinition) {
    RunWith([&](ScriptedApplication& app) {
        ASSERT_NE(gEdState, nullptr);
        // The current attributes are global. They are put back at the end of the body, before the
        // stroke made below is destroyed, so that they do not keep a pointer to it.
        const GraphAttr saved = gEdState->currentAttributes;
        // Without a current stroke there is nothing to edit.
        EXPECT_EQ(TKestrinApplication::CurrentStrokeDefinition(), nullptr);
        // The command counts as handled even with no stroke to edit; it opens no document.
        EXPECT_TRUE(app.ProcessMenuCommand(kCommandEditStroke));
        EXPECT_EQ(app.Documents().Count(), 0);
        // A stroke of one square's art as the current stroke.
        const FloatPoint square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        auto* art = new PathComp();
        art->InitFromPoints(PathComp::kPolyline, 4, square, nullptr, nullptr, true);
        // The definition's bounds, 0 to 2 both ways, are those of the square. The definition takes
        // the art as a plain pointer, and the test does not delete it.
        auto stroke = std::make_unique<StrkDefComp>(0, 0, 2, 2, art, nullptr, nullptr);
        stroke->SetName("Twist");
        gEdState->currentAttributes.SetStroke(stroke.get());
        EXPECT_EQ(TKestrinApplication::CurrentStrokeDefinition(), stroke.get());
        EXPECT_TRUE(app.ProcessMenuCommand(kCommandEditStroke));
        ASSERT_EQ(app.Documents().Count(), 1);
        auto* page = dynamic_cast<TKestrinDocument*>(static_cast<RDocument*>(app.Documents().At(1)));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->GetDocInfo(), nullptr);
        // The page must work on its own copy: another address with the same name, while the
        // current attributes still point to the original. Edits on the page thus leave the stroke
        // in use alone.
        const StrkDefComp* copy = page->GetDocInfo()->strokeDefinition;
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, stroke.get());
        EXPECT_STREQ(copy->GetName(), "Twist");
        EXPECT_EQ(gEdState->currentAttributes.StrokeDefinition(), stroke.get());
        page->SetChangeCount(0);
        gEdState->currentAttributes = saved;
    });
}

}  // namespace

namespace {

// A foreign file read into a drawing: an Illustrator file's paths join the
// document's objects, after its own.
TEST_F(AppShellTest, AnIllustratorFileImportsIntoTheDrawing) {
    const std::string path = WriteDrawing("import.kst");
    const std::string art = folder_ + "/art.ai";
    {
        RMemoryStream stream;
        {
            // The writer has its own block, so it is finished and destroyed before the stream's
            // text is taken for the file.
            TIllustratorWriter writer(stream);
            TBoundsAttr bounds;
            bounds.maxH = DoubleToFixed(100);
            bounds.maxV = DoubleToFixed(100);
            writer.BeginDocument(bounds);
            TPaintStyle style;
            style.hasFill = 1;
            style.fillColor.SetRGB(DoubleToFixed(1), DoubleToFixed(0), DoubleToFixed(0));
            writer.MoveTo(RFixedPoint(DoubleToFixed(10), DoubleToFixed(10)), style);
            writer.LineTo(RFixedPoint(DoubleToFixed(60), DoubleToFixed(10)));
            writer.LineTo(RFixedPoint(DoubleToFixed(60), DoubleToFixed(40)));
            // The last point is the first one again, which closes the triangle before the path
            // ends.
            writer.LineTo(RFixedPoint(DoubleToFixed(10), DoubleToFixed(10)));
            writer.EndPath();
            writer.EndDocument();
        }
        std::ofstream(art, std::ios::binary) << stream.Text();
    }
    RunWith([&](ScriptedApplication& app) {
        TKestrinDocument* opened = OpenDrawing(app, path);
        ASSERT_NE(opened, nullptr);
        const std::int32_t before = ObjectCount(*opened);
        std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
        file->SetPath(RString255(art.c_str()), false);
        ASSERT_EQ(RTryCatch([&] { opened->ReadFile(*file, RFourCharCode(kIllustratorFileType)); }), 0);
        // Growth is checked and not an exact number, so the test does not depend on how the reader
        // arranges what it adds.
        EXPECT_GT(ObjectCount(*opened), before);
        EXPECT_EQ(gFileProgressTask, nullptr);
        // A type no reader takes is refused and adds nothing.
        const std::int32_t now = ObjectCount(*opened);
        // The same readable file is offered under an unknown type, so the refusal comes from the
        // type and not from the contents.
        EXPECT_EQ(RTryCatch([&] { opened->ReadFile(*file, RFourCharCode(FourCharCode("QQQQ"))); }),
                  kErrUnsupportedFormat);
        EXPECT_EQ(ObjectCount(*opened), now);
    });
}

}  // namespace
