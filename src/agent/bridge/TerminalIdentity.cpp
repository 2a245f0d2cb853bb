/*
 * Builds a short display name from an identity's optional fields and turns the identity into JSON
 * and back. Both JSON directions spell out the same keys, so a key renamed on one side alone loses
 * its field when saved data is read. An absent field stays absent through the round trip, which
 * keeps equality and the empty test meaningful.
 */
#include "agent/bridge/TerminalIdentity.h"

#include "platform/KnownTerminals.h"

bool TerminalIdentity::isEmpty() const
{
    // Goes through the defaulted operator==, so a field added to the struct counts here without
    // further work.
    return *this == TerminalIdentity {};
}

QString TerminalIdentity::label() const
{
    const QString name = KnownTerminals::labelForProgram(program.value_or(QString()));

    const QString separator = QStringLiteral(" \u00B7 ");
    // The tmux pane wins over the tty. For "/dev/ttys004" the pieces are "dev" and "ttys004" and
    // the last is shown; a tty of "/" leaves no piece, and the program name stands alone.
    if (tmux)
        return name + separator + *tmux;
    if (tty) {
        const QStringList pieces = tty->split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            return name + separator + pieces.last();
    }
    return name;
}

QJsonObject TerminalIdentity::toJson() const
{
    QJsonObject object;
    auto putText = [&](const char* key, const std::optional<QString>& value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    putText("program", program);
    putText("sessionID", sessionID);
    putText("tmux", tmux);
    putText("tty", tty);
    putText("pwd", pwd);
    if (pid)
        object.insert(QStringLiteral("pid"), *pid);
    if (hostPID)
        object.insert(QStringLiteral("hostPID"), *hostPID);
    if (hostStart)
        object.insert(QStringLiteral("hostStart"), *hostStart);
    putText("tmuxSocket", tmuxSocket);
    return object;
}

TerminalIdentity TerminalIdentity::fromJson(const QJsonObject& object)
{
    TerminalIdentity identity;
    auto text = [&](const char* key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    // A missing key or a text such as "12" gives nothing rather than 0.
    auto integer = [&](const char* key) -> std::optional<qint32> {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isDouble() ? std::optional<qint32>(value.toInt()) : std::nullopt;
    };
    identity.program = text("program");
    identity.sessionID = text("sessionID");
    identity.tmux = text("tmux");
    identity.tty = text("tty");
    identity.pwd = text("pwd");
    identity.pid = integer("pid");
    identity.hostPID = integer("hostPID");
    if (object.value(QStringLiteral("hostStart")).isDouble())
        identity.hostStart = object.value(QStringLiteral("hostStart")).toDouble();
    identity.tmuxSocket = text("tmuxSocket");
    return identity;
}
