// quenvale-backend: serves the program's account, sync and sign-in requests on loopback.
#include "BackendOptions.h"
#include "BackendServer.h"
#include "Database.h"
#include "SpeechServer.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace {
// One line per address; false when the role could not be given.
bool reportGrant(const QString& email, AccountStore::Grant grant)
{
    switch (grant) {
    case AccountStore::Grant::granted:
        std::printf("quenvale-backend: %s is an administrator\n", qPrintable(email));
        return true;
    case AccountStore::Grant::noAccount:
        std::fprintf(stderr, "quenvale-backend: no account has the e-mail %s; nothing granted\n", qPrintable(email));
        return false;
    case AccountStore::Grant::failed:
        break;
    }
    std::fprintf(stderr, "quenvale-backend: the role could not be stored for %s\n", qPrintable(email));
    return false;
}

int grantAndExit(const QString& databasePath, const QStringList& emails)
{
    Database database(databasePath);
    QString error;
    if (!database.open(&error)) {
        std::fprintf(stderr, "quenvale-backend: %s\n", qPrintable(error));
        return 1;
    }
    AccountStore accounts(database);
    bool allGranted = true;
    for (const QString& email : emails)
        allGranted = reportGrant(email, accounts.grantAdministrator(email)) && allGranted;
    return allGranted ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // SIGINT and SIGTERM are taken by one waiting thread: blocked here, before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1); // lets the waiting thread go when serve() ends by itself
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--help"))) {
        std::fputs(BackendOptions::usage(), stdout);
        return 0;
    }
    QString error;
    const std::optional<BackendOptions> options = BackendOptions::parse(app.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "quenvale-backend: %s\n%s", qPrintable(error), BackendOptions::usage());
        return 2;
    }
    // Whatever the service creates (database, audio files) is readable by its user alone.
    umask(077);
    // Each connection and each worker's database handle is a descriptor: the usual soft limit of 1024 is
    // reached long before the workers' ceiling.
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (!options->grantAdministrators.isEmpty())
        return grantAndExit(options->database, options->grantAdministrators);
    // Recognition: a whisper-server given by its address, or one of our own with the given model.
    SpeechServer speech;
    if (!options->asrServer.isEmpty())
        speech.useAddress(options->asrServer);
    // Its output goes beside the database, where the service's other files are.
    if (!options->asrModel.isEmpty()
        && !speech.start(options->asrModel, options->database + QStringLiteral(".speech.log"), &error)) {
        std::fprintf(stderr, "quenvale-backend: %s\n", qPrintable(error));
        return 1;
    }
    BackendServer server(options->database);
    server.setSpeechServer(&speech);
    server.setAssistantModel(options->chatModel, options->assistantPerMinute);
    if (options->asrWait)
        server.setRecognitionWait(std::chrono::seconds(*options->asrWait));
    server.setConnectorPage(options->connectorPage);
    server.setPublicAddress(options->publicUrl);
    server.setTrustedProxy(options->trustedProxy);
    if (!server.start(options->host, options->port, &error, options->livePort)) {
        std::fprintf(stderr, "quenvale-backend: %s\n", qPrintable(error));
        return 1;
    }
    // Said on the console and not fatal: the service runs, and the address, when it signs up later, stays
    // an ordinary account.
    for (const QString& email : std::as_const(options->administrators))
        (void)reportGrant(email, server.grantAdministrator(email));
    // The waiting thread only ends serve(); everything else is stopped here, on this thread, once it has
    // ended: a stop from that thread raced the one of the server's destructor (the live channel's thread
    // was stopped twice at once) and the thread outlived the server it pointed at.
    std::atomic<bool> signalled { false };
    std::mutex ending;
    std::condition_variable ended;
    bool done = false;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signal != SIGINT && signal != SIGTERM)
            return; // serve() ended by itself
        signalled = true;
        server.interrupt();
        // A recognition in flight fails now rather than at its time-out.
        speech.halt();
        // Whatever else is in flight (a model's answer, a hash) gets a few seconds; then the service ends
        // anyway: the database keeps only committed work, and our speech server is already gone.
        std::unique_lock lock(ending);
        if (!ended.wait_for(lock, std::chrono::seconds(4), [&] { return done; })) {
            std::fputs("quenvale-backend: requests still in flight at the stop; ended without them\n", stderr);
            std::_Exit(0);
        }
    });
    // The live channel's address comes first, so it is known when the readiness line arrives.
    std::printf("quenvale-backend live on ws://%s:%d/api/audios/live\n", qPrintable(options->host), server.livePort());
    // The readiness line: whoever started the service waits for it and reads the address from it.
    std::printf("quenvale-backend listening on http://%s:%d\n", qPrintable(options->host), server.port());
    std::fflush(stdout);
    server.serve();
    if (!signalled)
        pthread_kill(stopper.native_handle(), SIGUSR1); // serve() ended by itself: the waiting thread is let go
    server.stop();
    speech.stop();
    {
        std::lock_guard guard(ending);
        done = true;
    }
    ended.notify_all();
    stopper.join();
    return 0;
}
