// The file dialog's folder work: program paths joined, split and taken up a
// level in their own form (Windows form with "\", Linux form with "/"), the
// filter's patterns matched as the find calls match them, and a folder listed
// folders first.

#include "platform/winapi/comdlg_file_list.h"

#include <algorithm>
#include <cstring>

namespace comdlg_file {

namespace {

// Paths are worked on as plain text here, and the disk is asked only by the attribute checks and
// the listing. The path helpers build on one another: a join goes through the absolute test and
// the folder form, and the parent step stops where the root test says so. The listing adds the
// wildcard to the folder form, drops ".." at a root and passes file names, not folder names,
// through the pattern list.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessWithoutCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }

}  // namespace

char SeparatorOf(const std::string& folder) {
    // A drive letter or a single backslash anywhere decides for "\", so "C:/x" gets "\" too; an
    // empty folder gets "/".
    return HasDrive(folder) || folder.find('\\') != std::string::npos ? '\\' : '/';
}

bool IsAbsolute(const std::string& name) { return !name.empty() && (IsSeparator(name[0]) || HasDrive(name)); }

std::string AsFolder(std::string folder) {
    // Empty stays empty, so joining a name to no folder gives the bare name and not a path from
    // the root.
    if (folder.empty()) return folder;
    if (!IsSeparator(folder.back())) folder += SeparatorOf(folder);
    return folder;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (IsAbsolute(name)) return name;
    return AsFolder(folder) + name;
}

bool IsRoot(const std::string& folder) {
    // Both "C:" and "C:\" count as roots, hence the size limit of 3.
    return folder == "/" || folder == "\\" || (HasDrive(folder) && folder.size() <= 3);
}

std::string Parent(const std::string& folder) {
    if (IsRoot(folder)) return folder;
    std::string path = folder;
    while (!path.empty() && IsSeparator(path.back())) path.pop_back();
    // The final separators are gone by now, so the cut falls before the last name: "C:\Games\Sub\"
    // gives "C:\Games\" and "/home" gives "/". A single relative name such as "docs" has no
    // separator left and comes back unchanged.
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return folder;
    return path.substr(0, cut + 1);
}

std::string Leaf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    // A path that ends in a separator gives an empty leaf.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::size_t ExtensionAt(const std::string& path) {
    const std::size_t leaf = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "dir.d/file" has no extension. A found
    // one is at least 1, which keeps 0 free for "none"; "file." gives 5, the end of the text.
    if (dot == std::string::npos || (leaf != std::string::npos && dot < leaf)) return 0;
    return dot + 1;
}

bool Matches(const char* pattern, const char* name) {
    // Windows' rule: "*.*" (and "*") is every name.
    if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0) return true;
    // The last "*" seen and the place in the name from which it is tried again; a later "*"
    // replaces both, so no recursion is needed.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '?' || (*pattern && Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            // On a mismatch the "*" swallows one more character. With "*.txt" and "a.b.txt" the
            // first "." fits, "t" against "b" fails, and the retries move on until ".txt" fits at
            // the end.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

bool MatchesAny(const std::string& patterns, const std::string& name) {
    std::size_t start = 0;
    // For "*.txt;*.doc" the pieces start at 0 and 6, and a start of 12 ends the loop. Empty pieces
    // are passed over, so an empty list matches no name.
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        const std::string one = patterns.substr(start, end - start);
        if (!one.empty() && Matches(one.c_str(), name.c_str())) return true;
        start = end + 1;
    }
    return false;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // The failure value has the directory bit set as well, so it must be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<Entry> List(const std::string& folder, const std::string& patterns) {
    std::vector<Entry> folders, files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((AsFolder(folder) + "*").c_str(), &found);
    // A folder that can't be searched gives an empty list, the same as one without matches.
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || (name == ".." && IsRoot(folder))) continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back(Entry{name, true});
            else if (MatchesAny(patterns, name))
                files.push_back(Entry{name, false});
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    auto byName = [](const Entry& a, const Entry& b) {
        // The ".." test comes before the name comparison and answers false for two equal names, as
        // std::sort's strict order demands.
        if (a.name == "..") return b.name != "..";
        if (b.name == "..") return false;
        return LessWithoutCase(a.name, b.name);
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

}  // namespace comdlg_file
