#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session logout, Ctrl+C) into an orderly quit of the event loop,
// so the quit steps run (the engine servers are stopped) instead of the process just vanishing.
class TerminationSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};
