#pragma once

// Orbsync's state object: the engine's state with Orbsync's policy.

#include "syncml/CSyncEngineApp.h"

class COrbsyncApp : public CSyncEngineApp {
public:
    COrbsyncApp();
};
