#pragma once

#include "dictation/pipeline/PipelineHost.h"
#include "dictation/pipeline/PipelineServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>

// A host that keeps a transcript of what the run asked of the main thread.
class FakePipelineHost final : public QObject, public PipelineHost {
public:
    // Public and mutable so that a test can change what pipelineToken() answers in the middle of a
    // run.
    int token = 1;
    // One entry per call in the order received, a fixed prefix followed by the argument:
    // setCaretWordCount(3) adds "words 3". Tests compare these strings literally, so rewording a
    // prefix breaks them.
    QStringList events;
    int pipelineToken() const override { return token; }
    void setState(AppDelegateState state) override { events.append(QStringLiteral("state ") + stateName(state)); }
    void overlayRefresh() override { events.append(QStringLiteral("overlay")); }
    void showDictationError(const QString& message) override { events.append(QStringLiteral("error ") + message); }
    void showDictationFailure(const QString& message) override { events.append(QStringLiteral("failed ") + message); }
    void openAccessibilitySettings() override { events.append(QStringLiteral("accessibility pane")); }
    void setCaretWordCount(int words) override { events.append(QStringLiteral("words %1").arg(words)); }
    // The double argument is not recorded, so a test cannot check it through events.
    void countDelivery(const QString& text, double) override { events.append(QStringLiteral("count ") + text); }

    // There is no default branch, which lets the compiler warn when an enumerator is added. A
    // value outside the five cases gives an empty name.
    static QString stateName(AppDelegateState state)
    {
        switch (state) {
        case AppDelegateState::idle:
            return QStringLiteral("idle");
        case AppDelegateState::recording:
            return QStringLiteral("recording");
        case AppDelegateState::transcribing:
            return QStringLiteral("transcribing");
        case AppDelegateState::cleaning:
            return QStringLiteral("cleaning");
        case AppDelegateState::typing:
            return QStringLiteral("typing");
        }
        return {};
    }
};

// Engines, transforms, history and injector as plain values with a transcript of the calls.
struct FakePipelineWorld {
    // Must name an existing directory before makeClip() is called, since nothing here creates it.
    QString folder;
    RecognitionResult recognition = RecognitionResult::success(QStringLiteral("ciao mondo come stai"));
    // The suffix makes cleaned text recognisable: "ciao" becomes "ciao (pulito)". It is looked up
    // at call time, so replacing it after services() still takes effect.
    std::function<QString(const QString&)> cleaner = [](const QString& t) { return t + QStringLiteral(" (pulito)"); };
    // Answers the injectionBlock check only. typeText does not consult it and reports success
    // regardless.
    std::optional<Injector::Block> block;
    std::optional<StreamedCleanup> streamed; // set: the streamed cleanup answers this
    qint64 streamMilliseconds = 0;
    QString conversionError; // non-empty: the conversion fails with it
    // Moves only when cleanStreaming adds streamMilliseconds or a test assigns it; 1500 takes
    // 09:00:10 to 09:00:11.5 without any waiting.
    QDateTime clock = QDateTime(QDate(2025, 3, 14), QTime(9, 0, 10));
    // Holds only the services that append a name. Clipboard, history and the yes/no checks leave
    // no entry here.
    QStringList calls;
    QList<StyleCategory> cleanedWith; // the writing style of each cleanup, in order
    // Filled from two paths, typeText and a successful streamed cleanup, so one entry alone does
    // not tell which of them typed it.
    QStringList typed;
    QStringList clipboard;
    std::vector<TranscriptionRecord> history;
    int statsRecorded = 0;

    // The file name is fixed, so a second call overwrites the first clip. The content is a
    // placeholder, not audio.
    QString makeClip()
    {
        const QString clip = QDir(folder).filePath(QStringLiteral("quenvale-clip.caf"));
        QFile f(clip);
        f.open(QIODevice::WriteOnly);
        f.write("clip");
        return clip;
    }

    // The lambdas capture this and read the fields when called. The world must therefore outlive
    // the returned services, and the services of a copied world still point at the original.
    PipelineServices services()
    {
        PipelineServices s;
        s.convertToWAV = [this](const QString& clip, QString* error) -> std::optional<QString> {
            calls.append(QStringLiteral("convert"));
            // The only path that writes through error, so the caller must pass a valid pointer
            // when conversionError is set.
            if (!conversionError.isEmpty()) {
                *error = conversionError;
                return std::nullopt;
            }
            QString wav = clip;
            wav.replace(QStringLiteral(".caf"), QStringLiteral(".wav"));
            QFile f(wav);
            f.open(QIODevice::WriteOnly);
            f.write("RIFFdata");
            return wav;
        };
        s.transcribe = [this](const QString&) {
            calls.append(QStringLiteral("transcribe"));
            return recognition;
        };
        s.voiceActivityDetection = [] { return false; };
        s.needsCleanup = [](const QString&, AppContext) { return true; };
        s.clean = [this](const QString& t, AppContext, StyleCategory category) {
            calls.append(QStringLiteral("clean"));
            cleanedWith.append(category);
            return cleaner(t);
        };
        s.cleanStreaming = [this](const QString&, AppContext, StyleCategory, const std::optional<QString>&,
                               std::function<void()> onFirstType) {
            calls.append(QStringLiteral("stream"));
            // Advanced before onFirstType runs, so a callback that reads now() already sees the
            // streaming time.
            clock = clock.addMSecs(streamMilliseconds);
            StreamedCleanup out = streamed.value_or(StreamedCleanup {});
            // Text counts as typed only when it was cleaned and is not empty; otherwise the
            // callback is skipped and the answer is just returned.
            if (out.cleaned && !out.finalText.isEmpty()) {
                onFirstType();
                typed.append(out.finalText);
            }
            return out;
        };
        // This and the following text steps return their input unchanged, so calls shows their
        // order while the text stays predictable.
        s.dedupRepeatedWords = [this](const QString& t) {
            calls.append(QStringLiteral("dedup"));
            return t;
        };
        s.voiceCommands = [this](const QString& t, const QString&) {
            calls.append(QStringLiteral("commands"));
            return t;
        };
        s.resolveHomophones = [this](const QString& t) {
            calls.append(QStringLiteral("homophones"));
            return t;
        };
        s.loadSnippets = [] { return QMap<QString, QString> {}; };
        s.containsSnippetTrigger = [](const QString&, const QMap<QString, QString>&) { return false; };
        s.finalCorrections = [this](const QString& t, AppContext) {
            calls.append(QStringLiteral("corrections"));
            return t;
        };
        s.adaptToContext = [this](const QString& t, AppContext) {
            calls.append(QStringLiteral("adapt"));
            return t;
        };
        s.expandSnippets = [this](const QString& t, const QMap<QString, QString>&, const QDateTime&) {
            calls.append(QStringLiteral("snippets"));
            return t;
        };
        s.layoutEmail = [this](const QString& t) {
            calls.append(QStringLiteral("email"));
            return t;
        };
        s.formatTone = [this](const QString& t, StyleCategory) {
            calls.append(QStringLiteral("tone"));
            return t;
        };
        s.adjustCaseToCaret = [this](const QString& t, const QString&) {
            calls.append(QStringLiteral("caret"));
            return t;
        };
        s.archiveAudio = [](const QString&, const QString& id) { return std::optional<QString>(id + QStringLiteral(".m4a")); };
        s.appendHistory = [this](const TranscriptionRecord& r) { history.push_back(r); };
        s.pruneArchive = [] {};
        s.recordLifetimeStats = [this](const TranscriptionRecord&) { ++statsRecorded; };
        s.accessibilityTrusted = [] { return true; };
        s.injectionBlock = [this](const std::optional<QString>&) { return block; };
        s.typeText = [this](const QString& t, const std::optional<QString>&, bool) -> std::optional<Injector::Block> {
            calls.append(QStringLiteral("type"));
            typed.append(t);
            return std::nullopt;
        };
        s.setClipboard = [this](const QString& t) { clipboard.append(t); };
        s.removePlaceholderSpace = [](const std::optional<QString>&, const QString&) {};
        s.now = [this] { return clock; };
        return s;
    }
};

// Repeated passes give work queued by an earlier pass its turn. None of them waits, so something
// another thread posts later is not caught.
inline void drainMainQueue()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
