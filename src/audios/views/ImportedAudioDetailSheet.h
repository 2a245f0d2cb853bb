#pragma once

#include "audios/summary/ImportedAudioAIFailure.h"
#include "audios/sync/AudioItemWire.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AudiosSyncer;
class ImportedAudioSummarizer;
class KitText;
class QVBoxLayout;
class QVModalCard;

// One imported voice note in a modal card: its title, date and duration, its summary when it has one,
// and its transcript with a switch to the original text. Copy puts the shown text on the clipboard;
// Close hands back to the owner. It follows the synced copy of the item while it is open.
class ImportedAudioDetailSheet final : public QWidget {
    Q_OBJECT
public:
    ImportedAudioDetailSheet(AudioItemWire opened, std::shared_ptr<AudiosSyncer> syncer, std::function<void()> onClose,
        QWidget* parent = nullptr);

    void setCopy(std::function<void(const QString&)> copy) { m_copy = std::move(copy); }
    // The summarizer whose running and failed items the sheet shows, and the sign-in its failures may offer.
    void setSummarizer(std::shared_ptr<ImportedAudioSummarizer> summarizer, std::function<void()> openSignIn);
    void summarize();
    [[nodiscard]] bool isSummarizing() const;
    [[nodiscard]] std::optional<ImportedAudioAIFailure> failure() const;
    [[nodiscard]] bool hasTranscript() const;
    // What the body shows, top to bottom (for tests): "running", "summary", "failure", "prompt", "transcript".
    [[nodiscard]] QStringList shownCards() const;
    [[nodiscard]] const AudioItemWire& current() const { return m_live ? *m_live : m_opened; }
    [[nodiscard]] static QString displayTitle(const AudioItemWire& item);
    // The date and the duration under the title.
    [[nodiscard]] static QString subtitleOf(const AudioItemWire& item);
    [[nodiscard]] static bool hasDistinctOriginal(const AudioItemWire& item);
    // The text shown and copied: the original while it is shown and present, else the transcript.
    [[nodiscard]] QString shownText() const;
    void toggleOriginal();
    void copyText();
    void refreshLive();
    [[nodiscard]] QVModalCard* card() const { return m_card; }

private:
    void render();

    AudioItemWire m_opened;
    std::optional<AudioItemWire> m_live;
    std::shared_ptr<AudiosSyncer> m_syncer;
    std::function<void()> m_onClose;
    std::function<void(const QString&)> m_copy;
    std::shared_ptr<ImportedAudioSummarizer> m_summarizer;
    std::function<void()> m_openSignIn;
    bool m_showOriginal = false;
    QWidget* m_body;
    QVBoxLayout* m_column;
    QVModalCard* m_card;
};
