#pragma once

#include <QString>

#include <optional>

struct EngineReply;

// A failure of a recognition engine or a download, with the code of the program's error domain.
struct EngineError {
    enum Code : int {
        transport = 0, // the platform's transport error; description from the HTTP layer
        fileUnreadable = 1,
        serverNotResponding = 3,
        invalidServerReply = 4,
        cloudHttp = 6,
        incompleteDownload = 10,
    };
    int code = transport;
    QString description;
    // What a user can do about a failed download: wait for the network, wait for the server, free space.
    enum class Cause { other, offline, server, diskFull };
    Cause cause = Cause::other;
    int httpStatus = 0; // the status of the reply that refused the request, 0 when none came

    static EngineError serverDown() { return {serverNotResponding, QStringLiteral("whisper-server non risponde")}; }
    static EngineError badServerReply() { return {invalidServerReply, QStringLiteral("risposta whisper-server non valida")}; }
    // A refusal (a status outside 2xx) says its status and the server's own words.
    static EngineError badServerReply(const EngineReply& reply);
    static EngineError cloudStatus(int status)
    {
        return { cloudHttp, QStringLiteral("worker asr HTTP %1").arg(status), Cause::other, status };
    }
};

// A recognized text, or the error that stopped the recognition.
struct RecognitionResult {
    std::optional<QString> text;
    EngineError error;
    [[nodiscard]] bool ok() const { return text.has_value(); }
    static RecognitionResult success(QString value) { return {std::move(value), {}}; }
    static RecognitionResult failure(EngineError e) { return {std::nullopt, std::move(e)}; }
};
