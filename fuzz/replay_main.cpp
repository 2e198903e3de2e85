// Replays inputs through one fuzz target without libFuzzer, as libFuzzer's
// -runs=0 does: every file named, and every file of every folder named (in
// name order), goes through LLVMFuzzerTestOneInput once. Arguments that start
// with '-' (libFuzzer's flags) are accepted and ignored. The dev preset's
// tests run it over each target's seeds, so an input that once found a fault
// keeps guarding against it under the sanitizers. A run that finds no input
// fails: a misplaced seed folder must not pass for a clean one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> ReadInput(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.empty() || argument[0] == '-') continue;
        const std::filesystem::path path(argument);
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (std::filesystem::is_regular_file(path)) {
            inputs.push_back(path);
        } else {
            std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", argument.c_str());
            return 1;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 1;
    }
    for (const std::filesystem::path& path : inputs) {
        const std::vector<std::uint8_t> data = ReadInput(path);
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.filename().c_str(), data.size());
        // An empty vector's data() may be nil; libFuzzer passes a valid pointer.
        static const std::uint8_t kNothing = 0;
        LLVMFuzzerTestOneInput(data.empty() ? &kNothing : data.data(), data.size());
    }
    std::fprintf(stderr, "replay: %zu inputs, all clean\n", inputs.size());
    return 0;
}
