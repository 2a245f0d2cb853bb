#include "settings/ModelsFolderMover.h"

#include "core/SettingsKeys.h"

#include "core/AppFolders.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "settings/ModelsFolderMove.h"

#include <QDir>

ModelsFolderMover::ModelsFolderMover(QObject* parent)
    : QObject(parent)
    , m_queue(std::make_unique<DispatchQueue>(QStringLiteral("com.quenvale.settings.models-move")))
{
}

ModelsFolderMover::~ModelsFolderMover() = default;

ModelsFolderMover& ModelsFolderMover::shared()
{
    static auto* mover = new ModelsFolderMover; // lives for the run; its queue is never joined at exit
    return *mover;
}

bool ModelsFolderMover::start(const QString& folder, std::function<void()> moved)
{
    if (m_running)
        return false;
    m_running = true;
    m_percent = 0;
    const QString oldFolder = modelsDirectory();
    QDir().mkpath(folder);
    qv::log(QStringLiteral("modelli: sposto da ") + oldFolder + QStringLiteral(" a ") + folder);
    m_queue->async([this, oldFolder, folder, moved = std::move(moved)] {
        const auto plan = ModelsFolderMove::plan(oldFolder, folder);
        auto lastPercent = std::make_shared<int>(-1);
        const auto outcome = ModelsFolderMove::run(plan, [this, lastPercent](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (percent == *lastPercent)
                return;
            *lastPercent = percent;
            onMain(this, [this, percent] {
                m_percent = percent;
                Q_EMIT progressed(percent);
            });
        });
        onMain(this, [this, folder, outcome, moved] {
            m_running = false;
            if (!outcome.ok) {
                qv::log(QStringLiteral("modelli: spostamento fallito — ") + outcome.failure);
                Q_EMIT finished(false, folder, outcome.fault, outcome.failure);
                return;
            }
            writeSetting(SettingsKeys::modelsDir, folder);
            ModelsFolderMove::removeCopiedSources(outcome);
            moved();
            qv::log(QStringLiteral("modelli: cartella spostata in ") + folder);
            Q_EMIT finished(true, folder, FileFault::Kind::other, {});
        });
    });
    return true;
}
