#include "world/broadcast/tests/AllocatedBytes.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Replacing the global allocation functions in the test program replaces them for the shared
// libraries it loads as well. Every form goes through malloc and free, so the forms stay paired
// under the sanitizers too.

namespace {

std::atomic<uint64_t> s_allocated = 0;

void* allocate(std::size_t size) noexcept
{
    void* block = std::malloc(size ? size : 1);
    if (block)
        s_allocated += size;
    return block;
}

void* allocate_or_throw(std::size_t size)
{
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}

} // namespace

uint64_t allocated_bytes()
{
    return s_allocated;
}

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
