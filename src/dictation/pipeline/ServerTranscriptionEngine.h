#pragma once

#include "dictation/pipeline/TranscriptionEngine.h"

#include <memory>

class AudioRecorder;
class EngineEnvironment;

// The program's engines: the recorder's conversion, the speech server, the cleanup engine with the
// progressive typer. The recorder must outlive the engine; the style pack decides the imported tone's ending;
// the streamed text is typed, and the placeholder space taken back, through the injector; recognition and
// cleanup run in the environment given.
class ServerTranscriptionEngine final : public TranscriptionEngine {
public:
    ServerTranscriptionEngine(AudioRecorder& recorder, std::shared_ptr<const StylePackView> stylePack,
        std::shared_ptr<Injector> injector, std::shared_ptr<const EngineEnvironment> environment);
    [[nodiscard]] std::optional<QString> convertToWAV(const QString& clip, QString* error) override;
    [[nodiscard]] RecognitionResult transcribe(const QString& wav) override;
    [[nodiscard]] bool voiceActivityDetection() const override;
    [[nodiscard]] bool needsCleanup(const QString& text, AppContext context) override;
    [[nodiscard]] QString clean(const QString& text, AppContext context, StyleCategory category) override;
    [[nodiscard]] StreamedCleanup cleanStreaming(const QString& text, AppContext context, StyleCategory category,
        const std::optional<QString>& target, std::function<void()> onFirstType) override;
    [[nodiscard]] const std::shared_ptr<const StylePackView>& stylePack() const { return m_stylePack; }
    [[nodiscard]] const std::shared_ptr<Injector>& injector() const { return m_injector; }
    [[nodiscard]] const std::shared_ptr<const EngineEnvironment>& environment() const { return m_environment; }

private:
    AudioRecorder& m_recorder;
    std::shared_ptr<const StylePackView> m_stylePack;
    std::shared_ptr<Injector> m_injector;
    std::shared_ptr<const EngineEnvironment> m_environment;
};
