#pragma once

#include <QDBusConnection>
#include <QString>
#include <QThread>

#include <memory>

// The desktop's system prompter (the window a keyring shows to ask for its password) of the test's own, on a
// private session bus: org.gnome.keyring.SystemPrompter at /org/gnome/keyring/Prompter, with the prompter
// interface the keyring daemon calls. It counts the prompts and answers each question as told: dismissed at
// once, or left open until dismissOpen (a user who does not answer). Answers from a thread of its own, so a
// client may wait on the keyring from the test's thread.
class PrompterStandIn final {
public:
    enum class Answer { dismiss, never };

    explicit PrompterStandIn(const QString& busAddress);
    ~PrompterStandIn();
    PrompterStandIn(const PrompterStandIn&) = delete;
    PrompterStandIn& operator=(const PrompterStandIn&) = delete;

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] QString error() const { return m_error; }

    void setAnswer(Answer answer);
    // How many prompts the keyring opened: each is a window the user would have had to answer.
    [[nodiscard]] int prompts() const;
    // Questions asked and not answered yet.
    [[nodiscard]] int openQuestions() const;
    // The user dismisses every open question.
    void dismissOpen();

private:
    class State;
    QString m_error;
    QString m_connectionName;
    std::unique_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
};
