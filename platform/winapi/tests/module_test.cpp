/*
 * Loads, queries and unloads real shared libraries through the Windows module calls. The resource
 * module's DllMain calls WinapiTestNoteDllMain, which records the call in gDllMainCalls and
 * returns gDllMainAnswer, so a test can both watch the entry point and make it refuse. A bare
 * library that links the resource module shows that nothing is taken from a dependency. The
 * fixture resets both globals and then expects as many loaded modules after a test as before, so a
 * load that succeeds needs its own FreeLibrary.
 */
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Comparable as a whole, so a test can check the number, order and contents of the calls in one
// step.
struct DllMainCall {
    HINSTANCE instance;
    DWORD reason;
    bool operator==(const DllMainCall&) const = default;
};

// Global because DllMain reaches the test program through a plain C function, which has no fixture
// to write to.
std::vector<DllMainCall> gDllMainCalls;
BOOL gDllMainAnswer = TRUE;

// Whether the system still has the library mapped.
bool Mapped(const char* path) {
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is already there. That
    // handle still counts as a use, so without the dlclose this check would itself keep the
    // library mapped.
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library != nullptr;
}

class Modules : public ::testing::Test {
protected:
    void SetUp() override {
        gDllMainCalls.clear();
        gDllMainAnswer = TRUE;
        loadedBefore = WinTestLoadedModules();
    }
    void TearDown() override { EXPECT_EQ(WinTestLoadedModules(), loadedBefore); }
    SIZE_T loadedBefore = 0;
};

}  // namespace

// The resource module's DllMain reports here (the test program exports it).
extern "C" __attribute__((visibility("default"))) BOOL WinapiTestNoteDllMain(HINSTANCE instance, DWORD reason) {
    gDllMainCalls.push_back({instance, reason});
    return gDllMainAnswer;
}

namespace {

TEST_F(Modules, DllMainRunsOnceForEachLoadAndBeforeTheUnload) {
    HMODULE module = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(gDllMainCalls, (std::vector<DllMainCall>{{module, DLL_PROCESS_ATTACH}}));
    // A second load counts one more use of the same module.
    EXPECT_EQ(LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE), module);
    EXPECT_EQ(gDllMainCalls.size(), 1u);
    // Only one of the two uses ends here, so there is no detach call yet and the library stays
    // mapped.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(gDllMainCalls.size(), 1u);
    EXPECT_TRUE(Mapped(WINAPI_TEST_RESOURCE_MODULE));

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(gDllMainCalls,
              (std::vector<DllMainCall>{{module, DLL_PROCESS_ATTACH}, {module, DLL_PROCESS_DETACH}}));
    EXPECT_FALSE(Mapped(WINAPI_TEST_RESOURCE_MODULE));
    // The freed handle names nothing any more.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The lookups have to refuse the old handle too, not search a library that is no longer
    // mapped.
    EXPECT_EQ(GetProcAddress(module, "ModuleAnswer"), nullptr);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(1), "PIMI"), nullptr);
}

TEST_F(Modules, ADllMainThatRefusesUnloadsTheLibrary) {
    gDllMainAnswer = FALSE;
    EXPECT_EQ(LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    ASSERT_EQ(gDllMainCalls.size(), 2u);
    EXPECT_EQ(gDllMainCalls[0].reason, DLL_PROCESS_ATTACH);
    // The refused load returns nil, so the instance comes from the attach record. The detach call
    // must carry the same one.
    EXPECT_EQ(gDllMainCalls[1], (DllMainCall{gDllMainCalls[0].instance, DLL_PROCESS_DETACH}));
    EXPECT_FALSE(Mapped(WINAPI_TEST_RESOURCE_MODULE));
}

TEST_F(Modules, LoadFailuresAnswerNil) {
    EXPECT_EQ(LoadLibraryA("/nonexistent/VXNONE.8BI"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA(KESTRIN_SOURCE_DIR "/platform/winapi/winapi.h"), nullptr);  // not a library
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    // The address of a local variable serves as a handle that no load ever returned.
    int notAModule = 0;
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)));
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(Modules, GetProcAddressFindsOnlyTheLibrarysOwnExports) {
    HMODULE module = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
    ASSERT_NE(module, nullptr);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "ModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(module, "HiddenAnswer"), nullptr);  // hidden
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // On its own, dlsym with a library handle also searches the libraries it depends on, so malloc
    // would be found unless the owner of the symbol is checked.
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);        // a dependency's
    // An ordinal is a small number in place of a pointer, so it must be recognised before anything
    // reads it as text.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), nullptr);  // ELF has no ordinals
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

// Goes through the whole chain of find, load, lock and size, and copies the bytes. A failed find
// or lock gives an empty vector, the same as a resource of no bytes would.
std::vector<unsigned char> ResourceBytes(HMODULE module, LPCSTR name, LPCSTR type) {
    HRSRC resource = FindResourceA(module, name, type);
    if (!resource) return {};
    HGLOBAL loaded = LoadResource(module, resource);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
    if (!bytes) return {};
    return std::vector<unsigned char>(bytes, bytes + SizeofResource(module, resource));
}

TEST_F(Modules, ResourcesByTypeNameOrIntegerTypeAndId) {
    HMODULE module = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
    ASSERT_NE(module, nullptr);
    using Bytes = std::vector<unsigned char>;
    struct Case {
        const char* what;
        LPCSTR name;
        LPCSTR type;
        Bytes bytes;
    };
    // A number can be given as an integer or as "#" and digits, for the name and the type alike.
    // PIMI 2 has a byte after its NUL, so the full 7 bytes come back only if the size is taken
    // from the table and not from the text.
    const Case cases[] = {
        {"PIMI 1", MAKEINTRESOURCEA(1), "PIMI", {3, 0, 'O', 'n', 'e', 0}},
        {"PIMI 2 by #2", "#2", "PIMI", {3, 0, 'T', 'w', 'o', 0, 9}},
        {"type names ignore case", MAKEINTRESOURCEA(1), "pimi", {3, 0, 'O', 'n', 'e', 0}},
        {"kind", MAKEINTRESOURCEA(1), "_8BIF", {3, 0, 'O', 'n', 'e', 0}},
        {"marker", MAKEINTRESOURCEA(1), "_ORVELLPLUGIN", {3, 0}},
        {"integer type", MAKEINTRESOURCEA(7), RT_RCDATA, {0xDE, 0xAD, 0xBE, 0xEF}},
        {"integer type by #10", MAKEINTRESOURCEA(7), "#10", {0xDE, 0xAD, 0xBE, 0xEF}},
    };
    for (const Case& c : cases) EXPECT_EQ(ResourceBytes(module, c.name, c.type), c.bytes) << c.what;

    struct Missing {
        const char* what;
        LPCSTR name;
        LPCSTR type;
        DWORD error;
    };
    // The error tells which step failed. PIMI exists but holds only ids 1 and 2, so id 3 is a
    // missing name, while ICON is a missing type. "#65537" cut to 16 bits would be 1 and would
    // wrongly find the first entry.
    const Missing missing[] = {
        {"no such id", MAKEINTRESOURCEA(3), "PIMI", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"no such type", MAKEINTRESOURCEA(1), "ICON", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a type name is not its integer", MAKEINTRESOURCEA(7), "RCDATA", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"an integer type is not a name", MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(3), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"names are ids", "One", "PIMI", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"# without digits", "#", "PIMI", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"# beyond 16 bits", "#65537", "PIMI", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Missing& m : missing) {
        // Reset for each case, so an error left by the one before cannot pass for this one's.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(FindResourceA(module, m.name, m.type), nullptr) << m.what;
        EXPECT_EQ(GetLastError(), m.error) << m.what;
    }
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Modules, AResourceHandleIsCheckedAgainstItsModule) {
    HMODULE module = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
    HMODULE bare = LoadLibraryA(WINAPI_TEST_BARE_MODULE);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(bare, nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), "PIMI");
    ASSERT_NE(resource, nullptr);
    // The handle is good, but it belongs to the other module.
    EXPECT_EQ(LoadResource(bare, resource), nullptr);
    EXPECT_EQ(SizeofResource(bare, resource), 0u);
    // One byte past a real entry: only the exact start of an entry counts as a handle.
    auto* inside = reinterpret_cast<HRSRC>(reinterpret_cast<char*>(resource) + 1);
    EXPECT_EQ(LoadResource(module, inside), nullptr);
    EXPECT_EQ(SizeofResource(module, inside), 0u);
    int notAResource = 0;
    // LockResource is given no module, so it has to work out from the address alone whether a
    // loaded module owns it.
    EXPECT_EQ(LockResource(&notAResource), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);

    HGLOBAL loaded = LoadResource(module, resource);
    ASSERT_NE(LockResource(loaded), nullptr);
    // The bare library links the resource module and would keep it mapped, so it is freed first.
    EXPECT_TRUE(FreeLibrary(bare));
    EXPECT_TRUE(FreeLibrary(module));
    // Gone with its module.
    EXPECT_EQ(LockResource(loaded), nullptr);
}

TEST_F(Modules, ALibraryWithoutATableOrDllMainTakesNothingFromItsDependency) {
    HMODULE bare = LoadLibraryA(WINAPI_TEST_BARE_MODULE);
    ASSERT_NE(bare, nullptr);
    // Loading the bare library maps the resource module as well, yet that module's DllMain must
    // not run on its behalf.
    EXPECT_TRUE(gDllMainCalls.empty());
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(bare, "BareAnswer"));
    ASSERT_NE(answer, nullptr);
    // 42 from the linked module plus 1, which proves that the dependency really is there to be
    // found by mistake.
    EXPECT_EQ(answer(), 43);
    // The linked resource module has all of these; the bare library has none.
    EXPECT_EQ(GetProcAddress(bare, "ModuleAnswer"), nullptr);
    EXPECT_EQ(GetProcAddress(bare, "DllMain"), nullptr);
    EXPECT_EQ(GetProcAddress(bare, WIN_RESOURCE_TABLE_SYMBOL), nullptr);
    EXPECT_EQ(FindResourceA(bare, MAKEINTRESOURCEA(1), "PIMI"), nullptr);
    // A module with no table at all has its own error, unlike a table that lacks the type.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    char text[16] = "untouched";
    // The string is missing, but the buffer has room, so it is set to an empty string.
    EXPECT_EQ(LoadStringA(bare, 1, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(FreeLibrary(bare));
    EXPECT_TRUE(gDllMainCalls.empty());
}

TEST_F(Modules, LoadStringKeepsWindowsLimits) {
    HMODULE module = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
    ASSERT_NE(module, nullptr);
    struct Case {
        const char* what;
        UINT id;
        int size;
        int answer;
        const char* text;  // nil: the buffer is left as it was
    };
    // The first text has 21 characters, so a size of 22 holds it with its NUL and a size of 21
    // cuts it to 20. Id 0x10001 has 1 in its low 16 bits and must not find string 1. String 3 is
    // stored as 4 bytes with a NUL in the third place, so 2 characters come back.
    const Case cases[] = {
        {"room to spare", 1, 64, 21, "About the test module"},
        {"exactly enough", 1, 22, 21, "About the test module"},
        {"one short", 1, 21, 20, "About the test modul"},
        {"cut to size - 1", 1, 6, 5, "About"},
        {"room for the NUL only", 1, 1, 0, ""},
        {"no room at all", 1, 0, 0, nullptr},
        {"negative size", 1, -5, 0, nullptr},
        {"missing id", 99, 64, 0, ""},
        {"ids are 16 bits, not aliased", 0x10001, 64, 0, ""},
        {"text ends at a NUL", 3, 64, 2, "ab"},
        {"empty string", 4, 64, 0, ""},
        {"another string", 2, 64, 4, "Test"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // An untouched buffer reads as 63 times 'x', which tells "nothing written" apart from "set
        // to an empty string". Both answer 0.
        std::memset(buffer, 'x', sizeof(buffer));
        buffer[sizeof(buffer) - 1] = '\0';
        EXPECT_EQ(LoadStringA(module, c.id, buffer, c.size), c.answer) << c.what;
        EXPECT_EQ(std::string(buffer), c.text ? std::string(c.text) : std::string(63, 'x')) << c.what;
    }
    EXPECT_EQ(LoadStringA(module, 1, nullptr, 64), 0);
    char buffer[8] = "kept";
    EXPECT_EQ(LoadStringA(nullptr, 1, buffer, sizeof(buffer)), 0);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
