#pragma once

// Lets go of an interface the caller holds a reference to and forgets it; a null one stays null.
template<typename Interface>
void release_interface(Interface*& pointer)
{
    if (pointer) {
        pointer->Release();
        pointer = nullptr;
    }
}
