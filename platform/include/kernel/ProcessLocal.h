#pragma once

#include <memory>

namespace kivo {

class Process;

namespace detail {
// The process whose thread calls: what a program's code runs in.
Process& calling_process();
// A process's state under a key, or null when it has none yet.
void* find_process_local(Process&, const void* key);
// Keeps the value as the process's state under the key unless another thread kept one first;
// answers the one kept. The process destroys what it keeps when it ends, newest first.
void* keep_process_local(Process&, const void* key, std::shared_ptr<void> value);
} // namespace detail

// State that each simulated process has once, in place of a program's global: several programs
// (or two copies of one) run in one host process and must never share it. It is made on first
// use and destroyed when the process ends. Threads of the process may ask at once: T is made
// outside any lock (its constructor may call the layer, even for other state of the process), and
// when two threads made one each, the first kept wins and the other is dropped.
template<typename T>
class ProcessLocal {
public:
    T& get() { return in(detail::calling_process()); }
    T* operator->() { return &get(); }
    T& operator*() { return get(); }

    // The state of a given process, for code that looks at a program from outside its threads.
    T& in(Process& process)
    {
        if (void* found = detail::find_process_local(process, this))
            return *static_cast<T*>(found);
        return *static_cast<T*>(detail::keep_process_local(process, this, std::make_shared<T>()));
    }
};

} // namespace kivo
