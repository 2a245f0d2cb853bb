#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Spoken formatting turned into text: self-corrections, spoken punctuation and symbols, digit grouping.
class VoiceCommands final {
public:
    VoiceCommands() = delete;

    struct Tok {
        QString ws;
        QString word;
    };
    struct Sym {
        enum class Kind { close, slash, newline, open, dash };
        Kind kind;
        QString text;
        bool operator==(const Sym&) const = default;
    };
    struct Out {
        bool isSym = false;
        QString word;
        Sym sym { Sym::Kind::close, {} };
    };
    struct Target {
        int position;
        std::vector<int> skipped;
    };

    static QString apply(const QString& text, const QString& language);
    static QString applySymbols(const QString& text);
    static bool isNotCommand(
        const QString& phrase, const std::optional<QString>& previous, const std::optional<QString>& next);
    static QString groupDigits(const QString& text);
    static QString commandKey(const QString& word);

    static QString applySelfCorrections(const QString& text);
    static std::optional<Target> findCorrectionTarget(
        int start, const QStringList& words, const std::vector<bool>& removed);
    // "day", "month", "time", "num", or empty for none.
    static QString wordKind(const QString& word);
    static bool isNumberWithUnit(const QString& word);
    static bool isSuperlativePair(const QString& a, const QString& b);
    static bool isCapitalizedMidSentence(
        int position, const std::vector<Tok>& tokens, const std::vector<bool>& removed);

    static std::vector<Tok> tokens(const QString& text, QString* trailing = nullptr);
};
