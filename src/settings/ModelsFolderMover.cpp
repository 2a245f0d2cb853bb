/*
 * Runs a models folder move on a worker queue and brings its progress and result back to the main
 * thread. The running flag, the percentage, the setting and the signals are touched only in start
 * and in the blocks posted there, so they need no lock. Each posted block first tests a guarded
 * pointer, because the mover may be destroyed while the worker is still copying.
 */
#include "settings/ModelsFolderMover.h"

#include "core/SettingsKeys.h"

#include "core/AppFolders.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "settings/ModelsFolderMove.h"

#include <QDir>
#include <QMetaMethod>
#include <QPointer>

ModelsFolderMover::ModelsFolderMover(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

ModelsFolderMover::~ModelsFolderMover()
{
    if (!m_running)
        return;
    // Joining the queue would hold the quit until the last file arrived; the worker reaches nothing of this
    // mover but through its guard.
    qv::log(QStringLiteral("modelli: spostamento ancora in corso all'uscita"));
    (void)m_queue.release();
}

SlotInventory ModelsFolderMover::slotInventory() const
{
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("ModelsFolderMover")
        .slot("progressed", heard(&ModelsFolderMover::progressed))
        .slot("finished", heard(&ModelsFolderMover::finished));
}

bool ModelsFolderMover::start(const QString& folder, std::function<void()> moved)
{
    // The flag stays set until the result block has run on the main thread, so a second request
    // cannot overlap the first.
    if (m_running)
        return false;
    m_running = true;
    m_percent = 0;
    const QString oldFolder = modelsDirectory(m_defaults);
    QDir().mkpath(folder);
    qv::log(QStringLiteral("modelli: sposto da ") + oldFolder + QStringLiteral(" a ") + folder);
    if (!m_queue)
        m_queue = std::make_unique<DispatchQueue>(QStringLiteral("com.quenvale.settings.models-move"));
    // Made and read on the main thread only: the worker just carries it.
    const QPointer<ModelsFolderMover> self(this);
    m_queue->async([self, oldFolder, folder, moved = std::move(moved)] {
        const auto plan = ModelsFolderMove::plan(oldFolder, folder);
        auto lastPercent = std::make_shared<int>(-1);
        const auto outcome = ModelsFolderMove::run(plan, [self, lastPercent](qint64 done, qint64 total) {
            // With 50 of 200 bytes done this gives 25; a plan without bytes counts as 100 rather
            // than dividing by zero.
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            // Progress arrives for every copied block, but only a changed percentage is posted.
            // Starting from -1 lets a first value of 0 through.
            if (percent == *lastPercent)
                return;
            *lastPercent = percent;
            onMain([self, percent] {
                if (!self)
                    return;
                self->m_percent = percent;
                Q_EMIT self->progressed(percent);
            });
        });
        onMain([self, folder, outcome, moved] {
            if (!self)
                return;
            // Cleared before finished is emitted, so a listener may start another move from its
            // slot.
            self->m_running = false;
            if (!outcome.ok) {
                qv::log(QStringLiteral("modelli: spostamento fallito — ") + outcome.failure);
                Q_EMIT self->finished(false, folder, outcome.fault, outcome.failure);
                return;
            }
            // The setting is switched before the copied sources are deleted, so it never names a
            // folder whose models have just been removed. The callback then already sees the new
            // folder, and must not be empty, as it is called unchecked.
            writeSetting(self->m_defaults, SettingsKeys::modelsDir, folder);
            ModelsFolderMove::removeCopiedSources(outcome);
            moved();
            qv::log(QStringLiteral("modelli: cartella spostata in ") + folder);
            Q_EMIT self->finished(true, folder, FileFault::Kind::other, {});
        });
    });
    return true;
}
