/*
 * Locates the real servers in the source tree and has Python scripts from that tree write the tiny
 * model files. The server and script paths start at QV_SOURCE_DIR, read from the environment on
 * each call. Both writers share one runner, which blocks until the script ends or two minutes pass
 * and sets the error text only on failure, so error must point to a string.
 */
#include "support/TinyModels.h"

#include "platform/ChildProcess.h"

#include <QFileInfo>

namespace {
QString checkout()
{
    return qEnvironmentVariable("QV_SOURCE_DIR");
}

// The model writers run on Debian's Python, where Debian's numpy is.
bool runWriter(const QString& script, const QStringList& arguments, QString* error)
{
    const CommandResult result = runCommand(QStringLiteral("/usr/bin/python3"),
        QStringList { checkout() + QStringLiteral("/tests/support/models/") + script } + arguments,
        std::chrono::seconds(120));
    if (result.succeeded())
        return true;
    *error = script + QStringLiteral(" failed (python3-numpy is installed by scripts/setup): ")
        + QString::fromUtf8(result.standardError);
    return false;
}
} // namespace

QString realServerBin()
{
    return checkout() + QStringLiteral("/resources/bin");
}

QString missingRealServers()
{
    QStringList missing;
    // A file that exists without execute permission counts as missing too.
    for (const QString& name : { QStringLiteral("whisper-server"), QStringLiteral("llama-server") })
        if (!QFileInfo(realServerBin() + QLatin1Char('/') + name).isExecutable())
            missing.append(name);
    if (missing.isEmpty())
        return {};
    return missing.join(QStringLiteral(" and ")) + QStringLiteral(" not in ") + realServerBin()
        + QStringLiteral(": scripts/setup builds them (it needs npm and the network once)");
}

bool writeTinySpeechModel(const QString& path, QString* error, int trailingBytes)
{
    QStringList arguments { path, tinyModelSentence };
    // Zero or a negative count leaves the option out, so the script runs with its own default.
    if (trailingBytes > 0)
        arguments << QStringLiteral("--trailing-bytes") << QString::number(trailingBytes);
    return runWriter(QStringLiteral("tiny_whisper_model.py"), arguments, error);
}

bool writeTinyLanguageModel(const QString& path, qint64 size, QString* error)
{
    const QString gguf = checkout() + QStringLiteral("/build/gguf-py");
    // Checked before Python starts, so the error names the missing folder and not a failed import.
    if (!QFileInfo(gguf + QStringLiteral("/gguf")).isDir()) {
        *error = gguf + QStringLiteral(" is missing: scripts/setup links the GGUF writer of the llama.cpp tree there");
        return false;
    }
    QStringList arguments { gguf, path, tinyCleanedSentence };
    // The size is a positional argument, so it has to come last; zero or less passes none.
    if (size > 0)
        arguments << QString::number(size);
    return runWriter(QStringLiteral("tiny_llama_model.py"), arguments, error);
}
