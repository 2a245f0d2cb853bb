#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Stateless word-level transforms of a transcript: known-term correction, repeated words, phrase replacement,
// and the word operations the other transforms share. Counts are in user-perceived characters.
class TextCorrector final {
public:
    TextCorrector() = delete;

    struct Token {
        QString ws; // whitespace in front of the word, possibly empty
        QString word; // a maximal run of non-whitespace characters, never empty
        bool operator==(const Token&) const = default;
    };
    struct Tokens {
        std::vector<Token> tokens;
        QString trailing;
    };
    struct WordParts {
        QString prefix;
        QString core;
        QString suffix;
        bool operator==(const WordParts&) const = default;
    };
    enum class ReplacementTier { identity, nonWord, fusion, nearMiss };
    struct Candidate {
        int start = 0;
        int len = 0;
        QString term;
        double score = 0;
        ReplacementTier tier = ReplacementTier::identity;
    };
    struct Classification {
        ReplacementTier tier;
        double score;
    };
    using WordPredicate = std::function<bool(const QString&)>;

    static QString tierRawValue(ReplacementTier tier);
    static std::optional<ReplacementTier> tierFromRawValue(const QString& raw);
    static const std::vector<ReplacementTier>& allTiers();

    static QString correct(const QString& text, const QStringList& dictionary, const QSet<QString>& autoTerms,
        const WordPredicate& isValidWord, bool codeContext, double threshold);
    static std::optional<Classification> classify(const QStringList& spanWords, const QString& term, bool isAuto,
        bool codeContext, const WordPredicate& isValidWord, double threshold);

    static QString dropRepeats(const QString& text);
    // Keys are phrase keys: the keys of one to three words joined by single spaces.
    static QString replacePhrases(const QString& text, const QHash<QString, QString>& replacements);

    static Tokens tokenize(const QString& text);
    static WordParts splitPunctuation(const QString& word);
    static QString normalizedKey(const QString& text);
    static double normalizedDistance(const QString& a, const QString& b);
    // Levenshtein distance over user-perceived characters.
    static qsizetype characterEditDistance(const QString& a, const QString& b);
    static QString phoneticKey(const QString& key);
    static bool allCapitalized(const QStringList& words);
    static bool isFunctionWord(const QString& normalizedWord);
};
