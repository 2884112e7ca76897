/*
 * Keeps one application object per process, reached through current(), whose constructor registers
 * the library's module path as its instance.
 */
#include "kitbase/KitbaseApp.h"

#include "platform/include/program_services.h"

namespace {

kivo::ProcessLocal<CKitbaseApp> s_app;

} // namespace

CKitbaseApp::CKitbaseApp()
    : m_hInstance(kivo::register_module(module_path))
{
    InitInstance();
}

CKitbaseApp& CKitbaseApp::current()
{
    return s_app.get();
}

BOOL CKitbaseApp::InitInstance()
{
    return TRUE;
}
