#include "SpeechServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QUrl>

#include <httplib.h>

namespace {
QString whisperServerProgram()
{
    const QStringList candidates { QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quenvale/bin"),
        QStringLiteral(QV_SOURCE_RESOURCES "/bin") };
    for (const QString& folder : candidates) {
        const QString program = folder + QStringLiteral("/whisper-server");
        if (QFileInfo(program).isExecutable())
            return program;
    }
    return QStandardPaths::findExecutable(QStringLiteral("whisper-server"));
}

int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

httplib::Client clientFor(const QUrl& url)
{
    return httplib::Client(url.host().toStdString(), url.port(80));
}

// The server reads WAV only: anything else (the program's AAC uploads) is converted to 16 kHz mono WAV.
std::optional<QByteArray> asWav(QByteArray audio, QString* error)
{
    if (audio.startsWith("RIFF"))
        return audio;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
            QStringLiteral("pipe:0"), QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-ac"),
            QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("wav"), QStringLiteral("pipe:1") });
    if (!ffmpeg.waitForStarted(10000)) {
        *error = QStringLiteral("ffmpeg not available to convert the audio");
        return std::nullopt;
    }
    ffmpeg.write(audio);
    ffmpeg.closeWriteChannel();
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        ffmpeg.kill();
        *error = QStringLiteral("the audio could not be read: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
        return std::nullopt;
    }
    return ffmpeg.readAllStandardOutput();
}
} // namespace

SpeechServer::~SpeechServer()
{
    stop();
}

bool SpeechServer::start(const QString& modelPath, QString* error)
{
    const QString program = whisperServerProgram();
    if (program.isEmpty()) {
        *error = QStringLiteral("whisper-server not found (scripts/setup builds it into resources/bin)");
        return false;
    }
    if (!QFileInfo(modelPath).isFile()) {
        *error = QStringLiteral("--asr-model: no file at %1").arg(modelPath);
        return false;
    }
    const int port = freePort();
    m_address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program,
        { QStringLiteral("-m"), modelPath, QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"), QString::number(port) });
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("whisper-server could not start: ") + m_process.errorString();
        return false;
    }
    // It listens once its model is loaded.
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    auto client = clientFor(QUrl(m_address));
    client.set_connection_timeout(1);
    while (!deadline.hasExpired()) {
        if (client.Get("/"))
            return true;
        if (m_process.waitForFinished(200)) {
            const QStringList lines = QString::fromUtf8(m_process.readAll()).trimmed().split(QLatin1Char('\n'));
            *error = QStringLiteral("whisper-server ended while loading %1: %2").arg(modelPath, lines.last());
            return false;
        }
    }
    *error = QStringLiteral("whisper-server did not answer within two minutes");
    stop();
    return false;
}

void SpeechServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<QString> recognizeSpeech(
    const QString& address, QByteArray audio, const QString& language, const QString& prompt, QString* error)
{
    const auto wav = asWav(std::move(audio), error);
    if (!wav)
        return std::nullopt;
    httplib::MultipartFormDataItems form { { "file", wav->toStdString(), "audio.wav", "audio/wav" },
        { "response_format", "json", "", "" },
        // Without it the server cuts the text into 60-character segments, inside words.
        { "token_timestamps", "false", "", "" } };
    if (!language.isEmpty())
        form.push_back({ "language", language.toStdString(), "", "" });
    if (!prompt.isEmpty())
        form.push_back({ "prompt", prompt.toStdString(), "", "" });
    const QUrl url(address);
    auto client = clientFor(url);
    client.set_connection_timeout(5);
    client.set_read_timeout(120);
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const auto result = client.Post((path + QStringLiteral("/inference")).toStdString(), form);
    if (!result) {
        *error = QStringLiteral("the speech server did not answer");
        return std::nullopt;
    }
    const QJsonValue text
        = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object().value(QStringLiteral("text"));
    if (result->status != 200 || !text.isString()) {
        *error = QStringLiteral("the speech server answered %1").arg(result->status);
        return std::nullopt;
    }
    // One line per segment; each segment carries its own leading blank.
    return text.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' ')).simplified();
}
