// The stand-in's conversion of Linux file names into the program's
// Windows-1252 text, as folder listings use it: a name is given a form only
// when that form maps back onto the same bytes (so a listed name opens the
// file it names), and a plain ASCII name always has one.
//
// Input: the name's bytes (up to the first NUL).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024) return 0;
    const std::string name(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    char program[1100];
    const bool listed = WinLinuxNameToProgram(name.c_str(), program, sizeof program);
    bool plain = !name.empty();
    for (char c : name) plain = plain && static_cast<unsigned char>(c) < 0x80 && c != '/' && c != '\\';
    if (plain) fuzz::Check(listed && name == program, "a plain ASCII name is not listed as it is");
    if (!listed) return 0;
    fuzz::Check(std::strlen(program) <= name.size(), "the form is longer than the name");
    fuzz::Check(!std::strchr(program, '\\') && !std::strchr(program, '/'), "the form holds a separator");
    const std::string full = "/" + std::string(program);
    char back[4096];
    fuzz::Check(WinPathToLinux(full.c_str(), back, sizeof back), "the form has no Linux path");
    fuzz::Check(std::string(back) == "/" + name, "the form names another file");
    return 0;
}
