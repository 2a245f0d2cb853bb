#include "platform/Log.h"

#include <gtest/gtest.h>

namespace {
// The log writes on its own thread; every queued line must be on disk before the test main removes the
// temporary home and the process's statics go away.
class LogFlushEnvironment final : public ::testing::Environment {
public:
    void TearDown() override { qv::flushLog(); }
};

[[maybe_unused]] ::testing::Environment* const logFlushEnvironment
    = ::testing::AddGlobalTestEnvironment(new LogFlushEnvironment);
} // namespace
