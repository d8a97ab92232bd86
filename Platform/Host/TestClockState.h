// The test clock's state, read by the OS clock.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<bool> GHostTestClockOn;
extern std::atomic<int64_t> GHostTestClockTicks;
