// quenvale-backend: serves the program's account, sync and sign-in requests on loopback.
#include "BackendOptions.h"
#include "BackendServer.h"
#include "Database.h"
#include "SpeechServer.h"

#include <QCoreApplication>

#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdio>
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
    if (!options->grantAdministrators.isEmpty())
        return grantAndExit(options->database, options->grantAdministrators);
    // Recognition: a whisper-server given by its address, or one of our own with the given model.
    SpeechServer speech;
    QString speechAddress = options->asrServer;
    if (!options->asrModel.isEmpty()) {
        if (!speech.start(options->asrModel, &error)) {
            std::fprintf(stderr, "quenvale-backend: %s\n", qPrintable(error));
            return 1;
        }
        speechAddress = speech.address();
    }
    BackendServer server(options->database);
    server.setSpeechServer(speechAddress);
    server.setAssistantModel(options->chatModel, options->assistantPerMinute);
    server.setConnectorPage(options->connectorPage);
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
    std::thread stopper([&server, &signalled, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signal == SIGINT || signal == SIGTERM)
            signalled = true;
        server.interrupt();
    });
    // The live channel's address comes first, so it is known when the readiness line arrives.
    std::printf("quenvale-backend live on ws://%s:%d/api/audios/live\n", qPrintable(options->host), server.livePort());
    // The readiness line: whoever started the service waits for it and reads the address from it.
    std::printf("quenvale-backend listening on http://%s:%d\n", qPrintable(options->host), server.port());
    std::fflush(stdout);
    server.serve();
    if (!signalled)
        pthread_kill(stopper.native_handle(), SIGTERM); // serve() ended by itself: the waiting thread is let go
    stopper.join();
    server.stop();
    return 0;
}
