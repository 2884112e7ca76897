/*
 * Checks the library as a loaded module and the per-process state it keeps. The first test loads
 * it by its device path, matches every name looked up with GetProcAddress against the address the
 * test links directly, then checks the module's file name and that the application object's
 * instance handle is that same module. The second test opens each platform shared library and
 * checks that none of them defines the library's profile or path functions. The third runs two
 * programs in turn to show that a registry root set in one process is seen neither in the other
 * nor in the test's own process.
 */
#include "kitbase/tests/KitbaseTest.h"

#include "kitbase/KitbaseApp.h"
#include "platform/storage/LibraryLoader.h"

#include <dlfcn.h>

using namespace kitbase::test;

namespace {

using LibraryTest = KitbaseTest;

// Pairs an export name with the address the test takes directly, which GetProcAddress must return
// for that name.
struct Export {
    const char* name;
    FARPROC address;
};

// Casts any function pointer to FARPROC, so functions of different signatures fit in one array.
FARPROC address_of(auto function)
{
    return reinterpret_cast<FARPROC>(function);
}

} // namespace

TEST_F(LibraryTest, LoadsByNameWithEveryExportUndecoratedAndItsDevicePath)
{
    const Export exports[] = {
        { "ANSI2WideChar", address_of(&ANSI2WideChar) },
        { "AllocMemory", address_of(&AllocMemory) },
        { "CE_clock", address_of(&CE_clock) },
        { "CreateRegProfileSection", address_of(&CreateRegProfileSection) },
        { "FreeMemory", address_of(&FreeMemory) },
        { "GetANSIIniFileInfo", address_of(&GetANSIIniFileInfo) },
        { "GetPrivateProfileInt", address_of(&GetPrivateProfileInt) },
        { "GetPrivateProfileString", address_of(&GetPrivateProfileString) },
        { "GetRegProfileInt", address_of(&GetRegProfileInt) },
        { "GetRegProfileString", address_of(&GetRegProfileString) },
        { "LoadIniFile2Reg", address_of(&LoadIniFile2Reg) },
        { "ReAllocMemory", address_of(&ReAllocMemory) },
        { "SetRegProfileKeyName", address_of(&SetRegProfileKeyName) },
        { "WideChar2ANSI", address_of(&WideChar2ANSI) },
        { "WritePrivateProfileString", address_of(&WritePrivateProfileString) },
        { "WriteRegProfileString", address_of(&WriteRegProfileString) },
        { "_wmakepath", address_of(&_wmakepath) },
        { "_wsplitpath", address_of(&_wsplitpath) },
    };
    HMODULE module = LoadLibrary(u"\\NAND\\App\\BT\\Kitbase.dll");
    ASSERT_NE(module, nullptr);
    // The streamed name labels the export in a failed expectation.
    for (auto& entry : exports)
        EXPECT_EQ(GetProcAddress(module, entry.name), entry.address) << entry.name;

    WCHAR path[MAX_PATH];
    // A zero length means the call failed, and the assertion stops before the unset buffer is
    // compared.
    ASSERT_GT(GetModuleFileName(module, path, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(path), u"\\NAND\\App\\BT\\Kitbase.dll");
    // The library's own idea of its module is the same one.
    EXPECT_EQ(CKitbaseApp::current().m_hInstance, module);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(LibraryNames, ThePlatformLayerDefinesNoneOfTheLibrarysNames)
{
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails the
    // assertion; RTLD_LOCAL keeps its symbols out of the global scope, so dlsym below searches
    // only that library and what it loaded.
    for (const char* library : { "libkivo_kernel.so", "libkivo_storage.so", "libkivo_registry.so", "libkivo_drivers.so", "libkivo_gdi.so" }) {
        auto path = kivo::LibraryLoader::library_folder() / library;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << library;
        for (const char* name : { "GetPrivateProfileString", "GetPrivateProfileInt", "WritePrivateProfileString", "_wsplitpath", "_wmakepath" })
            EXPECT_EQ(dlsym(handle, name), nullptr) << library << " " << name;
        dlclose(handle);
    }
}

TEST_F(LibraryTest, EachProcessHasItsOwnApplicationObject)
{
    auto root_seen = [](std::u16string& root) {
        root = CKitbaseApp::current().m_registryRoot;
    };
    std::u16string first;
    std::u16string second;
    run_in_process(u"\\NAND\\App\\one.exe", [&] {
        // "Software\\%s" with "One" makes the root "Software\\One" for this process only.
        SetRegProfileKeyName(u"Software\\%s", u"One");
        root_seen(first);
    });
    // The second program never sets a root, so it sees the empty default.
    run_in_process(u"\\NAND\\App\\two.exe", [&] { root_seen(second); });
    EXPECT_EQ(first, u"Software\\One");
    EXPECT_EQ(second, u"");
    EXPECT_EQ(std::u16string(CKitbaseApp::current().m_registryRoot), u"");
}
