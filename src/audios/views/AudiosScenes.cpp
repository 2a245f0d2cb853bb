#include "audios/views/AudiosScenes.h"

#include "core/SettingsKeys.h"

#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/summary/ImportedAudioSummaryAccess.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudiosSectionView.h"
#include "audios/views/AudiosSignIn.h"
#include "audios/views/AudiosSyncIntro.h"
#include "audios/views/ImportedAudioDetailSheet.h"
#include "audios/views/RecordAudioFiles.h"
#include "dictation/AudioArchive.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/UserDefaults.h"
#include "uikit/StillScheduler.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace AudiosScenes {

namespace {

// Everything the scenes show lives in one temporary folder for the program's run.
struct SceneData {
    // Member order matters: dir comes first because the others take their paths from it, and it is
    // destroyed last, after the stores that use the folder. syncer comes after the members it is
    // given pointers to, so this reference is dropped before they are.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    TranscriptionHistoryStore history { dir.filePath(QStringLiteral("history.jsonl")), 2000, 36500 };
    AudioArchive archive { dir.filePath(QStringLiteral("audio")) };
    std::shared_ptr<AudiosSyncer> syncer;

    SceneData()
    {
        // A fixed moment instead of the current time, so the records carry the same timestamps on
        // every run.
        const QDateTime base(QDate(2025, 3, 14), QTime(10, 30), QTimeZone::utc());
        // The lengths exercise the duration text: formatAudioDuration gives "0:07" for 7.4, "0:42"
        // for 42.0 and "2:06" for 125.5, which rounds up to 126.
        const std::pair<const char*, double> dictations[] = {
            { "Ricordami di chiamare Marta per il preventivo del giardino entro venerdì.", 7.4 },
            { "Appunti riunione: spostare il rilascio a martedì, serve un test in più sul pagamento.", 42.0 },
            { "Bozza della mail al condominio sulla caldaia.", 125.5 },
        };
        // Grows ninefold per record, giving 10, 90 and 810 minutes before base: 10:20 and 09:00 on
        // the same day, then 21:00 the day before.
        int minutes = 10;
        for (const auto& [text, seconds] : dictations) {
            TranscriptionRecord record = TranscriptionRecord::make(
                base.addSecs(-60 * minutes), QString::fromUtf8(text), QString::fromUtf8(text), std::nullopt, seconds);
            // Only the name is set and no file is written; that is enough for
            // SceneAudioFiles::audioURL to return a value.
            record.audioFile = record.id + QStringLiteral(".m4a");
            history.append(record);
            minutes *= 9;
        }
        AudiosSyncer::Config c;
        c.baseURL = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        const QString storage = dir.filePath(QStringLiteral("data"));
        // The account gets the same storage folder that saveImports writes to below; with two
        // different folders the syncer's account would not point at the sample imports.
        c.account
            = std::make_shared<PresetAudiosSyncAccount>(std::nullopt, QString(), QStringLiteral("mac-scenes"), storage);
        c.syncSwitch = std::make_shared<PresetAudiosSyncSwitch>(true, true);
        // Plain pointers to sibling members, valid because the only SceneData is a static that
        // stays in place.
        c.history = &history;
        c.archive = &archive;
        c.defaults = &defaults;
        c.autoSchedule = false;
        syncer = std::make_shared<AudiosSyncer>(std::move(c));
        QMap<QString, AudioItemWire> imports;
        // A null title or summary leaves the optional field unset instead of empty, and the
        // summary title is set only along with a summary. Texts are read as UTF-8 for their
        // accents.
        const auto add = [&](const char* id, const char* title, const char* text, const char* summary, int hoursAgo,
                             double seconds, bool audio) {
            AudioItemWire w;
            w.id = QLatin1String(id);
            w.kind = QStringLiteral("import");
            w.platform = QStringLiteral("ios");
            w.created_at = w.updated_at = base.addSecs(-3600 * hoursAgo).toMSecsSinceEpoch();
            if (title)
                w.title = QString::fromUtf8(title);
            w.text = QString::fromUtf8(text);
            w.raw = QString::fromUtf8(text).toLower();
            if (summary) {
                w.summary = QString::fromUtf8(summary);
                w.summary_title = QStringLiteral("Cena di sabato");
            }
            w.duration_sec = seconds;
            w.has_audio = audio;
            w.audio_mime = QStringLiteral("audio/ogg");
            imports.insert(w.id, w);
        };
        add("voice-1", nullptr,
            "Ciao! Per sabato sera porto io il dolce, voi pensate al vino. Ci vediamo alle otto da Luca.",
            "Sabato sera cena da Luca alle otto: lui porta il dolce, gli altri il vino.", 3, 24, true);
        add("voice-2", "Vocale del commercialista",
            "Le ricevute vanno caricate entro il 30, poi ti mando il modello da firmare.", nullptr, 30, 61, true);
        // The case with nothing to play: a duration of 0 yields no duration text, and has_audio
        // false disables the export entry in importMenu.
        add("voice-3", nullptr, "Messaggio senza audio sul server.", nullptr, 80, 0, false);
        AudiosSyncStorage(storage).saveImports(imports);
    }
};

// Made on the first call and kept until the program exits, when the temporary folder is removed
// with it. Views point into it, so they must be gone by then.
SceneData& data()
{
    static SceneData scene;
    return scene;
}

// The scenes' dictations name their audio file themselves; nothing is exported or deleted.
class SceneAudioFiles final : public RecordAudioFiles {
public:
    std::optional<QString> audioURL(const TranscriptionRecord& record) override { return record.audioFile; }
    QString archiveFile(const QString&) override { return {}; }
    void deleteAudio(const TranscriptionRecord&) override { }
};

// Returns a view without a parent, which the caller must take over. Without imports the syncer is
// null: content() tests for imports before sign-in and sync, so the sign-in and sync-off cards can
// appear only when there are none.
AudiosSectionView* section(const QString& tab, bool signedIn, bool syncOn, bool withImports)
{
    SceneData& d = data();
    writeSetting(d.defaults, SettingsKeys::audiosActiveTab, tab);
    writeSetting(d.defaults, SettingsKeys::audioSyncEnabled, syncOn);
    AudiosSectionServices s;
    s.history = &d.history;
    s.syncer = withImports ? d.syncer : nullptr;
    s.audioFiles = std::make_shared<SceneAudioFiles>();
    s.signIn = std::make_shared<PresetAudiosSignIn>(signedIn);
    s.defaults = &d.defaults;
    s.frames = &stillFrames();
    s.zone = QTimeZone::utc();
    return new AudiosSectionView(std::move(s));
}

// The detail sheet of the n-th newest import with a summarizer that is signed out: asking for a summary
// records the failure that offers to sign in.
ImportedAudioDetailSheet* detailWithSummarizer(size_t index, bool askForSummary)
{
    // Static so that the summarizer outlives this call; the next call replaces it and drops this
    // reference to the earlier one.
    static std::shared_ptr<ImportedAudioSummarizer> summarizer;
    summarizer = std::make_shared<ImportedAudioSummarizer>(
        ImportedAudioSummarizer::Roles { std::make_shared<PresetSummaryAccess>(true, std::nullopt), nullptr });
    // Counting from the newest, 0 is voice-1, which already has a summary, and 1 is voice-2, which
    // has none. The index must be below the three stored imports.
    const AudioItemWire item = data().syncer->importedAudios().at(index);
    auto* sheet = new ImportedAudioDetailSheet(item, data().syncer);
    sheet->setSummarizer(summarizer, std::make_shared<PresetAudiosSignIn>(false));
    // Must follow setSummarizer, so that the request meets the signed-out summarizer made above.
    if (askForSummary)
        sheet->summarize();
    return sheet;
}

} // namespace

// Asking for the list creates no sample data: the widgets are made when a scene's function is
// called, and the sync intro is the one scene that never touches data().
QList<UIShots::Scene> scenes()
{
    return {
        { QStringLiteral("audios-section-yours"), 900, 760,
            [](ColorScheme) { return section(QStringLiteral("yours"), true, true, true); } },
        { QStringLiteral("audios-section-imported"), 900, 760,
            [](ColorScheme) { return section(QStringLiteral("imported"), true, true, true); } },
        { QStringLiteral("audios-section-sync-off"), 900, 700,
            [](ColorScheme) { return section(QStringLiteral("imported"), true, false, false); } },
        { QStringLiteral("audios-section-signed-out"), 900, 700,
            [](ColorScheme) { return section(QStringLiteral("imported"), false, true, false); } },
        { QStringLiteral("audios-detail-sheet"), 700, 620,
            [](ColorScheme) {
                return new ImportedAudioDetailSheet(data().syncer->importedAudios().front(), data().syncer);
            } },
        { QStringLiteral("audios-detail-sheet-summary-failed"), 700, 680,
            [](ColorScheme) { return detailWithSummarizer(0, true); } },
        { QStringLiteral("audios-detail-sheet-summary-prompt"), 700, 560,
            [](ColorScheme) { return detailWithSummarizer(1, false); } },
        { QStringLiteral("audios-sync-intro"), 520, 300,
            [](ColorScheme) { return new AudiosSyncIntroPanel([](AudiosSyncIntro::Answer) {}); } },
    };
}

} // namespace AudiosScenes
