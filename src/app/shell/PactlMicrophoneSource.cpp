/*
 * Asks the sound server by running pactl once per call and reading its output; nothing is cached
 * between calls. A command that does not succeed becomes an empty list, no default or false.
 * Parsing is kept apart from running, so it works on any given bytes.
 */
#include "app/shell/PactlMicrophoneSource.h"

#include "platform/ChildProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr std::chrono::milliseconds deadline { 2000 };
}

std::vector<MicrophoneDevice> PactlMicrophoneSource::parseSources(const QByteArray& json)
{
    std::vector<MicrophoneDevice> devices;
    // Text that is not JSON, or whose top level is not an array, yields an empty array and so no
    // devices.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    for (const QJsonValue& value : document.array()) {
        const QJsonObject source = value.toObject();
        const QString name = source.value(QStringLiteral("name")).toString();
        const QJsonValue monitorOf = source.value(QStringLiteral("monitor_of_sink"));
        // Either sign is enough: the name's suffix, or a sink named in monitor_of_sink, where
        // "n/a" counts as none.
        const bool isMonitor = name.endsWith(QStringLiteral(".monitor"))
            || (monitorOf.isString() && !monitorOf.toString().isEmpty()
                && monitorOf.toString() != QStringLiteral("n/a"));
        if (name.isEmpty() || isMonitor)
            continue;
        QString description = source.value(QStringLiteral("description")).toString();
        devices.push_back({ name, description.isEmpty() ? name : description });
    }
    return devices;
}

std::vector<MicrophoneDevice> PactlMicrophoneSource::inputDevices()
{
    const CommandResult result = runCommand(QStringLiteral("pactl"),
        { QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), QStringLiteral("sources") }, deadline);
    if (!result.succeeded())
        return {};
    return parseSources(result.standardOutput);
}

std::optional<QString> PactlMicrophoneSource::defaultInputId()
{
    const CommandResult result
        = runCommand(QStringLiteral("pactl"), { QStringLiteral("get-default-source") }, deadline);
    if (!result.succeeded())
        return std::nullopt;
    // The output ends in a newline, which would keep the id from matching a name parseSources
    // returned.
    const QString id = QString::fromUtf8(result.standardOutput).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

bool PactlMicrophoneSource::setDefaultInput(const QString& id)
{
    return runCommand(QStringLiteral("pactl"), { QStringLiteral("set-default-source"), id }, deadline).succeeded();
}
