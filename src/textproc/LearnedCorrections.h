#pragma once

#include "core/SlotInventory.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

struct FileError;
struct TranscriptionRecord;

// Word replacements learnt from the user, at rest in the account's learned-corrections.json, and their use.
// The file is passed in by the caller (the account's data folder decides where it lives).
class LearnedCorrections final {
public:
    LearnedCorrections() = delete;

    struct Rule {
        QString from; // key phrase of the wrong form
        QString to; // the replacement as the user wrote it
        qint64 hits = 0;
        QString last; // ISO 8601 UTC, whole seconds, suffix Z
        std::optional<QString> pending;
        std::optional<qint64> pendingHits;
        std::optional<qint64> redict;
        std::optional<bool> cap;
        std::optional<bool> off;
        std::optional<qint64> expl;
        bool operator==(const Rule&) const = default;
    };
    struct Rules {
        QHash<QString, QString> map;
        QHash<QString, QString> anywhere;
        bool operator==(const Rules&) const = default;
    };
    struct Word {
        QString raw;
        QString core;
        QString key;
        bool operator==(const Word&) const = default;
    };
    using WordTest = std::function<bool(const QString&)>;

    // Where a correction came from: an edit after typing, a re-dictation, or a correction on the home page.
    enum class Source { edit, redictation, explicitCorrection };
    struct CorrectionPair {
        QString from; // key phrase of the wrong words
        QString to; // the corrected words' cores, letter case kept
        bool operator==(const CorrectionPair&) const = default;
    };
    // What learning asks of the rest of the program.
    class LearnContext {
    public:
        virtual ~LearnContext() = default;
        // The spell guard's common-word test.
        [[nodiscard]] virtual bool isCommonWord(const QString& word) const = 0;
        // Removes the automatic-dictionary entries whose key phrase is the given one; true when one was there.
        virtual bool dropAutoDictionaryForm(const QString& keyPhrase) const = 0;
        // The common-word test as a value, for the word model below; valid while this context lives.
        [[nodiscard]] WordTest wordTest() const
        {
            return [this](const QString& word) { return isCommonWord(word); };
        }
    };
    // Where no context was given: no word is common, no automatic-dictionary entry is dropped.
    class NullLearnContext final : public LearnContext, public NullRole {
    public:
        [[nodiscard]] bool isCommonWord(const QString&) const override { return false; }
        bool dropAutoDictionaryForm(const QString&) const override { return false; }
    };

    // What building the replacements reads of the settings and the account.
    struct Context {
        QString file;
        bool historyEnabled = true;
        bool localDataStorageEnabled = true;
        QStringList userTerms;
        QStringList teamTerms;
        QStringList packTerms;
        QDateTime now = QDateTime::currentDateTimeUtc();
    };
    // The values of the built-in recognition corrections, read only when a rule's target needs them.
    using TermsRead = std::function<QStringList()>;

    // Word model and thresholds.
    static std::vector<Word> words(const QString& text);
    static std::optional<Word> makeWord(const QString& piece);
    static QString wordKey(const QString& text);
    static QString keyPhrase(const QString& text);
    static bool hasUnknownWord(const QString& keyPhrase, const WordTest& isCommonWord);
    static int threshold(const Rule& rule, const WordTest& isCommonWord);
    static bool startsWithUppercaseLetter(const QString& text);
    // `cap` when stored, else whether `to` begins with a capital.
    static bool capitalized(const Rule& rule);

    // The file format.
    static QByteArray encode(const std::vector<Rule>& rules);
    struct Decoded {
        std::vector<Rule> rules;
        bool unreadable = false; // not JSON, or not an array
        int skipped = 0; // elements without the required keys or with wrong types
    };
    static Decoded decode(const QByteArray& data);
    static std::optional<QDateTime> parseInternetDate(const QString& text);
    static QString formatInternetDate(const QDateTime& date);

    // The store. lock() guards the cache and the file; cachedRules and save expect it held.
    static std::mutex& lock();
    static std::vector<Rule> cachedRules(const QString& file);
    // A write the disk refuses keeps the rules in memory as the file's, tells the user and is retried.
    static void save(const std::vector<Rule>& rules, const QString& file);
    static std::vector<Rule> loadRules(const QString& file);
    static QSet<QString> wrongForms(const QString& file);
    // Forgets and deletes the file; whileLocked (the re-dictation memory's reset) runs under the lock.
    static void reset(const QString& file, const std::function<void()>& whileLocked = {});

    static bool isActive(const Rule& rule, const QDateTime& now, const WordTest& isCommonWord);
    static bool ranksBefore(const Rule& a, const Rule& b, const QDateTime& now, const WordTest& isCommonWord);
    // isCommonWord: the spell guard's common-word test.
    static Rules activeRules(const Context& context, const WordTest& isCommonWord, const TermsRead& recognitionTargets);
    static QStringList recentRules(const Context& context, const WordTest& isCommonWord);

    static QString apply(const QString& text, const Rules& rules, bool useAnywhere, bool wholeMatch);

    // Learning: the one short run of words that changed between what was typed and what the user wanted.
    static std::optional<CorrectionPair> extractPair(const QString& oldText, const QString& newText);
    static bool occursCapitalized(const QString& text, const QString& keyPhrase);
    // Records or confirms the rule in the file; the rule as stored, or none when nothing was learnt, the pair
    // switched a rule off, or the new rule did not fit under the rule limit.
    static std::optional<Rule> learn(const QString& oldText, const QString& newText, const QString& file, Source source,
        const QDateTime& now, const LearnContext& context);

    // Switches off the rules in force whose wrong form the kept dictations show more often than the rule was
    // confirmed; returns their `from`, in list order.
    static QStringList consolidate(const std::vector<TranscriptionRecord>& records, const QSet<QString>& keptIds,
        const QString& file, const QDateTime& now, const WordTest& isCommonWord);

    // Appends a newly learnt rule; a list already at the limit is first ordered stably by (hits ≥ 2, last)
    // ascending and cut from the front, so single-confirmation and older rules go first.
    static void appendWithinLimit(std::vector<Rule>& rules, Rule rule);
    static constexpr size_t kRuleLimit = 200;

    static constexpr qint64 kExpirySeconds = 10'368'000; // 120 days

private:
    static void keepUnsaved(const std::vector<Rule>& rules, const QString& file, const FileError& error);
};
