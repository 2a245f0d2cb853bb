#pragma once

#include <sys/types.h>

// The processor time a process has used, in clock ticks; -1 when it is gone. A child at work shows it here
// even while it answers nothing.
[[nodiscard]] long long processorTicks(pid_t pid);
