/*
 * Builds the surroundings the real program needs and then runs it in them. start() first checks
 * that the tools exist, then brings up display, tray, sound and backend, signs the account in and
 * writes the user's marks and settings. environment() turns those peers into variables, so it is
 * called after start(), and launch() starts the program with them and waits for a log line.
 * Failures go through fail(), which keeps the message for error().
 */
#include "support/SignedInDesktop.h"

#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

// launch() waits for this text by default, so it has to stay equal to what the program logs.
const QString SignedInDesktop::launchedLine = QStringLiteral("avvio: sequenza di lancio completata");

namespace {
QString standInFolder()
{
    return qEnvironmentVariable("QV_STANDIN_BIN");
}
} // namespace

QString SignedInDesktop::speechSaying(const QString& words)
{
    // The words are put into the JSON as they are, so quotes and backslashes in them must already
    // be escaped. "ciao" gives {"text":" ciao"}.
    return QStringLiteral("{\"text\":\" ") + words + QStringLiteral("\"}");
}

SignedInDesktop::SignedInDesktop(Options options)
    : m_options(std::move(options))
{
}

SignedInDesktop::~SignedInDesktop()
{
    m_program.reset();
}

bool SignedInDesktop::fail(const QString& error)
{
    // Returns false so that a caller can record the reason and leave in one statement.
    m_error = error;
    return false;
}

bool SignedInDesktop::start()
{
    // Tools are checked before any peer starts, so a missing one is named directly and does not
    // surface later as a peer that fails to run.
    QStringList programs = m_options.programs;
    if (m_options.display.isEmpty())
        programs << QStringLiteral("Xvfb") << windowManagerProgram(m_options.windowManager) << QStringLiteral("xdotool");
    if (m_options.tray)
        programs << QStringLiteral("trayer");
    if (m_options.sound)
        programs << QStringLiteral("pulseaudio") << QStringLiteral("pactl");
    for (const QString& program : programs)
        if (!haveProgram(program))
            return fail(program + QStringLiteral(" is needed (scripts/setup installs it)"));
    if (m_options.speechReply
        && !QFileInfo(standInFolder() + QStringLiteral("/whisper-server")).isExecutable())
        return fail(QStringLiteral("the stand-in speech server is not built"));

    if (m_options.display.isEmpty()) {
        m_session = std::make_unique<XvfbSession>(m_options.screen, m_options.windowManager);
        if (!m_session->isRunning())
            return fail(m_session->error());
    }
    if (m_options.tray) {
        // The tray host is built on the private session, so a tray can be asked for only when
        // Options::display is empty.
        m_tray = std::make_unique<TrayHost>(*m_session);
        if (!m_tray->start())
            return fail(m_tray->error());
    }
    if (m_options.sound) {
        m_pulse = std::make_unique<PulseServer>();
        if (!m_pulse->isRunning())
            return fail(m_pulse->error());
    }
    if (m_options.backend) {
        m_backend.setExtraArguments(m_options.backendArguments);
        if (!m_backend.start())
            return fail(m_backend.error());
    }
    // Comes after the backend's start, since the account is created there; an email therefore
    // needs Options::backend.
    if (!m_options.email.isEmpty() && !signIn(m_options.email))
        return false;
    switch (m_options.user) {
    case User::newcomer:
        break;
    case User::pastOnboarding:
        markPastOnboarding(UserDefaults::standard());
        break;
    case User::returning: {
        QString failure;
        if (!becomeReturningUser(&failure))
            return fail(failure);
        break;
    }
    }
    // Written last, so a test's own setting wins over a value the marks above may have stored
    // under the same key.
    for (const UserSetting& setting : m_options.settings)
        setting.write(UserDefaults::standard());
    return true;
}

bool SignedInDesktop::signIn(const QString& email)
{
    QString failure;
    return signInOnBackend(m_backend, email, &failure) || fail(failure);
}

QString SignedInDesktop::displayName() const
{
    return m_options.display.isEmpty() ? m_session->displayName() : m_options.display;
}

QProcessEnvironment SignedInDesktop::environment() const
{
    QProcessEnvironment env = programEnvironment(displayName(), m_options.backend ? &m_backend : nullptr);
    if (m_pulse)
        env.insert(QStringLiteral("PULSE_SERVER"), m_pulse->address());
    if (m_options.speechReply) {
        env.insert(QStringLiteral("PATH"), standInFolder() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("STANDIN_WHISPER_REPLY"), *m_options.speechReply);
    }
    return env;
}

bool SignedInDesktop::launch(const QProcessEnvironment& environment, const QString& readyLine)
{
    // The old program is stopped before the log mark is taken, and the mark is taken before the
    // new one starts. That way a ready line of the previous run does not count and an early line
    // of the new run is not missed.
    m_program.reset();
    const LogMark mark;
    m_program = std::make_unique<RunningProgram>(environment);
    if (!m_program->process.waitForStarted(30000))
        return fail(QStringLiteral("the program did not start: ") + m_program->process.errorString());
    // With an empty readyLine the launch counts as done once the process has started.
    if (!readyLine.isEmpty() && !mark.waitFor(readyLine))
        return fail(QStringLiteral("the program never logged \"%1\":\n%2").arg(readyLine, mark.since()));
    return true;
}
