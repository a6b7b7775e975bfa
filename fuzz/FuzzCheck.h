#pragma once
// A property a fuzz target checks: when it does not hold, the input is
// reported and the run stops, as for a crash.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #cond);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)
