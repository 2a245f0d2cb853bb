// The home page's roles where the program gives none: each says so in the log, never a pretended success.
#include "mainwindow/home/HomeDictationAudio.h"
#include "mainwindow/home/HomeReadings.h"
#include "mainwindow/home/HomeSavePanel.h"

#include "core/Localization.h"
#include "platform/Log.h"

#include <utility>

// Returning nullopt rather than zeroed figures lets the caller tell "no counters" from a count of
// zero.
std::optional<LifetimeStats> NullHomeReadings::localStats() const
{
    say();
    return std::nullopt;
}

// Unlike localStats(), this hands back a real object, so the pointer is not null and can be used
// directly.
std::shared_ptr<const LearnedCorrections::LearnContext> NullHomeReadings::learnContext() const
{
    say();
    return std::make_shared<LearnedCorrections::NullLearnContext>();
}

void NullHomeReadings::say() const
{
    // The exchange sets the flag and yields its former value, so of all calls to localStats() and
    // learnContext() on one object only the first writes the line.
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("home: nessun contatore del dispositivo né dell'account, nessun test delle parole"));
}

std::optional<QString> NullHomeDictationAudio::audioURL(const TranscriptionRecord& record) const
{
    qv::log(QStringLiteral("home: nessun archivio audio (") + record.id + QStringLiteral(")"));
    return std::nullopt;
}

void NullHomeDictationAudio::deleteAudio(const TranscriptionRecord& record)
{
    qv::log(QStringLiteral("home: nessun archivio audio, niente da eliminare (") + record.id + QStringLiteral(")"));
}

// The QString alternative of the variant carries the failure text; a TranscriptionRecord is not
// returned here.
std::variant<TranscriptionRecord, QString> NullHomeDictationAudio::reprocess(const TranscriptionRecord& record)
{
    qv::log(QStringLiteral("home: ritrascrizione non disponibile (") + record.id + QStringLiteral(")"));
    return translate(QStringLiteral("Ritrascrizione non disponibile"), QStringLiteral("Retry not available"));
}

// False means that no panel was opened, and the path callback is dropped without being called.
bool NullHomeSavePanel::askForPath(QWidget*, const QString&, const QString&, std::function<void(const QString&)>)
{
    qv::log(QStringLiteral("home: nessun pannello di salvataggio"));
    return false;
}
