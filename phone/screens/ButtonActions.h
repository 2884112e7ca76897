#pragma once

// What a tap on each of a screen's skin buttons does, by the button's name. Skins spell the names
// in either case, so a name matches without regard to case.

#include "platform/include/platform.h"

#include "libraries/skinkit/Skinkit.h"

#include <functional>
#include <initializer_list>

struct ButtonAction {
    LPCWSTR name;
    std::function<void()> run;
};

// Runs the action of the first entry naming the tapped button; false when no entry names it.
bool RunButtonAction(const CLayoutBtn& button, std::initializer_list<ButtonAction> actions);
