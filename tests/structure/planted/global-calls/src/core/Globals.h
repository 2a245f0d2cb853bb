#pragma once
// The planted tree's process-wide instances, of every shape an accessor takes.

struct Registry {
    static Registry& instance();
    int value = 0;
};

struct Clock {
    static Clock* current();
    long now = 0;
};

struct Legacy {
    static Legacy& instance();
    int value = 0;
};

struct Kept {
    static Kept& shared();
    int value = 0;
};

struct Store {
    int value = 0;
};

namespace Settings {
// Reaches its instance through a helper that takes nothing either.
Store& standard();
}

// An accessor defined in the header: every user's object holds a copy.
struct Inline {
    static Inline& get()
    {
        static Inline one;
        return one;
    }
    int value = 0;
};

// A member named like an accessor that reaches no static storage: not an accessor.
struct Counter {
    int current();
    int count = 0;
};

// The main thread's scheduler, and a widget that falls back on it when its maker gives none: the default is
// evaluated, and so consulted, in each maker's own code.
struct Scheduler {
    static Scheduler& main();
    int pending = 0;
};

struct Ticker {
    explicit Ticker(Scheduler& scheduler = Scheduler::main())
        : scheduler(scheduler)
    {
    }
    Scheduler& scheduler;
};

void bumpEverything();
