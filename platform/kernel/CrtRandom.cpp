/*
 * A rand/srand pair that keeps a separate generator state for each process, so one program's
 * seeding or draws do not disturb another's.
 */
#include "platform/include/kernel/CrtRandom.h"

#include "platform/include/kernel/ProcessLocal.h"

namespace {

struct Generator {
    unsigned int state = 1;
};

kivo::ProcessLocal<Generator> s_generator;

} // namespace

int kivo_rand()
{
    auto& generator = s_generator.get();
    // Unsigned arithmetic wraps modulo 2^32; bits 16 to 30 of the new state form the result, which
    // ranges from 0 to 32767.
    generator.state = generator.state * 214013u + 2531011u;
    return static_cast<int>((generator.state >> 16) & 0x7FFF);
}

void kivo_srand(unsigned int seed)
{
    s_generator.get().state = seed;
}
