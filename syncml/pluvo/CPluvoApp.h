#pragma once

// Pluvo's state object: the engine's state with Pluvo's policy (the SMS store among the rest).

#include "syncml/CSyncEngineApp.h"

class CPluvoApp : public CSyncEngineApp {
public:
    CPluvoApp();
};
