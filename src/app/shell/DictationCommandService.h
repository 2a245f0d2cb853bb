#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDBusConnection;

// The program's own D-Bus service. Where a desktop gives an X client no global keys (GNOME or KDE on Wayland),
// its keyboard settings bind a shortcut to "quenvale --dictation toggle", which calls Toggle here.
class DictationCommandService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DictationCommandService)
    Q_CLASSINFO("D-Bus Interface", "org.quenvale.Quenvale.Dictation")
public:
    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;
    // The words the command line and the methods take, in the methods' order.
    static const QStringList commands;
    // The error a method answers when the dictation could not act on it; its message says why.
    static const QString refusedError;

    // command gets one of the words; it answers none when the dictation acted, else why it could not.
    using Command = std::function<std::optional<QString>(const QString&)>;
    explicit DictationCommandService(Command command, QObject* parent = nullptr);

    // Claims the service name and exports the methods; false (with a log line) when the bus refuses either.
    bool registerOn(QDBusConnection bus);

public Q_SLOTS:
    Q_SCRIPTABLE void Start();
    Q_SCRIPTABLE void Stop();
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void Cancel();

private:
    void run(const QString& word);
    Command m_command;
};

// The word after "--dictation" on a command line: none without the option, an empty string when the word is
// missing or not a command.
[[nodiscard]] std::optional<QString> dictationCommandArgument(const QStringList& arguments);

// From a second start: sends the command to the running copy over the bus and waits for its answer at most the
// deadline.
enum class CommandDelivery { taken, refused, noAnswer };
[[nodiscard]] CommandDelivery sendDictationCommand(
    const QString& command, const QDBusConnection& bus, QString* error, int deadlineMs = 3000);
