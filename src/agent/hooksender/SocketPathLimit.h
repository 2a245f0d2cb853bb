#pragma once

// The longest bridge socket path, in bytes, that both the bridge and the hook's sender accept. One
// limit for both sides, so the bridge never listens where the sender gives up (the address field
// holds 104 bytes with its terminating zero on the platforms the program was first built for).
inline constexpr int maximumSocketPathBytes = 103;
