/*
 * Stands in for everything around a dictation run, so that a test can drive the pipeline without
 * audio, network or a real screen. FakePipelineWorld holds the prepared answers and the recorded
 * results, and services() hands out small adapters that read and write it by reference.
 * FakePipelineHost records session and screen requests as strings in one list. A test sets the
 * answers, runs the pipeline, lets drainMainQueue() deliver queued work and then compares the
 * transcripts.
 */
#pragma once

#include "dictation/pipeline/DictationUi.h"
#include "dictation/pipeline/PipelineHost.h"
#include "dictation/pipeline/PipelineServices.h"
#include "platform/Clock.h"
#include "support/DictationStateName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>

// A host that keeps a transcript of what the run asked of the main thread: of the session and of the screen.
class FakePipelineHost final : public QObject, public PipelineHost, public DictationUi {
public:
    // Read afresh on each pipelineToken() call, so a test can change it in the middle of a run and
    // the next query sees the new value.
    int token = 1;
    // Tests compare these strings literally, so their wording and order are part of the contract.
    QStringList events;
    int pipelineToken() const override { return token; }
    void setState(DictationState state) override
    {
        events.append(QStringLiteral("state ") + dictationStateName(state));
    }
    void showDictationError(const QString& message) override { events.append(QStringLiteral("error ") + message); }
    void showDictationFailure(const QString& message) override { events.append(QStringLiteral("failed ") + message); }
    void countDelivery(const QString& text, double) override { events.append(QStringLiteral("count ") + text); }
    // Returning the host itself puts session calls and screen calls into the same list, which
    // keeps their order relative to each other.
    DictationUi& ui() override { return *this; }
    void overlayRefresh() override { events.append(QStringLiteral("overlay")); }
    void openAccessibilitySettings() override { events.append(QStringLiteral("accessibility pane")); }
    void setCaretWordCount(int words) override { events.append(QStringLiteral("words %1").arg(words)); }
    void showDictating() override { events.append(QStringLiteral("dictating look")); }
    // The title takes the place of a fixed prefix here, so the entry reads "title: message".
    void showStatusWarning(const QString& title, const QString& message) override
    {
        events.append(title + QStringLiteral(": ") + message);
    }
    void showDictationFailed() override { events.append(QStringLiteral("failure look")); }
    void playSound(const QString& sound, const QString&) override { events.append(QStringLiteral("sound ") + sound); }
    void showSignInCard() override { events.append(QStringLiteral("sign-in card")); }
    void showWelcomeCard() override { events.append(QStringLiteral("welcome card")); }
    void shakeAgentCard() override { events.append(QStringLiteral("shake")); }
    void openSettings() override { events.append(QStringLiteral("settings")); }
    void hideCaretIndicator() override { events.append(QStringLiteral("caret hidden")); }
    CaretIndicatorPlace caretIndicatorPlace() const override { return CaretIndicatorPlace::none; }
};

// Engines, transforms, history and injector as plain values with a transcript of the calls.
struct FakePipelineWorld {
    // Has to name a writable directory before makeClip() is called; the converted audio lands
    // there as well.
    QString folder;
    RecognitionResult recognition = RecognitionResult::success(QStringLiteral("ciao mondo come stai"));
    // The suffix tells cleaned text from raw text: "ciao mondo come stai" comes back as "ciao
    // mondo come stai (pulito)".
    std::function<QString(const QString&)> cleaner = [](const QString& t) { return t + QStringLiteral(" (pulito)"); };
    // Answered when the pipeline asks about a block before typing, so it works independently of
    // typingBlock.
    std::optional<Injector::Block> block;
    std::optional<Injector::Block> typingBlock; // set: the typing itself stops with it
    std::optional<StreamedCleanup> streamed; // set: the streamed cleanup answers this
    // Simulated duration of the streamed cleanup. No real time passes: with 1500, the clock moves
    // from 9:00:10 to 9:00:11.5.
    qint64 streamMilliseconds = 0;
    bool trusted = true; // the delivery may type at all
    bool needsCleanup = true; // the engine's answer
    int cleanupAsked = 0; // how often the engine was asked whether the text needs a cleanup
    QMap<QString, QString> snippets; // the account's
    bool snippetTrigger = false; // the text says a trigger of them
    QString conversionError; // non-empty: the conversion fails with it
    QDateTime clock = QDateTime(QDate(2025, 3, 14), QTime(9, 0, 10));
    // Engine calls, text transforms and typing share this list, so a test can check the order
    // across all three.
    QStringList calls;
    QList<StyleCategory> cleanedWith; // the writing style of each cleanup, in order
    QStringList typed;
    std::optional<quint64> window; // the active window the delivery reports
    QStringList clipboard;
    std::vector<TranscriptionRecord> history;
    int statsRecorded = 0;

    // Creates a real file, because the pipeline works with paths. The name is fixed, so a second
    // call overwrites the first clip, and the .caf ending is what convertToWAV() turns into .wav.
    QString makeClip()
    {
        const QString clip = QDir(folder).filePath(QStringLiteral("quenvale-clip.caf"));
        QFile f(clip);
        f.open(QIODevice::WriteOnly);
        f.write("clip");
        return clip;
    }

    // What replaces a step in one test; the world's own answer otherwise.
    std::function<std::optional<QString>(const QString& wav, const QString& id)> archive
        = [](const QString&, const QString& id) { return std::optional<QString>(id + QStringLiteral(".m4a")); };
    // Empty: no edit watch follows a delivery.
    std::function<void(const QString& finalText, const QString& raw, const std::optional<QString>& target,
        const QString& dictationId, bool mayLearn, DictationRecords::WatchEnded ended)>
        watch;
    // Empty: session sync is off.
    std::function<void(const QString& raw, const QString& finalText, const std::optional<QString>& target,
        const std::optional<QString>& corrected, std::optional<double> editRatio)>
        sync;

    // The adapters keep references to this world and the clock is a plain pointer into it, so the
    // world must outlive the services and anything still running with them. Answers are looked up
    // at call time, which lets a test change them after this call.
    PipelineServices services()
    {
        PipelineServices s;
        s.engine = std::make_shared<Engine>(*this);
        s.transforms = transforms();
        s.records = std::make_shared<Records>(*this);
        s.delivery = std::make_shared<Delivery>(*this);
        s.agentCards = std::make_shared<NullAgentCardRouting>();
        s.clock = &m_clock;
        return s;
    }

    // Every transform passes the text unchanged and notes its step; a test overrides the step it watches.
    class Transforms : public TextTransforms {
    public:
        explicit Transforms(FakePipelineWorld& world)
            : w(world)
        {
        }
        QString dedupRepeatedWords(const QString& t) const override { return noted("dedup", t); }
        QString voiceCommands(const QString& t, const QString&) const override { return noted("commands", t); }
        QString resolveHomophones(const QString& t) const override { return noted("homophones", t); }
        QMap<QString, QString> loadSnippets() const override { return w.snippets; }
        // Answers from the flag and ignores the snippets, so a test can set the two separately.
        // Neither this nor loadSnippets() leaves an entry in the calls.
        bool containsSnippetTrigger(const QString&, const QMap<QString, QString>&) const override
        {
            return w.snippetTrigger;
        }
        QString finalCorrections(const QString& t, AppContext) const override { return noted("corrections", t); }
        QString adaptToContext(const QString& t, AppContext) const override { return noted("adapt", t); }
        QString expandSnippets(const QString& t, const QMap<QString, QString>&, const QDateTime&) const override
        {
            return noted("snippets", t);
        }
        QString layoutEmail(const QString& t) const override { return noted("email", t); }
        QString formatTone(const QString& t, StyleCategory) const override { return noted("tone", t); }
        QString adjustCaseToCaret(const QString& t, const QString&) const override { return noted("caret", t); }

    private:
        // Can append from a const method because the world is held by reference, and constness
        // does not extend to what a reference points at.
        QString noted(const char* step, const QString& t) const
        {
            w.calls.append(QLatin1String(step));
            return t;
        }
        // Private, so a test's subclass that needs the world has to keep its own reference.
        FakePipelineWorld& w;
    };

    std::shared_ptr<TextTransforms> transforms() { return std::make_shared<Transforms>(*this); }

private:
    class Engine final : public TranscriptionEngine {
    public:
        explicit Engine(FakePipelineWorld& world)
            : w(world)
        {
        }
        // The attempt is noted even when it fails. A failure fills the error, which must not be
        // null, and writes no file; a success leaves a real file beside the clip, so later steps
        // can open or delete it.
        std::optional<QString> convertToWAV(const QString& clip, QString* error) override
        {
            w.calls.append(QStringLiteral("convert"));
            if (!w.conversionError.isEmpty()) {
                *error = w.conversionError;
                return std::nullopt;
            }
            QString wav = clip;
            // Turns quenvale-clip.caf into quenvale-clip.wav. The replacement covers the whole
            // path, so the folder name should not contain .caf either.
            wav.replace(QStringLiteral(".caf"), QStringLiteral(".wav"));
            QFile f(wav);
            f.open(QIODevice::WriteOnly);
            f.write("RIFFdata");
            return wav;
        }
        RecognitionResult transcribe(const QString&) override
        {
            w.calls.append(QStringLiteral("transcribe"));
            return w.recognition;
        }
        bool voiceActivityDetection() const override { return false; }
        bool needsCleanup(const QString&, AppContext) override
        {
            // Counted apart from the calls, so asking the question does not disturb the expected
            // order of steps.
            ++w.cleanupAsked;
            return w.needsCleanup;
        }
        QString clean(const QString& t, AppContext, StyleCategory category) override
        {
            w.calls.append(QStringLiteral("clean"));
            w.cleanedWith.append(category);
            return w.cleaner(t);
        }
        StreamedCleanup cleanStreaming(const QString&, AppContext, StyleCategory, const std::optional<QString>&,
            std::function<void()> onFirstType) override
        {
            w.calls.append(QStringLiteral("stream"));
            // The clock moves before the answer is returned, so a caller that reads the time
            // before and after sees the simulated duration.
            w.clock = w.clock.addMSecs(w.streamMilliseconds);
            StreamedCleanup out = w.streamed.value_or(StreamedCleanup {});
            // Only a cleaned, non-empty answer counts as typed. The callback then runs once,
            // before the text is recorded, and must not be empty. The text bypasses typeText(), so
            // no "type" entry appears and typingBlock plays no part.
            if (out.cleaned && !out.finalText.isEmpty()) {
                onFirstType();
                w.typed.append(out.finalText);
            }
            return out;
        }

    private:
        FakePipelineWorld& w;
    };

    class Records final : public DictationRecords {
    public:
        explicit Records(FakePipelineWorld& world)
            : w(world)
        {
        }
        std::optional<QString> archiveAudio(const QString& wav, const QString& id) override { return w.archive(wav, id); }
        void appendHistory(const TranscriptionRecord& r) override { w.history.push_back(r); }
        void updateHistory(const TranscriptionRecord& r) override
        {
            // Replaces by id and never inserts: an update for a record that was not appended
            // leaves the history as it was.
            for (TranscriptionRecord& kept : w.history)
                if (kept.id == r.id)
                    kept = r;
        }
        void pruneArchive() override { }
        void recordLifetimeStats(const TranscriptionRecord&) override { ++w.statsRecorded; }
        // The handler doubles as the switch. Callers must ask this first, since
        // afterDeliveryWatch() calls the handler unchecked and an empty std::function throws.
        bool watchesEdits() const override { return bool(w.watch); }
        void afterDeliveryWatch(const QString& finalText, const QString& raw, const std::optional<QString>& target,
            const QString& dictationId, bool mayLearn, WatchEnded ended) override
        {
            // The completion callback is handed over to the test's handler, which decides when the
            // watch ends, or whether it does.
            w.watch(finalText, raw, target, dictationId, mayLearn, std::move(ended));
        }
        // Works like watchesEdits(): without a handler this is false, and enqueueSync() must then
        // not be called.
        bool syncsSessions() const override { return bool(w.sync); }
        void enqueueSync(const QString& raw, const QString& finalText, const std::optional<QString>& target,
            const std::optional<QString>& corrected, std::optional<double> editRatio) override
        {
            w.sync(raw, finalText, target, corrected, editRatio);
        }

    private:
        FakePipelineWorld& w;
    };

    class Delivery final : public TextDelivery {
    public:
        explicit Delivery(FakePipelineWorld& world)
            : w(world)
        {
        }
        bool accessibilityTrusted() const override { return w.trusted; }
        std::optional<Injector::Block> injectionBlock(const std::optional<QString>&) override { return w.block; }
        // The text is recorded even when typingBlock is set, so the typed list shows what was
        // attempted and not only what succeeded.
        std::optional<Injector::Block> typeText(const QString& t, const std::optional<QString>&, bool) override
        {
            w.calls.append(QStringLiteral("type"));
            w.typed.append(t);
            return w.typingBlock;
        }
        std::optional<quint64> targetWindow() override { return w.window; }
        // Appends instead of replacing, so a test sees each write and its order; the last entry is
        // the current content.
        void setClipboard(const QString& t) override { w.clipboard.append(t); }
        void removePlaceholderSpace(const std::optional<QString>&, const QString&) override { }

    private:
        FakePipelineWorld& w;
    };

    // The world's clock: what the streamed cleanup's time moved it to.
    class WorldClock final : public Clock {
    public:
        explicit WorldClock(FakePipelineWorld& world)
            : w(world)
        {
        }
        QDateTime now() const override { return w.clock; }
        // Derived from the same time as now(), so both advance together. Only differences are
        // meaningful, and setting the clock back makes the uptime run backwards too.
        std::chrono::milliseconds uptime() const override
        {
            return std::chrono::milliseconds(w.clock.toMSecsSinceEpoch());
        }

    private:
        FakePipelineWorld& w;
    };
    // Bound to this very object, so the world has to stay where it was built while its services
    // are in use.
    WorldClock m_clock { *this };
};

// The agent card routing as plain answers.
class FakeAgentCards final : public AgentCardRouting {
public:
    // The defaults describe no waiting or open card and answer 0. services() installs the null
    // routing, so a test that needs cards puts this object into agentCards itself and replaces the
    // functions it cares about.
    std::function<bool()> waiting = [] { return false; };
    std::function<int(const QString& text, bool savedToHistory)> answer = [](const QString&, bool) { return 0; };
    std::function<bool()> openAtStart = [] { return false; };
    std::function<int(const QString& text)> answerOpen = [](const QString&) { return 0; };
    std::optional<QString> deliverToAgent(const QString& text, const QString&) override { return text; }
    bool agentCardWaiting() override { return waiting(); }
    int answerAgentCard(const QString& text, bool savedToHistory) override { return answer(text, savedToHistory); }
    bool openAgentCardAtStart() override { return openAtStart(); }
    int answerOpenAgentCard(const QString& text) override { return answerOpen(text); }
};

// Delivers work queued for the calling thread. Handling one event can queue another, so several
// passes follow a short chain of them. It does not wait: a timer that is not yet due, or a worker
// still running, needs its own waiting in the test.
inline void drainMainQueue()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
