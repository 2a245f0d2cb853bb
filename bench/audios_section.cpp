// The audios section with thousands of imported voice notes: opening it on the imported tab, following one
// more import that another device brought (the synced notice reloads the section on the main thread), and
// opening the detail sheet of one long imported note.
#include "OffscreenBenchMain.h"
#include "core/SettingsKeys.h"

#include "audios/sync/AudiosSyncStorage.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudiosSectionView.h"
#include "audios/views/AudiosSignIn.h"
#include "audios/views/ImportedAudioDetailSheet.h"
#include "dictation/AudioArchive.h"
#include "history/TranscriptionHistoryStore.h"
#include "uikit/LazyRowList.h"
#include "platform/UserDefaults.h"
#include "uikit/ResourceBundle.h"
#include "uikit/StillScheduler.h"

#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

namespace {

AudioItemWire import(int i)
{
    AudioItemWire w;
    w.id = QStringLiteral("imp-%1").arg(i);
    w.kind = QStringLiteral("import");
    w.created_at = 1760000000000 + qint64(i) * 60000;
    w.updated_at = w.created_at;
    w.has_audio = true;
    w.duration_sec = 30 + i % 200;
    w.text
        = QStringLiteral("Nota vocale numero %1: domani alle nove riunione sul progetto, poi il treno per Roma").arg(i);
    return w;
}

struct Section {
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    TranscriptionHistoryStore history { dir.filePath(QStringLiteral("history.jsonl")) };
    AudioArchive archive { dir.filePath(QStringLiteral("audio")) };
    std::shared_ptr<AudiosSyncer> syncer;
    QMap<QString, AudioItemWire> imports;

    explicit Section(int count)
    {
        writeSetting(defaults, SettingsKeys::audiosSyncIntroAnswered, true);
        writeSetting(defaults, SettingsKeys::audiosActiveTab, QStringLiteral("imported"));
        for (int i = 0; i < count; ++i)
            imports.insert(QStringLiteral("imp-%1").arg(i), import(i));
        AudiosSyncStorage(dir.filePath(QStringLiteral("data"))).saveImports(imports);
        AudiosSyncer::Config c;
        c.baseURL = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        c.account = std::make_shared<PresetAudiosSyncAccount>(
            std::nullopt, QString(), QStringLiteral("mac-b"), dir.filePath(QStringLiteral("data")));
        c.syncSwitch = std::make_shared<PresetAudiosSyncSwitch>(true, true);
        c.history = &history;
        c.archive = &archive;
        c.defaults = &defaults;
        c.autoSchedule = false;
        syncer = std::make_shared<AudiosSyncer>(std::move(c));
    }

    std::unique_ptr<AudiosSectionView> open()
    {
        AudiosSectionServices s;
        s.history = &history;
        s.syncer = syncer;
        s.signIn = std::make_shared<PresetAudiosSignIn>(true);
        s.defaults = &defaults;
        s.frames = &stillFrames();
        auto view = std::make_unique<AudiosSectionView>(std::move(s));
        view->resize(760, 640);
        view->show();
        QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
        view->QWidget::render(&frame); // painted as on screen (the view's own render() is its refresh)
        return view;
    }
};

// The memory the first opening of the section adds, its pictures drawn included (the phone's home screen
// was drawn at four times its size, 22.5 MB, and the banner's photograph 7.4 MB, both kept for the run).
// First of the cases: the pictures are drawn once per run.
void BM_FirstOpeningMemory(benchmark::State& state)
{
    Section section(int(state.range(0)));
    double addedMiB = 0;
    for (auto _ : state) {
        const qint64 before = residentKiB();
        auto view = section.open();
        addedMiB = double(residentKiB() - before) / 1024;
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["MiB added"] = addedMiB;
    state.counters["image MiB kept"] = double(ResourceBundle::shared().bytesHeld()) / (1024 * 1024);
}
BENCHMARK(BM_FirstOpeningMemory)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenAudiosSectionWithImports(benchmark::State& state)
{
    Section section(int(state.range(0)));
    for (auto _ : state) {
        auto view = section.open();
        benchmark::DoNotOptimize(view.get());
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAudiosSectionWithImports)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_AudiosSectionFollowsANewImport(benchmark::State& state)
{
    Section section(int(state.range(0)));
    auto view = section.open();
    int next = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        section.imports.insert(QStringLiteral("imp-%1").arg(next), import(next));
        ++next;
        AudiosSyncStorage(section.dir.filePath(QStringLiteral("data"))).saveImports(section.imports);
        state.ResumeTiming();
        Q_EMIT section.syncer->synced();
        QCoreApplication::sendPostedEvents();
        QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
        view->QWidget::render(&frame); // painted as on screen (the view's own render() is its refresh)
    }
    state.counters["rows built"] = double(view->rows()->builtRowCount());
}
BENCHMARK(BM_AudiosSectionFollowsANewImport)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The detail sheet of an imported note whose transcript has this many words, from the click to its first paint.
// One change of one import among thousands, as the user makes it (a rename) and as a pull brings it: what
// the syncer reads and writes for it, and the section following it on screen.
void BM_OneImportChange(benchmark::State& state)
{
    Section section(int(state.range(0)));
    (void)section.syncer->importedAudios(); // the section has read the list once
    int turn = 0;
    for (auto _ : state) {
        ++turn;
        section.syncer->renameImport(QStringLiteral("imp-%1").arg(turn % 100), QStringLiteral("Nota %1").arg(turn));
    }
    state.SetLabel("ms per rename");
}
BENCHMARK(BM_OneImportChange)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AudiosSectionFollowsARenamedImport(benchmark::State& state)
{
    Section section(int(state.range(0)));
    auto view = section.open();
    int turn = 0;
    for (auto _ : state) {
        ++turn;
        section.syncer->renameImport(QStringLiteral("imp-%1").arg(turn % 100), QStringLiteral("Nota %1").arg(turn));
        QCoreApplication::sendPostedEvents();
        QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
        view->QWidget::render(&frame); // painted as on screen (the view's own render() is its refresh)
    }
    state.SetLabel("ms from the rename to the painted section");
}
BENCHMARK(BM_AudiosSectionFollowsARenamedImport)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DetailSheetOfALongNote(benchmark::State& state)
{
    Section section(1);
    AudioItemWire item = import(1); // not in the syncer's cache, whose copy the sheet would show instead
    static const QStringList words { "allora", "domani", "riunione", "sul", "progetto", "con", "il", "cliente", "e",
        "poi", "il", "treno", "per", "Roma", "delle", "nove,", "perché", "dobbiamo", "chiudere", "entro", "venerdì." };
    QStringList text;
    for (qint64 i = 0; i < state.range(0); ++i)
        text << words.at(qsizetype(i % words.size()));
    item.text = text.join(QLatin1Char(' '));
    for (auto _ : state) {
        ImportedAudioDetailSheet sheet(item, section.syncer);
        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.show();
        QImage frame(sheet.size(), QImage::Format_ARGB32_Premultiplied);
        sheet.QWidget::render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel("ms to first paint");
}
BENCHMARK(BM_DetailSheetOfALongNote)->Arg(1800)->Arg(18000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
