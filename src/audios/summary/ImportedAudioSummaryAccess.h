#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// What a summary of an imported voice note may use, read on the main thread when one starts: the cloud cleanup
// setting, the account's token and the dictation language.
class ImportedAudioSummaryAccess {
public:
    virtual ~ImportedAudioSummaryAccess() = default;
    [[nodiscard]] virtual bool cloudCleanupOn() const = 0;
    // None while nobody is signed in.
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    // The dictation language's code ("it", "en", "auto" …).
    [[nodiscard]] virtual QString dictationLanguage() const = 0;
};

// Nothing may be sent: cloud cleanup counts as off, and the log says why.
class NullImportedAudioSummaryAccess final : public ImportedAudioSummaryAccess, public NullRole {
public:
    [[nodiscard]] bool cloudCleanupOn() const override;
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString dictationLanguage() const override { return {}; }
};

// Answers fixed in advance (the screenshot scenes, tests).
class PresetSummaryAccess final : public ImportedAudioSummaryAccess {
public:
    PresetSummaryAccess(bool cloudCleanupOn, std::optional<QString> token, QString language = QStringLiteral("it"))
        : m_cloudCleanupOn(cloudCleanupOn)
        , m_token(std::move(token))
        , m_language(std::move(language))
    {
    }
    [[nodiscard]] bool cloudCleanupOn() const override { return m_cloudCleanupOn; }
    [[nodiscard]] std::optional<QString> token() const override { return m_token; }
    [[nodiscard]] QString dictationLanguage() const override { return m_language; }

private:
    bool m_cloudCleanupOn;
    std::optional<QString> m_token;
    QString m_language;
};
