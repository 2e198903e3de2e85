// Writing and reading an object text of 100,000 path nodes: through a memory
// stream against std::to_chars / std::from_chars of the same numbers, and
// through a file stream against fwrite / fread of the same bytes. Saving and
// opening a large document (DocInfo::Write and Read through a file stream)
// against the same two.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "bench/bench_document.h"
#include "drawing/format/object_format.h"
#include "drawing/model/clone.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "editing/document/doc_info.h"
#include "drawing/model/path_comp.h"

namespace bench {
namespace {

// 20 paths of 5,000 nodes give 100,000 nodes, and so 200,000 floats in numbers_.
constexpr int kPaths = 20;
constexpr int kNodesPerPath = 5000;

// The list: 20 paths of 5,000 random points of drawing sizes.
class TextScene {
public:
    TextScene() {
        // A fixed seed gives the same points on each run, which keeps results comparable between
        // runs.
        std::mt19937 random(1919);
        std::uniform_real_distribution<float> any(-3000.0f, 3000.0f);
        // tail is the address of the pointer to fill next: head_ at first, then the next field of
        // the path just added. The first path thus needs no special case.
        GraphComp** tail = &head_;
        for (int path = 0; path < kPaths; ++path) {
            std::vector<FloatPoint> points;
            // Braces evaluate from left to right, so x is always drawn before y and the sequence
            // is well defined.
            for (int i = 0; i < kNodesPerPath; ++i) points.push_back({any(random), any(random)});
            for (const FloatPoint& p : points) numbers_.insert(numbers_.end(), {p.x, p.y});
            auto* p = new PathComp();
            p->InitFromPoints(PathComp::kPolyline, kNodesPerPath, points.data(), nullptr, nullptr, false);
            *tail = p;
            tail = &p->next;
        }
        // The list is written once here. The text serves as input to the reading cases and its
        // size as the byte count of the writing cases.
        RMemoryStream out;
        WriteCompList(out, head_);
        text_ = out.Text();
    }
    // The scene owns the chain; Head lends it out, and callers must not delete it.
    ~TextScene() { DeleteCompChain(&head_); }
    TextScene(const TextScene&) = delete;
    TextScene& operator=(const TextScene&) = delete;

    GraphComp* Head() const { return head_; }
    const std::string& Text() const { return text_; }
    const std::vector<float>& Numbers() const { return numbers_; }

private:
    GraphComp* head_ = nullptr;
    std::string text_;
    std::vector<float> numbers_;
};

const TextScene& Scene() {
    // Built on the first call, not at registration, so a filtered run that skips these cases does
    // not pay for it. The cases call Scene before their timed loops.
    static const TextScene scene;
    return scene;
}

// The process id keeps two runs at the same time from writing the same file.
std::string TempPath() { return "/tmp/kestrin_bench_text_" + std::to_string(getpid()) + ".txt"; }

// The yardsticks every text case shares: the C++ library formatting and
// parsing the case's numbers, and stdio writing and reading its text as a
// file at `path`; each counts the bytes of the case's text.
void LibraryFormat(benchmark::State& state, const std::vector<float>& numbers, std::size_t textSize) {
    // 64 extra bytes for each number is far more than the shortest form of a float and its space
    // need, so to_chars cannot run out of room and its error code is not read.
    std::vector<char> text(textSize + 64 * numbers.size());
    for (auto _ : state) {
        char* p = text.data();
        for (const float v : numbers) {
            // to_chars adds no terminator; ptr is just past the last digit, where the separating
            // space goes.
            p = std::to_chars(p, text.data() + text.size(), v).ptr;
            *p++ = ' ';
        }
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(textSize));
}

void LibraryParse(benchmark::State& state, const std::vector<float>& values, std::size_t textSize) {
    // The input is built before timing with a space after each number, the last one included; the
    // loop below relies on that final space.
    std::string numbers;
    char buffer[64];
    for (const float v : values) {
        numbers.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
        numbers += ' ';
    }
    for (auto _ : state) {
        const char* p = numbers.data();
        const char* end = p + numbers.size();
        float sum = 0;
        while (p < end) {
            float v = 0;
            // The + 1 steps over the space. For "1.5 2 " p goes from 0 to 4 and then to 6, which
            // is the size, so the loop ends exactly at end.
            p = std::from_chars(p, end, v).ptr + 1;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    // The bytes are those of the case's full text, not of the shorter numbers string, so the rate
    // compares directly with the other sides.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(textSize));
}

void WriteWholeFile(const std::string& path, const std::string& text) {
    // "wb" truncates the file, so repeated passes rewrite the same bytes instead of appending to
    // them.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void StdioWriteText(benchmark::State& state, const std::string& text, const std::string& path) {
    for (auto _ : state) WriteWholeFile(path, text);
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void StdioReadText(benchmark::State& state, const std::string& text, const std::string& path) {
    // The file is written and the buffer allocated before timing; a pass covers opening, reading
    // and closing.
    WriteWholeFile(path, text);
    std::vector<char> bytes(text.size());
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void KestrinWriteMemory(benchmark::State& state) {
    const TextScene& scene = Scene();
    for (auto _ : state) {
        // A new stream in each pass starts from offset 0, so its construction and destruction are
        // part of the time.
        RMemoryStream out;
        WriteCompList(out, scene.Head());
        benchmark::DoNotOptimize(out.Offset());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(scene.Text().size()));
}

void LibraryWrite(benchmark::State& state) { LibraryFormat(state, Scene().Numbers(), Scene().Text().size()); }

void KestrinReadMemory(benchmark::State& state) {
    const TextScene& scene = Scene();
    for (auto _ : state) {
        RMemoryStream in(scene.Text().c_str());
        GraphComp* head = nullptr;
        ReadComp(in, &head, false);
        // Each pass frees what it read, so memory does not grow with the number of passes. The
        // reading time therefore includes deleting the objects.
        DeleteCompChain(&head);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(scene.Text().size()));
}

void LibraryRead(benchmark::State& state) { LibraryParse(state, Scene().Numbers(), Scene().Text().size()); }

void KestrinWriteFile(benchmark::State& state) {
    const TextScene& scene = Scene();
    const std::string path = TempPath();
    for (auto _ : state) {
        RFileStream out(path.c_str(), RStream::kModeWrite, kFileStreamBufferSize);
        WriteCompList(out, scene.Head());
        // Closed explicitly inside the timed part, as the stdio side also closes its file in each
        // pass.
        out.Close();
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(scene.Text().size()));
}

void StdioWrite(benchmark::State& state) { StdioWriteText(state, Scene().Text(), TempPath()); }

void WriteTextFile(const std::string& path) { WriteWholeFile(path, Scene().Text()); }

void KestrinReadFile(benchmark::State& state) {
    const std::string path = TempPath();
    // The input comes from WriteWholeFile, so both file-reading cases read identical bytes.
    WriteTextFile(path);
    for (auto _ : state) {
        RFileStream in(path.c_str(), RStream::kModeRead, kFileStreamBufferSize);
        GraphComp* head = nullptr;
        ReadComp(in, &head, false);
        DeleteCompChain(&head);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Scene().Text().size()));
}

void StdioRead(benchmark::State& state) { StdioReadText(state, Scene().Text(), TempPath()); }

// ---- The document file ----

constexpr int kDocumentLayers = 3;
// Also the divisor that spreads the clones over the paths in DocumentScene.
constexpr int kDocumentClones = 500;

// Copies of the view_draw scene's groups, chained; the caller owns them.
GraphComp* CopyViewDrawGroups() {
    // Stays null when the view document has no groups, and the function then returns null.
    GraphComp* first = nullptr;
    GraphComp* last = nullptr;
    for (GraphComp* group = ViewDocument().First(); group; group = group->next) {
        // release gives up the smart pointer's ownership, and from here the copy is held by the
        // chain alone.
        GraphComp* copy = group->Duplicate(0).release();
        // Both links are set anew, so the copy joins this chain; its next is filled in when the
        // following group is copied.
        copy->prev = last;
        copy->next = nullptr;
        (last ? last->next : first) = copy;
        last = copy;
    }
    return first;
}

// The pointers are borrowed from the view document. Their order matters, because DocumentScene
// matches them to the named copies by index.
std::vector<GradDef*> ViewDrawGradients() {
    std::vector<GradDef*> gradients;
    for (const auto& gradient : ViewDocument().Gradients()) gradients.push_back(gradient.get());
    return gradients;
}

// The view_draw scene as a document: its 200 groups in three layers, its four
// gradients named (LOCALDEF entries) and 500 clones of its paths in the last
// layer (DEPENDENCY lines).
class DocumentScene {
public:
    DocumentScene() : document_("Large", false) {
        // An existing global store is used as it is. Otherwise one is made and installed, and a
        // non-null ownStore_ later tells the destructor to take it down.
        if (!gGradientStore) {
            ownStore_ = std::make_unique<GradientStore>(nullptr);
            gGradientStore = ownStore_.get();
        }
        std::vector<GradDef*> scene = ViewDrawGradients();
        std::vector<GradDef*> named;
        for (std::size_t i = 0; i < scene.size(); ++i) {
            std::unique_ptr<GradDef> copy(static_cast<GradDef*>(scene[i]->Clone().release()));
            copy->SetName(("Scene " + std::to_string(i)).c_str());
            // The owner is the id that the destructor passes to RemoveDocument, which ties these
            // gradients to this document.
            copy->owner = document_.Id();
            // The pointer that Add returns is kept, since ownership has moved to the store.
            // named[i] stays the counterpart of scene[i].
            named.push_back(static_cast<GradDef*>(gGradientStore->Add(std::move(copy))));
        }
        GraphComp* groups = CopyViewDrawGroups();
        std::vector<GraphComp*> all;
        for (GraphComp* g = groups; g; g = g->next) all.push_back(g);
        GraphComp** tail = &document_.objects;
        GraphComp* previousLayer = nullptr;
        for (int l = 0; l < kDocumentLayers; ++l) {
            // Multiplying before dividing spreads the remainder: 200 groups are cut at 0, 66, 133
            // and 200, giving layers of 66, 67 and 67. At least three groups are needed, or a
            // layer's range would be empty.
            const std::size_t from = all.size() * static_cast<std::size_t>(l) / kDocumentLayers;
            const std::size_t to = all.size() * static_cast<std::size_t>(l + 1) / kDocumentLayers;
            // The chain is cut at both ends of the range, so each layer gets a list of its own
            // that ends in null and does not run on into the next layer.
            all[from]->prev = nullptr;
            all[to - 1]->next = nullptr;
            auto* layer = new Layer(all[from], nullptr, nullptr, true);
            layer->SetName(("Layer " + std::to_string(l + 1)).c_str());
            layer->prev = previousLayer;
            *tail = layer;
            tail = &layer->next;
            previousLayer = layer;
        }
        // The named gradients in the scene's places; the paths' numbers.
        std::vector<PathComp*> paths;
        CompIter walk;
        // Starts at the layers and enters groups, so paths nested inside them are reached as well.
        // The clones are added after this walk and do not appear in it.
        for (GraphComp* c = walk.First(document_.objects, walk::kEnterGroups); c; c = walk.Next()) {
            auto* path = dynamic_cast<PathComp*>(c);
            if (!path) continue;
            paths.push_back(path);
            for (std::size_t i = 0; i < scene.size(); ++i)
                if (path->attr.FillKind() == GraphAttr::kFillGradient && path->attr.fill.gradient == scene[i])
                    path->attr.SetFillGradient(named[i]);
            // Only path nodes are collected, as x and y in turn; the clones add no numbers of
            // their own.
            for (std::int32_t n = 0; n < path->NodeCount(); ++n)
                numbers_.insert(numbers_.end(), {path->Nodes()[n].x, path->Nodes()[n].y});
        }
        // previousLayer is the last layer made by now. Its chain holds at least one group, so the
        // search for the end can start without a null check.
        GraphComp** lastLayerChain = ChildSlot(previousLayer);
        GraphComp* last = *lastLayerChain;
        while (last->next) last = last->next;
        for (int i = 0; i < kDocumentClones; ++i) {
            // Picks sources evenly across the paths: with 1,000 paths, clone 1 takes path 2 and
            // clone 499 takes path 998. There must be at least one path.
            auto* clone = new Clone(paths[paths.size() * static_cast<std::size_t>(i) / kDocumentClones]);
            // Appended at the end of the last layer, so each clone comes after its source in
            // document order.
            last->next = clone;
            clone->prev = last;
            last = clone;
        }
        // Written after the clones are in place, so the text and its byte count include them.
        RMemoryStream out;
        document_.Write(out);
        text_ = out.Text();
    }
    ~DocumentScene() {
        // The objects go first, because their fills point at gradients that RemoveDocument takes
        // out of the store. The global pointer is reset last, before ownStore_ is destroyed with
        // the members, so it is not left dangling.
        document_.Clear();
        gGradientStore->RemoveDocument(document_.Id());
        if (ownStore_) gGradientStore = nullptr;
    }
    DocumentScene(const DocumentScene&) = delete;
    DocumentScene& operator=(const DocumentScene&) = delete;

    DocInfo& Document() { return document_; }
    const std::string& Text() const { return text_; }
    const std::vector<float>& Numbers() const { return numbers_; }

private:
    // Declared before document_, so it is destroyed after it and the store outlives the document.
    std::unique_ptr<GradientStore> ownStore_;
    DocInfo document_;
    std::string text_;
    std::vector<float> numbers_;
};

DocumentScene& Documents() {
    // The first call may also install gGradientStore, which then stays in place for the life of
    // this object.
    static DocumentScene scene;
    return scene;
}

std::string DocumentPath() { return "/tmp/kestrin_bench_document_" + std::to_string(getpid()) + ".txt"; }

void KestrinDocumentSave(benchmark::State& state) {
    DocumentScene& scene = Documents();
    const std::string path = DocumentPath();
    for (auto _ : state) {
        RFileStream out(path.c_str(), RStream::kModeWrite, kFileStreamBufferSize);
        scene.Document().Write(out);
        out.Close();
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(scene.Text().size()));
}

void LibraryDocumentSave(benchmark::State& state) {
    // The numbers are the path coordinates alone, while the byte count is that of the whole
    // document text.
    LibraryFormat(state, Documents().Numbers(), Documents().Text().size());
}

void StdioDocumentSave(benchmark::State& state) { StdioWriteText(state, Documents().Text(), DocumentPath()); }

void WriteDocumentFile(const std::string& path) { WriteWholeFile(path, Documents().Text()); }

void KestrinDocumentOpen(benchmark::State& state) {
    // Besides the text, this call makes sure that gGradientStore is set before the loop uses it.
    DocumentScene& scene = Documents();
    const std::string path = DocumentPath();
    WriteDocumentFile(path);
    for (auto _ : state) {
        // A new document for each pass; building and clearing it are part of the measured time.
        DocInfo document("Opened", false);
        RFileStream in(path.c_str(), RStream::kModeRead, kFileStreamBufferSize);
        document.Read(in);
        benchmark::DoNotOptimize(document.objects);
        // The same order as in ~DocumentScene: objects first, then their gradients. Without the
        // removal, the store could gather another set of gradients in each pass.
        document.Clear();
        gGradientStore->RemoveDocument(document.Id());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(scene.Text().size()));
}

void LibraryDocumentOpen(benchmark::State& state) {
    LibraryParse(state, Documents().Numbers(), Documents().Text().size());
}

void StdioDocumentOpen(benchmark::State& state) { StdioReadText(state, Documents().Text(), DocumentPath()); }

// Only function pointers are stored here, so neither scene is built until a case that uses it
// runs.
[[maybe_unused]] const bool kRegistered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"text_write/kestrin", KestrinWriteMemory}, {"text_write/library", LibraryWrite},
        {"text_read/kestrin", KestrinReadMemory},   {"text_read/library", LibraryRead},
        {"text_write_file/kestrin", KestrinWriteFile}, {"text_write_file/stdio", StdioWrite},
        {"text_read_file/kestrin", KestrinReadFile},   {"text_read_file/stdio", StdioRead},
        {"document_save/kestrin", KestrinDocumentSave}, {"document_save/library", LibraryDocumentSave},
        {"document_save/stdio", StdioDocumentSave},     {"document_open/kestrin", KestrinDocumentOpen},
        {"document_open/library", LibraryDocumentOpen}, {"document_open/stdio", StdioDocumentOpen},
    };
    // Real time is measured, so time spent waiting on the file system counts, which CPU time would
    // leave out.
    for (const auto& [name, f] : cases) benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
