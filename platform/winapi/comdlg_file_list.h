// The file dialog's folder work (comdlg_file_list.cpp); only the stand-in's
// file dialog includes this header.
#pragma once

#include <string>
#include <vector>

#include "platform/winapi/winapi.h"

namespace comdlg_file {

struct Entry {
    std::string name;
    bool folder = false;
};

// "\" for a Windows-form folder, "/" for a Linux one.
char SeparatorOf(const std::string& folder);
bool IsAbsolute(const std::string& name);
// The folder with its final separator.
std::string AsFolder(std::string folder);
// The name in the folder; an absolute name stands for itself.
std::string Join(const std::string& folder, const std::string& name);
bool IsRoot(const std::string& folder);
// One level up, with its final separator (a root stays).
std::string Parent(const std::string& folder);
std::string Leaf(const std::string& path);
// Where the extension of the path's last name starts (after its '.'); 0: none.
std::size_t ExtensionAt(const std::string& path);
// Windows' matching of one pattern ("*", "?", ASCII case ignored; "*.*" is
// every name), and of any of a ";"-separated list.
bool Matches(const char* pattern, const char* name);
bool MatchesAny(const std::string& patterns, const std::string& name);
bool IsFolder(const std::string& path);
bool Exists(const std::string& path);
// The folder's folders (".." first, none at a root), then its files that
// match the patterns, each group by name without regard to case.
std::vector<Entry> List(const std::string& folder, const std::string& patterns);

}  // namespace comdlg_file
