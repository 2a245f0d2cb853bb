#pragma once

#include "dictation/DictationState.h"
#include "dictation/pipeline/PipelineRun.h"
#include "dictation/pipeline/PipelineServices.h"

#include <QPointer>

#include <memory>

class DispatchQueue;
class PipelineHost;
class UnarchivedClips;
class UserDefaults;
class QObject;

// One dictation's road from the recorded clip to text in the focused application: conversion,
// recognition, the raw-transcript filters, cleanup (blocking or streamed), the final text, the
// recording and the delivery. run() blocks its caller (the pipeline queue); every state change and
// message goes to the host on the main thread, guarded by the run's token.
class DictationPipeline final {
public:
    static constexpr qsizetype longTranscriptLimit = 6000;
    static constexpr double streamRetrySeconds = 30;

    // context: the host's QObject; once it is gone a run does nothing more. defaults: the settings store each run's
    // switches are read from.
    DictationPipeline(QObject* context, PipelineHost* host, PipelineServices services, const UserDefaults& defaults);
    // Waits for the recordings still running (history, audio archive, statistics).
    ~DictationPipeline();
    DictationPipeline(const DictationPipeline&) = delete;
    DictationPipeline& operator=(const DictationPipeline&) = delete;

    void run(const PipelineRun& input);
    // The roles the pipeline holds (the production-wiring check reads them).
    [[nodiscard]] const PipelineServices& services() const { return m_services; }
    // Returns once the dictations delivered so far are recorded (they are recorded after the delivery, on a
    // queue of their own).
    void waitForRecording();

    // Pure decisions, exposed for tests.
    // Whether a streamed cleanup looks cut short or untrue to the transcript; missingWords is set
    // when a content word of four or more letters of the transcript is missing from the answer.
    [[nodiscard]] static bool streamNeedsReview(
        const QString& cleaned, const QString& filtered, bool incomplete, bool* missingWords = nullptr);
    [[nodiscard]] static int wordCount(const QString& text);

private:
    struct Values;
    bool hostGone() const;
    // failed: the message is the failure of the run (the overlay shows it too), not a note beside a delivery.
    void changeState(int token, DictationState state, bool overlayRefresh, std::optional<QString> message = {},
        bool failed = false);
    void message(const QString& text);
    void toClipboard(const QString& text, int token, std::optional<QString> message);
    void logChange(const QString& label, const QString& before, const QString& after) const;
    void deleteFiles(const QString& clip, const std::optional<QString>& wav) const;
    void failRun(const QString& description, int token);
    // A dictation whose conversion or recognition failed goes into the history with its audio (speech: the WAV,
    // or the clip when it could not be converted) and no text, so it can be transcribed again from there, whether
    // or not the history keeps audio; an archive the disk refuses is tried again (UnarchivedClips).
    enum class Kept { no, archived, waiting };
    Kept keepUntranscribed(const Values& v, const QString& speech);
    // What happened to the speech, as the note the failure message ends with.
    [[nodiscard]] static QString keptNote(Kept kept);
    // The steps of a run; a step that ends the run (a failure, nothing heard, a text too long) answers false.
    bool recognise(Values& v);
    bool filterTranscript(Values& v);
    // The ordinary dictation's context for the text transforms, and the caret's word count.
    void prepareCleanup(Values& v);
    bool cleanup(Values& v);
    void finalText(Values& v);
    // Before the delivery: the recent context, the dictation id, the history record and what follows the delivery.
    void prepareAfterDelivery(Values& v);
    // After the delivery, off the pipeline queue: the history record with its audio and the statistics; then the
    // clip and the WAV go.
    void recordDictation(const Values& v);
    void deliver(Values& v);
    void guardInjection(const QString& text, const Injector::Block& block, const Values& v);
    // openCard: the card open under the notch takes the text as its reply.
    void answerAgentCard(const Values& v, bool openCard);

    QPointer<QObject> m_context;
    PipelineHost* m_host;
    PipelineServices m_services;
    const UserDefaults& m_defaults;
    // Before the record queue: its last recordings may still hand clips over while it winds down.
    std::shared_ptr<UnarchivedClips> m_unarchived;
    std::unique_ptr<DispatchQueue> m_recordQueue;
};
