/*
 * Mutes the default output for a dictation and later puts its earlier mute state back. That state
 * lives twice: in g_saved for the running program and in a small JSON file for the next launch.
 * The normal path is muteOutputForDictation, then restoreOutputMute, both working from g_saved;
 * restoreAfterCrash works from the file alone. Both restores go through putBack, which tells a
 * vanished output from an unreachable sound server.
 */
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

// A failed write is only logged: the mute still goes ahead, but then a crash leaves nothing for
// the next launch to restore from.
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

enum class PutBack { restored, outputGone, notReached };

// Writes wasMuted back rather than simply unmuting: an output the user had already muted has true
// saved, so it stays muted.
PutBack putBack(OutputMute& mute, const SavedState& state)
{
    if (!mute.isMuted(state.output)) {
        // An output that cannot be read is gone only if the server still answers; else it was not reached.
        return mute.defaultOutput() ? PutBack::outputGone : PutBack::notReached;
    }
    return mute.setMuted(state.output, state.wasMuted) ? PutBack::restored : PutBack::notReached;
}
} // namespace

void muteOutputForDictation(OutputMute& mute)
{
    // While a state is saved the output is already muted by this code; reading it again would
    // record that mute as the user's own and the restore would leave the output silent.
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
    // Emptying g_saved as it is read makes a second call do nothing. The setting is not consulted
    // here, so switching it off during a dictation does not keep the output muted.
    const SavedState state = *std::exchange(g_saved, std::nullopt);
    forget();
    if (putBack(mute, state) == PutBack::restored)
        qv::log(QStringLiteral("music-muter: uscita ripristinata"));
}

void restoreAfterCrash(OutputMute& mute)
{
    const auto data = readWholeFile(stateFilePath());
    if (!data)
        return;
    const QJsonObject object = QJsonDocument::fromJson(*data).object();
    const SavedState state { object.value(QStringLiteral("output")).toString(),
        object.value(QStringLiteral("wasMuted")).toBool() };
    // Broken JSON parses to an empty object, so it ends up here too, with an empty output name.
    if (state.output.isEmpty()) {
        qv::log(QStringLiteral("music-muter: stato illeggibile dopo un'uscita imprevista, scartato"));
        forget();
        return;
    }
    // The file goes only once the mute is back or its output is gone: a launch that cannot reach the sound server
    // leaves it for the next one.
    const PutBack outcome = mute.isAvailable() ? putBack(mute, state) : PutBack::notReached;
    switch (outcome) {
    case PutBack::restored:
        qv::log(QStringLiteral("music-muter: uscita ripristinata dopo un'uscita imprevista"));
        forget();
        return;
    case PutBack::outputGone:
        qv::log(QStringLiteral("music-muter: l'uscita %1 non c'è più, nulla da ripristinare").arg(state.output));
        forget();
        return;
    case PutBack::notReached: {
        const QString why
            = mute.isAvailable() ? QStringLiteral("il server audio non risponde") : mute.unavailableReason();
        qv::log(QStringLiteral("music-muter: muto non ripristinato (%1), stato tenuto per il prossimo avvio").arg(why));
        return;
    }
    }
}

void setStateFilePath(const QString& path)
{
    g_stateFilePath = path;
}

// Looks at memory only: a file left by an earlier run does not count.
bool hasSavedState()
{
    return g_saved.has_value();
}

} // namespace MusicMuter
