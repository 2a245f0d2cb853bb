#pragma once

#include "core/FileFault.h"
#include "core/SlotInventory.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DispatchQueue;
class UserDefaults;

// The one move of the models folder the program runs at a time. The files move on a worker; the result
// comes back to the main thread, where the setting changes and the local servers stop only after every
// file arrived. The program's start builds one for the settings window, so it outlives the page that started
// a move: leaving the page does not stop or lose a move. A move still under way when the mover goes (the
// program quitting) is left to the process: the quit does not wait for the copy.
class ModelsFolderMover final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModelsFolderMover)
public:
    // The models folder's setting is written in defaults, which outlives the mover.
    explicit ModelsFolderMover(UserDefaults& defaults, QObject* parent = nullptr);
    ~ModelsFolderMover() override;

    // False when a move is already running. moved runs on the main thread once every file arrived and the
    // setting changed, before finished.
    bool start(const QString& folder, std::function<void()> moved);
    [[nodiscard]] bool isRunning() const { return m_running; }
    // 0 to 100 while running.
    [[nodiscard]] int percent() const { return m_percent; }
    // Whether each signal has a listener, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

Q_SIGNALS:
    void progressed(int percent);
    // ok false: the setting and both folders are as they were; fault is the cause the user is told, failure
    // the system's words for the log.
    void finished(bool ok, const QString& folder, FileFault::Kind fault, const QString& failure);

private:
    UserDefaults& m_defaults;
    std::unique_ptr<DispatchQueue> m_queue;
    bool m_running = false;
    int m_percent = 0;
};
