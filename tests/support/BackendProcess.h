#pragma once

#include "platform/HttpClient.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

// The real quenvale-backend on a free loopback port with a private database, for tests that need
// the backend. start() waits for the program's readiness line; the destructor stops it.
class BackendProcess final {
public:
    // The database goes in a fresh folder under the test home unless one is given.
    explicit BackendProcess(QString databasePath = {});
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    // False with error() when the program is missing, exits, or prints no readiness line in time.
    [[nodiscard]] bool start();
    // Options added to the command line at the next start (e.g. --chat-model URL).
    void setExtraArguments(QStringList arguments) { m_extraArguments = std::move(arguments); }
    // SIGTERM, as a session ending would send; SIGKILL if it does not end in time.
    void stop();
    // The last stop() found the program ended by itself with status 0 (not by a signal, not killed).
    [[nodiscard]] bool endedCleanly() const { return m_endedCleanly; }
    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }
    // Posts an e-mail and password to an account route (/api/auth/signup or /api/auth/login). A busy backend's
    // "try later" is waited out as it asks, and an answer may take as long as any peer's: a loaded machine
    // hashes passwords slowly.
    [[nodiscard]] HttpResult postCredentials(const QString& route, const QString& email, const QString& password) const;
    // Creates an account on the running backend and answers its token (empty when refused).
    [[nodiscard]] QString signUp(const QString& email, const QString& password = QStringLiteral("segreto123")) const;
    // Gives an existing account the administrator role the way an operator does
    // (quenvale-backend --grant-admin on this database); false when the program refused.
    [[nodiscard]] bool grantAdministrator(const QString& email) const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString databasePath() const { return m_databasePath; }
    [[nodiscard]] qint64 processId() const { return m_process.processId(); }
    // Where the program is: QV_BACKEND_PATH of the build.
    [[nodiscard]] static QString programPath();

private:
    QProcess m_process;
    QString m_databasePath;
    QUrl m_baseUrl;
    QString m_error;
    QStringList m_extraArguments;
    bool m_endedCleanly = false;
};
