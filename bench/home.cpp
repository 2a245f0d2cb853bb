// The home page with a full history: building it and painting it the first time, and one keystroke
// of a search over every dictation.
#include "OffscreenBenchMain.h"

#include "history/TranscriptionHistoryStore.h"
#include "mainwindow/home/DictationHomeView.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "uikit/QVToastCenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QString sentence(QRandomGenerator& random, int words)
{
    static const QStringList vocabulary { "allora", "domani", "vado", "a", "roma", "con", "il", "treno", "delle",
        "nove", "ehm", "poi", "ti", "scrivo", "quando", "arrivo", "cioè", "anzi", "riunione", "progetto", "città",
        "perché", "insomma", "va", "bene" };
    QStringList out;
    for (int i = 0; i < words; ++i)
        out.append(vocabulary[random.bounded(int(vocabulary.size()))]);
    return out.join(QLatin1Char(' '));
}

// A history file of count dictations of the last days, written directly (appending one by one would
// rewrite the file each time).
QString writeHistory(const QString& folder, int count)
{
    QRandomGenerator random(11);
    const QString path = folder + QStringLiteral("/history.jsonl");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-20);
    for (int i = 0; i < count; ++i) {
        const QString raw = sentence(random, 10 + random.bounded(50));
        TranscriptionRecord record = TranscriptionRecord::make(
            start.addSecs(i * 600), raw, raw, QStringLiteral("org.gnome.TextEditor"), 3.0 + random.bounded(20));
        if (i % 3 == 0)
            record.audioFile = record.id + QStringLiteral(".m4a");
        file.write(encodeHistoryLine(record));
        file.write("\n");
    }
    return path;
}

struct Fixture {
    QTemporaryDir folder;
    TranscriptionHistoryStore store;
    QVToastCenter toasts { Clock::system(), Scheduler::main(), [] {} };

    explicit Fixture(int count)
        : store(writeHistory(folder.path(), count))
    {
        (void)store.records(); // the store reads its file once; the page then reads memory
    }
    DictationHomeServices services()
    {
        DictationHomeServices s;
        s.history = &store;
        s.toasts = &toasts;
        s.scheduler = &Scheduler::main();
        s.defaults = &UserDefaults::standard();
        return s;
    }
};

void paint(QWidget& page)
{
    QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
    page.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_HomePageFirstPaint(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)));
    for (auto _ : state) {
        DictationHomeView page(fixture.services());
        page.resize(900, 760);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show(); // comes on screen: reloads the history and the statistics
        paint(page);
    }
    state.SetLabel("ms to first paint");
}
BENCHMARK(BM_HomePageFirstPaint)->Arg(2000)->Unit(benchmark::kMillisecond);

// The page with the search open, as the user left it.
struct SearchingPage {
    DictationHomeView page;
    explicit SearchingPage(Fixture& fixture)
        : page(fixture.services())
    {
        page.resize(900, 760);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
        page.setSearching(true);
        QCoreApplication::sendPostedEvents();
    }
    // One key into the search field; the page lays itself out and paints as on screen.
    void type(const QString& key)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QCoreApplication::sendEvent(page.searchField(), &press);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        paint(page);
    }
    void clear()
    {
        page.searchField()->clear();
        page.setQuery(QString());
    }
};

void BM_HomeSearchKeystroke(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)));
    SearchingPage searching(fixture);
    // Typing "progetto" and then a letter no dictation holds: each keystroke filters every record.
    const QString typed = QStringLiteral("progettox");
    int at = 0;
    for (auto _ : state) {
        if (at == int(typed.size())) {
            state.PauseTiming();
            searching.clear();
            at = 0;
            state.ResumeTiming();
        }
        searching.type(typed.mid(at++, 1));
    }
    state.SetLabel("ms per keystroke");
}
BENCHMARK(BM_HomeSearchKeystroke)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The first keystroke after a dictation arrived: the search meets a history it has not seen since.
void BM_HomeFirstKeystrokeAfterANewDictation(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)));
    SearchingPage searching(fixture);
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        searching.clear();
        const QString text = QStringLiteral("nuova dettatura numero %1").arg(++added);
        fixture.store.append(TranscriptionRecord::make(
            QDateTime::currentDateTimeUtc(), text, text, QStringLiteral("org.gnome.TextEditor"), 3.0));
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
        searching.type(QStringLiteral("x"));
    }
    state.SetLabel("ms for the first keystroke");
}
BENCHMARK(BM_HomeFirstKeystrokeAfterANewDictation)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
