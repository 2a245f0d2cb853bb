#pragma once

#include "platform/Clock.h"

// A scheduler that runs nothing it is given: what a view falls back on when it was handed no main scheduler (it says
// so), and what still pictures time their controls by. Its controls keep their first frame.
class StillScheduler final : public Scheduler {
public:
    Token schedule(std::chrono::milliseconds, std::function<void()>) override { return ++m_next; }
    void cancel(Token) override { }

private:
    Token m_next = 0;
};

// The still pictures' one scheduler (the scenes the renderer draws).
inline Scheduler& stillFrames()
{
    static StillScheduler still;
    return still;
}
