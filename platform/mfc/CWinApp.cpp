/*
 * Keeps the process's application object and the application objects of loaded libraries, and runs
 * the program's start-up. A CWinApp registers itself as the process's application when made,
 * unless a library's object is being made, and on destruction clears the slot only if it still
 * holds itself. AfxWinMain installs the given object, makes it the current thread, stores the
 * command line and then runs the message loop, or, when InitInstance refuses, destroys any main
 * window and exits. AfxDllMain makes and keeps one object for each library instance on attach and
 * removes it on detach.
 */
#include "platform/include/mfc/CWinApp.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/ProcessLocal.h"
#include "platform/include/storage/LibraryApi.h"
#include "platform/kernel/HostMutex.h"

#include <atomic>
#include <map>
#include <mutex>

using namespace kivo;

namespace {

// Any thread of the process may ask for the application object.
struct AppSlot {
    std::atomic<CWinApp*> app = nullptr;
};
ProcessLocal<AppSlot> g_app;

// The application objects of the shared libraries the process has loaded, by module.
struct LibraryApps {
    HostMutex lock { LockRank::LibraryApps };
    std::map<HINSTANCE, std::unique_ptr<CWinApp>> apps;
};
ProcessLocal<LibraryApps> g_library_apps;

// Set while a library's application object is made, which must not become the process's.
thread_local bool t_making_library_app = false;

} // namespace

CWinApp::CWinApp(LPCWSTR app_name)
    : m_app_name(app_name)
{
    // The program's entry owns the application object.
    m_bAutoDelete = FALSE;
    // The name pointer refers to the object's own copy of the name, or stays null when no name was
    // given.
    m_pszAppName = app_name ? static_cast<LPCWSTR>(m_app_name) : nullptr;
    m_hInstance = ::GetModuleHandle(nullptr);
    // A library's object is made inside AfxDllMain with this flag set, so it never becomes what
    // AfxGetApp returns.
    if (!t_making_library_app)
        g_app->app = this;
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    // Only clears the slot while it still points at this object, so destroying some other object
    // leaves the registered one in place.
    g_app->app.compare_exchange_strong(self, nullptr);
}

void CWinApp::SetDialogBkColor(DWORD background, DWORD text)
{
    m_dialog_background = background;
    m_dialog_text = text;
}

void CWinApp::SetRegistryKey(LPCWSTR key)
{
    m_registry_key = key;
    m_pszRegistryKey = m_registry_key;
}

void CWinApp::BeginWaitCursor()
{
    // A count, so nested Begin and End pairs keep the wait cursor until the outermost End; e.g.
    // after two Begins and one End it still shows.
    ++m_nWaitCursorCount;
    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

void CWinApp::EndWaitCursor()
{
    if (m_nWaitCursorCount > 0)
        --m_nWaitCursorCount;
    ::SetCursor(::LoadCursor(nullptr, m_nWaitCursorCount ? IDC_WAIT : IDC_ARROW));
}

void CWinApp::RestoreWaitCursor()
{
    // Shows the wait cursor again, for instance after something else changed it, but only while a
    // wait is pending.
    if (m_nWaitCursorCount)
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

int AfxWinMain(CWinApp& app, std::u16string_view command_line)
{
    g_app->app = &app;
    app.make_current();
    app.m_nThreadID = ::GetCurrentThreadId();
    app.m_command_line = CString(command_line);
    // The command-line pointer refers into the stored string's storage and stays valid while that
    // string is unchanged.
    app.m_lpCmdLine = app.m_command_line.GetBuffer();
    if (!app.InitInstance()) {
        if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd)
            app.m_pMainWnd->DestroyWindow();
        // When InitInstance refuses, ExitInstance's value becomes AfxWinMain's result and the
        // message loop never runs.
        return app.ExitInstance();
    }
    return app.Run();
}

CWinApp* AfxGetApp()
{
    return g_app->app;
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // Both functions return the main program's module handle, even when called from code in a
    // library.
    return ::GetModuleHandle(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return ::GetModuleHandle(nullptr);
}

BOOL AfxDllMain(HINSTANCE instance, DWORD reason, AfxAppFactory make)
{
    auto& libraries = *g_library_apps;
    if (reason == DLL_PROCESS_ATTACH) {
        // The flag keeps the new object from registering itself as the process's application.
        t_making_library_app = true;
        std::unique_ptr<CWinApp> made = make();
        t_making_library_app = false;
        CWinApp* app = made.get();
        // The handle becomes the library's own, replacing the program module set by the
        // constructor.
        app->m_hInstance = instance;
        {
            std::lock_guard guard(libraries.lock);
            // Stored under the lock before InitInstance runs, so detach can find and remove it; a
            // second attach of the same instance replaces the stored object.
            libraries.apps[instance] = std::move(made);
        }
        if (app->InitInstance())
            return TRUE;
        // Refused: the loader lets go of the process at once, which ends the object.
        return FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        std::unique_ptr<CWinApp> app;
        {
            std::lock_guard guard(libraries.lock);
            if (auto it = libraries.apps.find(instance); it != libraries.apps.end()) {
                // The object is moved out under the lock and ExitInstance runs after the lock is
                // released; the object ends when this block ends.
                app = std::move(it->second);
                libraries.apps.erase(it);
            }
        }
        if (app)
            app->ExitInstance();
    }
    return TRUE;
}
