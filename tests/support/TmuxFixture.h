#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// The first line a fake agent logs, and the options its question screens offer.
inline const QString kReady = QStringLiteral("ready");
inline const QStringList kOptions { QStringLiteral("Red"), QStringLiteral("Blue") };

// A private tmux server on its own socket (`tmux -S <tmp> -f /dev/null`), killed when the fixture
// goes. Every tmux call it makes has a time-out.
class TmuxFixture final {
public:
    TmuxFixture();
    ~TmuxFixture();
    TmuxFixture(const TmuxFixture&) = delete;
    TmuxFixture& operator=(const TmuxFixture&) = delete;

    [[nodiscard]] static QString tmuxPath();
    [[nodiscard]] const QString& socket() const { return m_socket; }
    [[nodiscard]] QString folder() const { return m_dir.path(); }

    // Starts the session (first call), then a new window (or, after splitNextPane, a split of
    // the current window) running the command; answers the pane id.
    std::optional<QString> startPane(const QStringList& command);
    void splitNextPane(bool split) { m_splitNext = split; }
    // The pid of the fake agent in the pane (the process named claude or codex at or below the pane's).
    std::optional<qint32> agentPID(const QString& pane) const;
    // Runs tmux with the socket; true on exit status 0.
    bool tmux(const QStringList& arguments, QString* output = nullptr) const;
    // The pane's visible text.
    [[nodiscard]] QString capture(const QString& pane) const;
    // Waits (polling, up to the peer deadline) until the pane shows the text.
    bool waitForText(const QString& pane, const QString& text) const;

    // The keys a fake agent wrote to its --log file, one per line.
    [[nodiscard]] static QStringList agentKeys(const QString& logPath);
    // Waits (polling, up to the peer deadline) until the agent's key log is exactly the expected list.
    static bool waitForAgentKeys(const QString& logPath, const QStringList& expected);

    // The fake agent program built beside the tests (claude or codex).
    [[nodiscard]] static QString fakeAgent(const QString& name);

private:
    QTemporaryDir m_dir;
    QString m_socket;
    bool m_started = false;
    bool m_splitNext = false;
};
