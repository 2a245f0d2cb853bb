#include "dictation/MusicMuter.h"

#include "core/DictationSettings.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/OutputMute.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace MusicMuter {
namespace {
struct SavedState {
    QString output; // the output that was muted
    bool wasMuted = false;
};
std::optional<SavedState> g_saved;
QString g_stateFilePath;

QString stateFilePath()
{
    return g_stateFilePath.isEmpty() ? applicationSupportDirectory() + QStringLiteral("/muted-output.json")
                                     : g_stateFilePath;
}

void persist(const SavedState& state)
{
    const QJsonObject object { { QStringLiteral("output"), state.output },
        { QStringLiteral("wasMuted"), state.wasMuted } };
    QString error;
    if (!writeFileAtomically(stateFilePath(), QJsonDocument(object).toJson(QJsonDocument::Compact), &error))
        qv::log(QStringLiteral("music-muter: stato non salvato (%1)").arg(error));
}

void forget()
{
    QFile::remove(stateFilePath());
}

bool putBack(OutputMute& mute, const SavedState& state)
{
    if (!mute.isMuted(state.output))
        return false; // the output is gone
    return mute.setMuted(state.output, state.wasMuted);
}
} // namespace

void muteOutputForDictation(OutputMute& mute)
{
    if (!DictationSettings::betaMuteMusic() || g_saved)
        return;
    const auto output = mute.defaultOutput();
    if (!output)
        return;
    const auto wasMuted = mute.isMuted(*output);
    if (!wasMuted)
        return;
    const SavedState state { *output, *wasMuted };
    persist(state); // before muting, so a crash right after still finds it
    if (!mute.setMuted(*output, true)) {
        forget();
        return;
    }
    g_saved = state;
    qv::log(QStringLiteral("music-muter: uscita mutata durante la dettatura"));
}

void restoreOutputMute(OutputMute& mute)
{
    if (!g_saved)
        return;
    const SavedState state = *std::exchange(g_saved, std::nullopt);
    forget();
    if (putBack(mute, state))
        qv::log(QStringLiteral("music-muter: uscita ripristinata"));
}

void restoreAfterCrash(OutputMute& mute)
{
    const auto data = readWholeFile(stateFilePath());
    if (!data)
        return;
    forget();
    const QJsonObject object = QJsonDocument::fromJson(*data).object();
    const QString output = object.value(QStringLiteral("output")).toString();
    if (output.isEmpty())
        return;
    if (putBack(mute, { output, object.value(QStringLiteral("wasMuted")).toBool() }))
        qv::log(QStringLiteral("music-muter: uscita ripristinata dopo un'uscita imprevista"));
}

void setStateFilePath(const QString& path)
{
    g_stateFilePath = path;
}

bool hasSavedState()
{
    return g_saved.has_value();
}

} // namespace MusicMuter
