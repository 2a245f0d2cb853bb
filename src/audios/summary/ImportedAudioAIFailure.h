#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <variant>

// Why a summary of an imported voice note could not be written, with the text the user sees.
enum class ImportedAudioAIFailure {
    notSignedIn,
    sessionExpired,
    cloudOff,
    rateLimited,
    offline,
    serviceUnavailable,
    badOutput
};

namespace ImportedAudioAI {
inline constexpr std::array allFailures { ImportedAudioAIFailure::notSignedIn, ImportedAudioAIFailure::sessionExpired,
    ImportedAudioAIFailure::cloudOff, ImportedAudioAIFailure::rateLimited, ImportedAudioAIFailure::offline,
    ImportedAudioAIFailure::serviceUnavailable, ImportedAudioAIFailure::badOutput };
// The case's name, as logged.
[[nodiscard]] QString rawValue(ImportedAudioAIFailure failure);
[[nodiscard]] bool needsSignIn(ImportedAudioAIFailure failure);
[[nodiscard]] bool isRetryable(ImportedAudioAIFailure failure);
// The user text in the UI language.
[[nodiscard]] QString message(ImportedAudioAIFailure failure);
} // namespace ImportedAudioAI

// The outcome of one cloud request (the model's text) or of a whole summary.
template <class T> class ImportedAudioAIResult {
public:
    static ImportedAudioAIResult ok(T value) { return ImportedAudioAIResult(std::move(value)); }
    static ImportedAudioAIResult failed(ImportedAudioAIFailure failure) { return ImportedAudioAIResult(failure); }

    [[nodiscard]] bool isOk() const { return std::holds_alternative<T>(m_value); }
    [[nodiscard]] const T& value() const { return std::get<T>(m_value); }
    [[nodiscard]] std::optional<ImportedAudioAIFailure> failure() const
    {
        if (const auto* failure = std::get_if<ImportedAudioAIFailure>(&m_value))
            return *failure;
        return std::nullopt;
    }
    bool operator==(const ImportedAudioAIResult&) const = default;

private:
    explicit ImportedAudioAIResult(T value)
        : m_value(std::move(value))
    {
    }
    explicit ImportedAudioAIResult(ImportedAudioAIFailure failure)
        : m_value(failure)
    {
    }
    std::variant<T, ImportedAudioAIFailure> m_value;
};
