/*
 * A one-token handoff between threads, held in a single futex word with three states: Empty, Given
 * and Sleeping. give() stores Given and makes the wake syscall only when it replaces Sleeping.
 * take() and take_until() turn Given back into Empty, or else mark the word Sleeping and wait on
 * it. The wait only sleeps while the word still reads Sleeping, so a give() landing between the
 * mark and the wait ends the wait at once.
 */
#include "platform/kernel/TurnSignal.h"

#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kivo {

namespace {

void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* relative)
{
    // The kernel returns at once if the word no longer holds `expected`, and it may also return
    // early, so each caller re-checks the word in a loop.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, relative, nullptr, 0);
}

void futex_wake(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

// The futex calls treat the atomic's storage as a plain 32-bit word, which needs the atomic to be
// exactly that size.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void TurnSignal::give()
{
    if (m_word.exchange(Given, std::memory_order_acq_rel) == Sleeping)
        futex_wake(m_word);
}

bool TurnSignal::take_if_given()
{
    uint32_t given = Given;
    return m_word.compare_exchange_strong(given, Empty, std::memory_order_acq_rel);
}

void TurnSignal::take()
{
    while (!take_if_given()) {
        uint32_t empty = Empty;
        // If the word already reads Sleeping, the thread waits anyway. If it reads Given, both
        // tests fail, and the loop takes the token.
        if (m_word.compare_exchange_strong(empty, Sleeping, std::memory_order_acq_rel) || empty == Sleeping)
            futex_wait(m_word, Sleeping, nullptr);
    }
}

bool TurnSignal::take_until(std::chrono::steady_clock::time_point until)
{
    while (!take_if_given()) {
        auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            // Leave no sleeping mark behind: the next give must not count on a waiter.
            uint32_t sleeping = Sleeping;
            m_word.compare_exchange_strong(sleeping, Empty, std::memory_order_acq_rel);
            return take_if_given();
        }
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        // The remaining time is split into whole seconds and nanoseconds for the timespec, so 1.5
        // s becomes {1, 500000000}.
        timespec relative { static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count()) };
        uint32_t empty = Empty;
        if (m_word.compare_exchange_strong(empty, Sleeping, std::memory_order_acq_rel) || empty == Sleeping)
            futex_wait(m_word, Sleeping, &relative);
    }
    return true;
}

} // namespace kivo
