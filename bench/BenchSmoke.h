#pragma once

#include <QtGlobal>

// Set by scripts/bench --smoke: each case runs once to prove it still reaches its end, so the cases that
// fix their own iteration count or input size take the smallest that still does the whole work.
inline bool benchSmoke()
{
    return qEnvironmentVariableIntValue("QV_BENCH_SMOKE") == 1;
}

// The iteration count a case fixes for itself, or one in a smoke run.
inline int benchIterations(int full)
{
    return benchSmoke() ? 1 : full;
}
