#include "dictation/pipeline/SessionServices.h"

#include "core/AppFolders.h"
#include "dictation/MusicMuter.h"
#include "dictation/PlaceholderHiding.h"
#include "engines/Cleaner.h"
#include "platform/DispatchQueue.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"

#include <QThreadPool>

SessionServices SessionServices::production(AudioRecorder& recorder, DispatchQueue& pipelineQueue)
{
    SessionServices s;
    AudioRecorder* r = &recorder;
    DispatchQueue* queue = &pipelineQueue;
    s.startRecording = [r] { return r->startRecording(); };
    s.stopRecording = [r] { return r->stopRecording(); };
    s.warmUpRecorder = [r] { QThreadPool::globalInstance()->start([r] { r->warmUpEngine(); }); };
    s.muteOutput = [] { MusicMuter::muteOutputForDictation(); };
    s.restoreOutput = [] { MusicMuter::restoreOutputMute(); };
    s.warmUpCleaner = [queue] { queue->async([] { Cleaner::warmUp(); }); };
    s.hasUsableASRModel = [] { return ::hasUsableASRModel(); };
    s.frontmostApplication = []() -> std::optional<QString> {
        const auto app = Facility<FrontmostApplication>::get()->frontmost();
        if (!app || app->appId.isEmpty())
            return std::nullopt;
        return app->appId;
    };
    s.textBeforeCaret = [] { return focusedTextBeforeCaret(); };
    s.removePlaceholderSpace = [](const std::optional<QString>& target, const QString& reason) {
        PlaceholderHiding::removePlaceholderSpace(target, reason);
    };
    s.queuePipeline = [queue](std::function<void()> work) { queue->async(std::move(work)); };
    return s;
}
