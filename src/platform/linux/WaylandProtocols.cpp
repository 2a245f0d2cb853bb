// The protocol code wayland-scanner made, compiled as C++ (the program builds no C). Its header comes first:
// in C++ a const object has external linkage only when declared extern before its definition. The
// definitions then add a hidden visibility, which C++ compilers warn about and C ones do not.
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#pragma GCC diagnostic ignored "-Wattributes"

extern "C" {
#include "virtual-keyboard-unstable-v1-protocol.c"
#include "wlr-foreign-toplevel-management-unstable-v1-protocol.c"
}
