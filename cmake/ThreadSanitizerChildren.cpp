// Linked into every program of the ThreadSanitizer build, and only there.
//
// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): until it runs the new program, the child
// lives in the parent's memory, on the parent thread's own sanitizer state. The sanitizer takes every
// clone for a fork and, in a child of a process with several threads, stops checking the calling thread;
// in a child that shares the parent's memory it stops checking the parent's thread, for good. From then
// on that thread's accesses are not recorded and its locks are not seen, and every later hand-over from it
// to another thread is reported as a race with what it wrote before the child started.
// Such a child is started as a copy of the parent instead, as a Qt built with the sanitizer does itself:
// the sanitizer then prepares the fork it expects, in the child's own memory. Errors before the new
// program runs reach the parent through Qt's pipe either way.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*entry)(void*), void* stack, int flags, void* argument, ...) __THROW
{
    va_list rest;
    va_start(rest, argument);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    // The sanitizer's own clone, which comes next after the program.
    static const auto next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
    constexpr int sharedUntilExec = CLONE_VM | CLONE_VFORK;
    if ((flags & sharedUntilExec) == sharedUntilExec && !(flags & CLONE_THREAD))
        flags &= ~CLONE_VM; // the parent still waits until the child runs its program or fails
    return next(entry, stack, flags, argument, parentTid, tls, childTid);
}
