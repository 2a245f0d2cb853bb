/*
 * Holds both ends of the dictation commands sent over D-Bus. In the running copy, registerOn()
 * exports the object, and a call to one of its slots passes through run() to the command callback.
 * In a second start, dictationCommandArgument() picks the word from the command line and
 * sendDictationCommand() turns it into a blocking method call. The two ends share the service
 * names, the word list and the refusal error, which is how the sender tells a refusal from
 * silence.
 */
#include "app/shell/DictationCommandService.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

const QString DictationCommandService::serviceName = QStringLiteral("org.quenvale.Quenvale");
const QString DictationCommandService::objectPath = QStringLiteral("/org/quenvale/Quenvale");
const QString DictationCommandService::interfaceName = QStringLiteral("org.quenvale.Quenvale.Dictation");
// The order is relied on by position: the slots below index this list, and sendDictationCommand()
// uses the same index in its list of method names.
const QStringList DictationCommandService::commands { QStringLiteral("start"), QStringLiteral("stop"),
    QStringLiteral("toggle"), QStringLiteral("cancel") };
const QString DictationCommandService::refusedError = QStringLiteral("org.quenvale.Quenvale.Error.Refused");

DictationCommandService::DictationCommandService(Command command, QObject* parent)
    : QObject(parent)
    , m_command(std::move(command))
{
}

bool DictationCommandService::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected()) {
        qv::log(QStringLiteral("dbus: bus di sessione non raggiungibile, niente comandi di dettatura da fuori"));
        return false;
    }
    // The object is exported before the name is claimed, so a caller that finds the name also
    // finds the object behind it.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
        qv::log(QStringLiteral("dbus: oggetto %1 non esportato (%2)").arg(objectPath, bus.lastError().message()));
        return false;
    }
    if (!bus.registerService(serviceName)) {
        qv::log(QStringLiteral("dbus: nome %1 non ottenuto (%2)").arg(serviceName, bus.lastError().message()));
        // Without the name the export is withdrawn, so a failed registration leaves nothing on the
        // bus.
        bus.unregisterObject(objectPath);
        return false;
    }
    qv::log(QStringLiteral("dbus: comandi di dettatura su %1").arg(serviceName));
    return true;
}

void DictationCommandService::Start()
{
    run(commands[0]);
}

void DictationCommandService::Stop()
{
    run(commands[1]);
}

void DictationCommandService::Toggle()
{
    run(commands[2]);
}

void DictationCommandService::Cancel()
{
    run(commands[3]);
}

// An error reply needs a D-Bus call to answer, hence the calledFromDBus() test; when a slot is
// called directly from C++, the refusal is dropped.
void DictationCommandService::run(const QString& word)
{
    // The caller learns what became of its command: a refusal is the method's error, with the reason.
    if (const auto refusal = m_command(word); refusal && calledFromDBus())
        sendErrorReply(refusedError, *refusal);
}

std::optional<QString> dictationCommandArgument(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--dictation"));
    if (at < 0)
        return std::nullopt;
    // value() gives an empty string past the end, so "--dictation" as the last argument and
    // "--dictation foo" both yield an empty string, while "--dictation stop" yields "stop".
    const QString word = arguments.value(at + 1);
    return DictationCommandService::commands.contains(word) ? word : QString();
}

CommandDelivery sendDictationCommand(const QString& command, const QDBusConnection& bus, QString* error, int deadlineMs)
{
    const qsizetype index = DictationCommandService::commands.indexOf(command);
    if (index < 0) {
        *error = QStringLiteral("unknown command: ") + command;
        return CommandDelivery::noAnswer;
    }
    if (!bus.isConnected()) {
        *error = QStringLiteral("no D-Bus session bus");
        return CommandDelivery::noAnswer;
    }
    // Parallel to the word list: "cancel" is at index 3 there and maps to "Cancel" here.
    static const QStringList methods { QStringLiteral("Start"), QStringLiteral("Stop"), QStringLiteral("Toggle"),
        QStringLiteral("Cancel") };
    const QDBusMessage call = QDBusMessage::createMethodCall(DictationCommandService::serviceName,
        DictationCommandService::objectPath, DictationCommandService::interfaceName, methods[index]);
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, deadlineMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        // Only the service's own refusal error proves that the running copy got the command and
        // declined it. Other errors, such as a name nobody owns or a passed deadline, count as no
        // answer.
        return reply.errorName() == DictationCommandService::refusedError ? CommandDelivery::refused
                                                                          : CommandDelivery::noAnswer;
    }
    return CommandDelivery::taken;
}
