// kestrin_rescomp: compiles resource sources into a resource map.
//
//     kestrin_rescomp -o kestrin.DTA [--depfile file.d] source.rdef ...
//
// The map is written beside the output and renamed over it only when
// complete, so a failed compile leaves the former file as it was.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "tools/resource_compiler.h"

namespace {

// Returns 2, while a failed compile or write returns 1, so a build script can tell a wrong command
// line from bad input.
int Usage() {
    std::fprintf(stderr, "usage: kestrin_rescomp -o output [--depfile file] source...\n");
    return 2;
}

// Returns false on failure and prints nothing; the caller words the message. The temporary name
// only adds a suffix to `path`, so both names share a directory and the rename need not cross file
// systems.
bool WriteFile(const std::string& path, const void* bytes, std::size_t size) {
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(static_cast<const char*>(bytes), std::streamsize(size));
        // Closed by hand before the second test: buffered bytes may reach the disk only here, and
        // the destructor would drop such an error, letting a short file be renamed into place.
        out.close();
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// A Makefile rule for the build, with absolute paths: the output depends on
// every source and on every file the sources included.
std::string DependencyRule(const std::string& output, const std::vector<std::string>& files) {
    auto escaped = [](const std::string& path) {
        std::string text;
        for (char c : path) {
            if (c == ' ' || c == '#' || c == '\\') text.push_back('\\');
            if (c == '$') text.push_back('$');
            text.push_back(c);
        }
        return text;
    };
    // The error_code overload doesn't throw; on failure it gives an empty path, and the path is
    // used as given. Normalising is textual, so `/x/a/../b` becomes `/x/b` without a look at the
    // disk.
    auto absolute = [](const std::string& path) {
        std::error_code ignored;
        std::filesystem::path full = std::filesystem::absolute(path, ignored);
        return full.empty() ? path : full.lexically_normal().string();
    };
    std::string rule = escaped(absolute(output)) + ":";
    for (const std::string& file : files)
        rule += " \\\n  " + escaped(absolute(file));
    return rule + "\n";
}

int Run(int argc, char** argv) {
    std::string output, depfile;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // An option that comes last has no value, fails this test and falls to the '-' branch,
        // which prints the usage. A repeated option keeps its last value.
        if ((argument == "-o" || argument == "--depfile") && i + 1 < argc) {
            (argument == "-o" ? output : depfile) = argv[++i];
        } else if (!argument.empty() && argument[0] == '-') {
            return Usage();
        } else {
            sources.push_back(argument);
        }
    }
    if (output.empty() || sources.empty()) return Usage();

    rescomp::RResourceCompiler compiler;
    std::vector<std::uint8_t> map;
    // Sources are added in command-line order, all before the one CompileMap call. Both handlers
    // return before anything is written.
    try {
        for (const std::string& source : sources)
            compiler.AddSourceFile(source);
        map = compiler.CompileMap();
    } catch (const rescomp::RSourceError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const rescomp::RMapError& error) {
        std::fprintf(stderr, "%s: %s\n", output.c_str(), error.what());
        return 1;
    }
    if (!WriteFile(output, map.data(), map.size())) {
        std::fprintf(stderr, "%s: cannot write the resource file\n", output.c_str());
        return 1;
    }
    // Runs only once the new map is in place, so a failure here returns 1 but leaves that map
    // there.
    if (!depfile.empty()) {
        std::vector<std::string> files = sources;
        files.insert(files.end(), compiler.IncludedFiles().begin(), compiler.IncludedFiles().end());
        std::string rule = DependencyRule(output, files);
        if (!WriteFile(depfile, rule.data(), rule.size())) {
            std::fprintf(stderr, "%s: cannot write the dependency file\n", depfile.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Starts as failure, so 0 is returned only if Run finished and said so.
    int result = 1;
    RGuarded([&] { result = Run(argc, argv); },
             [&](RFailureFrame& frame) {
                 std::fprintf(stderr, "kestrin_rescomp: failure %d\n", frame.error);
                 result = 1;
             });
    return result;
}
