#pragma once

// The one phone model the engine writes for and answers in its own way: it refuses a Get's item
// Meta, wants the alert code in the session Alert and its own answers to its packages.

#include <string_view>

class CSyncEngineApp;

// Samsung's SGH-G608, by the model its phone record names.
inline constexpr std::u16string_view kModelG608 = u"SGH-G608";

// Whether Orbsync talks to an SGH-G608; Pluvo treats no phone so.
bool IsG608(const CSyncEngineApp& app);
