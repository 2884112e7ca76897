#pragma once

#include "phone/app/CDialdeckApp.h"

// Shorthands for the running program's application object and the manager interface it holds, as
// the panel, the message server and the screens reach them from their handlers.
inline CDialdeckApp& App()
{
    return CDialdeckApp::Get();
}

inline CZolManagerAPI& Manager()
{
    return CDialdeckApp::Get().m_manager;
}
