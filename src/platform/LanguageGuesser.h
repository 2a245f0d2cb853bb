#pragma once

#include <QString>

#include <memory>
#include <vector>

// One guess of the language of a text: a language identifier ("it", "en", "zh-Hant") and its probability 0…1.
struct LanguageHypothesis {
    QString language;
    double probability = 0;
};

// Guesses the language of a text. Stateless towards callers and safe from any thread.
class LanguageGuesser {
public:
    virtual ~LanguageGuesser() = default;

    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // At most `maximum` hypotheses, best first; empty when nothing could be guessed.
    [[nodiscard]] virtual std::vector<LanguageHypothesis> hypotheses(const QString& text, int maximum) = 0;

    static std::shared_ptr<LanguageGuesser> makeNull();
};

class NullLanguageGuesser final : public LanguageGuesser {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("riconoscimento della lingua non disponibile"); }
    std::vector<LanguageHypothesis> hypotheses(const QString&, int) override { return {}; }
};

inline std::shared_ptr<LanguageGuesser> LanguageGuesser::makeNull()
{
    return std::make_shared<NullLanguageGuesser>();
}
