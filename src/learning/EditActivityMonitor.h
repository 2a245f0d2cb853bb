#pragma once

#include "core/SlotInventory.h"
#include "learning/EditActivity.h"
#include "learning/EditWatchDesktop.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class Scheduler;
struct LearningDesktop;

// Watches the keys the user presses right after a dictation was typed (15 s at most) and turns them into a
// verdict: kept, trimmed, discarded or nothing telling. It only listens; it never consumes an event.
// The watch runs on the main thread; the verdict store may be read from any thread.
class EditActivityMonitor final : public QObject {
    Q_OBJECT
public:
    using VerdictCallback = std::function<void(const EditActivity::Verdict&)>;
    struct Parts {
        std::shared_ptr<EditWatchDesktop> desktop; // empty: its Null one
        Scheduler* scheduler = nullptr;

        // The desktop's input monitor and frontmost application and the injector's typing flag
        // (FacilityEditWatchDesktop), on the main scheduler.
        [[nodiscard]] static Parts production(const LearningDesktop& desktop);
        [[nodiscard]] SlotInventory slotInventory() const;
    };
    explicit EditActivityMonitor(Parts parts, QObject* parent = nullptr);
    ~EditActivityMonitor() override;
    Q_DISABLE_COPY_MOVE(EditActivityMonitor)

    void startEditWatch(
        const QString& id, qint64 insertedCount, const std::optional<QString>& app, VerdictCallback onVerdict);
    void finishEditWatch();
    // Finishes that dictation's watch first when called on the main thread while it runs; then removes and
    // returns its stored verdict.
    std::optional<EditActivity::Verdict> takeVerdict(const QString& id);

    [[nodiscard]] bool isWatching() const { return m_watch.has_value(); }
    // What it watches with, for the production-wiring check.
    [[nodiscard]] const Parts& parts() const { return m_parts; }

    static constexpr std::chrono::milliseconds kWatchTime { 15000 };
    static constexpr size_t kMaxKeys = 64;
    // Untaken verdicts past this many give way, oldest first.
    static constexpr size_t kStoreLimit = 32;

private:
    void handleEditKey(int keyCode, quint64 flags, bool isRepeat, bool synthetic);

    struct Watch {
        QString id;
        qint64 insertedCount = 0;
        std::optional<QString> app;
        std::vector<EditActivity::Key> keys;
        VerdictCallback onVerdict;
        bool allSelected = false; // select-all was the last key: a deletion now removes everything
    };
    Parts m_parts;
    std::optional<Watch> m_watch;
    std::vector<QMetaObject::Connection> m_monitors;
    std::optional<quint64> m_timer;
    std::mutex m_lock; // guards m_verdicts only
    std::deque<std::pair<QString, EditActivity::Verdict>> m_verdicts;
};
