// What the export formats cost on a document of 10,000 paths (the start of
// the view case's document: stars, smooth curves and polylines, gradient
// fills, clipping groups): the EPS writer, the Illustrator writer and the
// metafile export into a memory stream, and the Illustrator reader and the
// metafile import into an import builder from the writers' output. The yardsticks, in the same run:
// Ghostscript interpreting the same EPS file and the same Illustrator file
// after the test prolog (its processor time, that of an empty file taken
// off, so Ghostscript's start-up is not counted), the object text format
// writing and reading the same document, and libwmf reading the same
// metafile bytes.
#include <benchmark/benchmark.h>

#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_document.h"
#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/format/object_format.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "formats/illustrator/ai_reader.h"
#include "formats/illustrator/ai_writer.h"
#include "formats/illustrator/eps_writer.h"
#include "formats/import/import_builder.h"
#include "formats/metafile/metafile_import.h"
#include "formats/metafile/metafile_sink.h"
#include "render/document_walker.h"

extern char** environ;

namespace bench {
namespace {

constexpr int kFormatsPaths = 10000;

const LargeDocument& FormatsDocument() {
    static const LargeDocument document(kFormatsPaths);
    return document;
}

// The writer's text of the document (nil: an empty document).
template <typename Writer, typename... Args>
std::string Written(GraphComp* first, Args&&... args) {
    RMemoryStream stream;
    Writer writer(stream, std::forward<Args>(args)...);
    WalkDocument(first, writer, nullptr, nullptr);
    return stream.Text();
}

// The EPS form the export makes: with the binary header, not flipped.
std::string EpsText(GraphComp* first) { return Written<TEPSWriter>(first, true, false); }
std::string AiText(GraphComp* first) { return Written<TIllustratorWriter>(first); }

const std::string& DocumentEps() {
    static const std::string text = EpsText(FormatsDocument().First());
    return text;
}
const std::string& DocumentAi() {
    static const std::string text = AiText(FormatsDocument().First());
    return text;
}

// A folder of its own under /tmp for the files Ghostscript reads, gone at
// exit.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/kestrin_formats_bench_XXXXXX";
        if (const char* made = mkdtemp(pattern)) path_ = made;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The file of that name holding the bytes ("" when the folder is missing).
    std::string Write(const std::string& name, const std::string& bytes) const {
        if (path_.empty()) return {};
        const std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::string path_;
};

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

constexpr const char* kGhostscript = "/usr/bin/gs";

// Runs Ghostscript over the files with no output device (nullpage), its
// messages thrown away; answers the processor seconds it took (user and
// system, so that a busy machine does not count), or -1 when it failed.
double GhostscriptSeconds(const std::vector<std::string>& files) {
    std::vector<std::string> args = {kGhostscript, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage"};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, kGhostscript, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds(usage.ru_utime) + seconds(usage.ru_stime) : -1;
}

// Ghostscript's processor time for the document's file less its time for
// the empty document's, run in turns so that both see the same machine.
void GhostscriptCase(benchmark::State& state, const std::vector<std::string>& prolog, const std::string& file,
                     const std::string& empty) {
    if (access(kGhostscript, X_OK) != 0) {
        state.SkipWithError("Ghostscript (gs) is not installed");
        return;
    }
    if (file.empty() || empty.empty()) {
        state.SkipWithError("no scratch folder for Ghostscript's files");
        return;
    }
    std::vector<std::string> withFile = prolog, withEmpty = prolog;
    withFile.push_back(file);
    withEmpty.push_back(empty);
    for (auto _ : state) {
        const double base = GhostscriptSeconds(withEmpty);
        const double full = GhostscriptSeconds(withFile);
        if (base < 0 || full < 0) {
            state.SkipWithError("Ghostscript refused the file");
            return;
        }
        state.SetIterationTime(std::max(full - base, 0.0));
    }
    state.SetItemsProcessed(state.iterations() * kFormatsPaths);
}

// ---- EPS.

void KestrinEpsWrite(benchmark::State& state) {
    GraphComp* first = FormatsDocument().First();
    for (auto _ : state) {
        RMemoryStream stream;
        TEPSWriter writer(stream, true, false);
        WalkDocument(first, writer, nullptr, nullptr);
        benchmark::DoNotOptimize(stream.Offset());
    }
    state.SetItemsProcessed(state.iterations() * kFormatsPaths);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(DocumentEps().size()));
}

void GhostscriptEps(benchmark::State& state) {
    const std::string file = Scratch().Write("document.eps", DocumentEps());
    const std::string empty = Scratch().Write("empty.eps", EpsText(nullptr));
    GhostscriptCase(state, {}, file, empty);
}

// ---- Illustrator.

void KestrinAiWrite(benchmark::State& state) {
    GraphComp* first = FormatsDocument().First();
    for (auto _ : state) {
        RMemoryStream stream;
        TIllustratorWriter writer(stream);
        WalkDocument(first, writer, nullptr, nullptr);
        benchmark::DoNotOptimize(stream.Offset());
    }
    state.SetItemsProcessed(state.iterations() * kFormatsPaths);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(DocumentAi().size()));
}

// The object text format writing the same document.
void TextWrite(benchmark::State& state) {
    GraphComp* first = FormatsDocument().First();
    for (auto _ : state) {
        RMemoryStream stream;
        WriteCompList(stream, first);
        benchmark::DoNotOptimize(stream.Offset());
    }
    state.SetItemsProcessed(state.iterations() * kFormatsPaths);
}

// A document of one layer, and the definition stores the builder files the
// gradients in (fresh for every read, so names never pile up).
class ImportDocument {
public:
    ImportDocument() : savedGradients_(gGradientStore), savedPatterns_(gPatternStore) {
        gGradientStore = new GradientStore(nullptr);
        gPatternStore = new PatternStore(nullptr);
        auto* layer = new Layer(nullptr, nullptr, nullptr, true);
        layer->SetName("User");
        list_.Append(layer);
    }
    ~ImportDocument() {
        DeleteCompChain(&head_);
        delete gGradientStore;
        delete gPatternStore;
        gGradientStore = savedGradients_;
        gPatternStore = savedPatterns_;
    }
    ImportDocument(const ImportDocument&) = delete;
    ImportDocument& operator=(const ImportDocument&) = delete;

    TImportTarget Target() {
        TImportTarget target;
        target.topLevel = &list_;
        target.document = 1;
        target.paperWidth = 612;
        target.paperHeight = 792;
        return target;
    }
    GraphComp* Head() const { return head_; }

private:
    GradientStore* savedGradients_;
    PatternStore* savedPatterns_;
    GraphComp* head_ = nullptr;
    CompList list_{&head_};
};

void KestrinAiRead(benchmark::State& state) {
    const std::string& text = DocumentAi();
    for (auto _ : state) {
        ImportDocument document;
        {
            TImportBuilder builder(document.Target());
            RMemoryStream in(text.c_str());
            ReadIllustrator(in, builder, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(document.Head());
    }
    state.SetItemsProcessed(state.iterations() * kFormatsPaths);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Ghostscript interpreting the Illustrator file after the tests' prolog,
// which gives the procedure sets and operators the file uses.
void GhostscriptAi(benchmark::State& state) {
    const std::string prolog = std::string(KESTRIN_SOURCE_DIR) + "/formats/tests/data/ai_prolog.ps";
    const std::string file = Scratch().Write("document.ai", DocumentAi());
    const std::string empty = Scratch().Write("empty.ai", AiText(nullptr));
    GhostscriptCase(state, {prolog}, file, empty);
}

// The object text format reading the same document back.
void TextRead(benchmark::State& state) {
    RMemoryStream out;
    WriteCompList(out, FormatsDocument().First());
    const std::string text = out.Text();
    for (auto _ : state) {
        RMemoryStream in(text.c_str());
        GraphComp* head = nullptr;
        ReadComp(in, &head, false);
        DeleteCompChain(&head);
    }
    state.SetItemsProcessed(state.iterations() * kFormatsPaths);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// ---- Windows metafile.

std::string MetafileBytes(GraphComp* first) {
    RMemoryStream stream;
    {
        RMetafileSink sink(&stream, true, false);
        WalkDocument(first, sink, nullptr, nullptr);
    }
    return stream.Text();
}

void KestrinMetafileWrite(benchmark::State& state) {
    GraphComp* first = FormatsDocument().First();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        RMemoryStream stream;
        {
            RMetafileSink sink(&stream, true, false);
            WalkDocument(first, sink, nullptr, nullptr);
        }
        bytes = stream.Offset();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kFormatsPaths);
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The metafile import of the same export into an import builder over a
// fresh document, against libwmf's scan of the same bytes below.
void KestrinMetafileRead(benchmark::State& state) {
    std::string bytes = MetafileBytes(FormatsDocument().First());
    for (auto _ : state) {
        ImportDocument document;
        {
            TImportBuilder builder(document.Target());
            RMemoryStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
            ImportMetafile(in, builder, false);
        }
        benchmark::DoNotOptimize(document.Head());
    }
    state.SetItemsProcessed(state.iterations() * kFormatsPaths);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// libwmf reading the same bytes as wmf2svg begins: the API with its SVG
// device, the bytes opened in memory and scanned (every record read, the
// picture's bounds found).
void LibwmfRead(benchmark::State& state) {
    std::string bytes = MetafileBytes(FormatsDocument().First());
    for (auto _ : state) {
        wmfAPI_Options options{};
        options.function = wmf_svg_function;
        wmfAPI* api = nullptr;
        if (wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR, &options) !=
            wmf_E_None) {
            if (api) wmf_api_destroy(api);
            state.SkipWithError("wmf_api_create failed");
            return;
        }
        wmfD_Rect bounds{};
        const bool read = wmf_mem_open(api, reinterpret_cast<unsigned char*>(bytes.data()),
                                       static_cast<long>(bytes.size())) == wmf_E_None &&
                          wmf_scan(api, 0, &bounds) == wmf_E_None;
        wmf_mem_close(api);
        wmf_api_destroy(api);
        if (!read) {
            state.SkipWithError("libwmf refused the metafile");
            return;
        }
        benchmark::DoNotOptimize(bounds);
    }
    state.SetItemsProcessed(state.iterations() * kFormatsPaths);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK(KestrinEpsWrite)->Name("eps_write/kestrin")->Unit(benchmark::kMillisecond);
BENCHMARK(GhostscriptEps)->Name("eps_write/ghostscript")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(KestrinAiWrite)->Name("ai_write/kestrin")->Unit(benchmark::kMillisecond);
BENCHMARK(TextWrite)->Name("ai_write/objtext")->Unit(benchmark::kMillisecond);
BENCHMARK(KestrinAiRead)->Name("ai_read/kestrin")->Unit(benchmark::kMillisecond);
BENCHMARK(GhostscriptAi)->Name("ai_read/ghostscript")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(TextRead)->Name("ai_read/objtext")->Unit(benchmark::kMillisecond);
BENCHMARK(KestrinMetafileWrite)->Name("wmf_write/kestrin")->Unit(benchmark::kMillisecond);
BENCHMARK(LibwmfRead)->Name("wmf_write/libwmf")->Unit(benchmark::kMillisecond);
BENCHMARK(KestrinMetafileRead)->Name("wmf_read/kestrin")->Unit(benchmark::kMillisecond);
BENCHMARK(LibwmfRead)->Name("wmf_read/libwmf")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
