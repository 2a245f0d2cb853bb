#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// The command line of quenvale-backend: --port N (0 picks a free port) and --database PATH.
struct BackendOptions {
    int port = 0;
    int livePort = 0; // --live-port N: the live audios channel (WebSocket); 0 picks a free one
    QString host = QStringLiteral("127.0.0.1");
    QString database;
    QString chatModel; // --chat-model URL: an OpenAI-compatible chat service
    QString asrServer; // --asr-server URL: a whisper-server behind /api/asr
    QString asrModel; // --asr-model FILE: a speech model for a whisper-server of the backend's own
    // --asr-wait SECONDS: how long a recognition may wait for its turn; none: the service's own wait.
    std::optional<int> asrWait;
    int assistantPerMinute = 30; // --assistant-limit N
    QString connectorPage; // --connector-page URL: a provider sign-in page
    QString publicUrl; // --public-url URL: where clients reach the service (OAuth metadata)
    // --trusted-proxy ADDR: the reverse proxy whose X-Forwarded-For names the client; empty: none.
    std::string trustedProxy;
    // --admin EMAIL, repeatable: existing accounts given the administrator role as the service starts.
    QStringList administrators;
    // --grant-admin EMAIL, repeatable: gives existing accounts the role and exits without serving.
    QStringList grantAdministrators;

    // None with a message in *error for an unknown option or a bad value.
    [[nodiscard]] static std::optional<BackendOptions> parse(const QStringList& arguments, QString* error);
    // The database when none is given: backend.sqlite in the user's data folder.
    [[nodiscard]] static QString defaultDatabase();
    static const char* usage();
};
