// Every test process gets a fresh home: HOME, the XDG folders and TMPDIR point into one
// temporary folder, so no test reads or writes the real user's files.
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {
std::string makeFreshHome()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quenvale-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

void pointHomeAt(const std::string& home)
{
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},  {"XDG_STATE_HOME", "/state"},
        {"XDG_CACHE_HOME", "/cache"},   {"TMPDIR", "/tmp"},          {"XDG_RUNTIME_DIR", "/run"},
    };
    ::setenv("HOME", home.c_str(), 1);
    for (const auto& [name, sub] : folders) {
        const std::string path = home + sub;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        ::setenv(name, path.c_str(), 1);
    }
}
} // namespace

// Defined per test program by qv_add_test: its NAME=value pairs, null-terminated.
extern const char* const qvTestEnvironment[];

namespace {
void applyProgramEnvironment()
{
    for (const char* const* entry = qvTestEnvironment; *entry; ++entry) {
        const std::string pair(*entry);
        const auto equals = pair.find('=');
        if (equals != std::string::npos)
            ::setenv(pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str(), 1);
    }
    ::tzset();
}

// No test reaches the public model hub, the program it runs neither: model files come from a loopback
// port that this process keeps free (a refused connection), unless a program's environment names a hub.
void pointModelHubAtLoopback()
{
    const std::string hub = "http://127.0.0.1:" + std::to_string(freeLoopbackPort());
    ::setenv("QUENVALE_MODEL_HUB_BASE", hub.c_str(), 1);
}

// The program's resources with the stand-in servers in bin/ (tests/engines builds them), unless the test
// program names others: the real servers scripts/setup puts in the source tree's resources never answer a
// test that expects a stand-in.
void useStandInResources()
{
    if (const char* binary = std::getenv("QV_BINARY_DIR"))
        ::setenv("QUENVALE_RESOURCES", (std::string(binary) + "/tests/engines/standin-resources").c_str(), 0);
}

// Every case starts from an empty defaults store, as in a fresh home, whatever the cases before it in
// the process (shuffled, or a repeat of itself) stored.
class FreshDefaultsEachCase final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { UserDefaults::standard().removeAll(); }
};
} // namespace

int main(int argc, char** argv)
{
    pointModelHubAtLoopback();
    applyProgramEnvironment();
    const std::string home = makeFreshHome();
    pointHomeAt(home);
    ::setenv("LC_ALL", "C.UTF-8", 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::unsetenv("QUENVALE_AGENT_SOCK");
    useStandInResources();
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDefaultsEachCase);
    const int status = RUN_ALL_TESTS();
    // Work a case left under way (and log lines still queued) would otherwise go on while the home is
    // removed and the static objects are destroyed.
    const QStringList busy = DispatchQueue::settleAll(std::chrono::seconds(10));
    qv::flushLog();
    if (!busy.isEmpty()) {
        std::fprintf(stderr, "queues still busy at exit: %s\n", qPrintable(busy.join(u", ")));
        std::fflush(nullptr);
        std::_Exit(status == 0 ? 3 : status);
    }
    if (!std::getenv("QV_KEEP_TEST_HOME")) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return status;
}
