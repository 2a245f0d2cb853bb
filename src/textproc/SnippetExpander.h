#pragma once

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

// Spoken triggers replaced by the user's snippets. Stateless: every call prepares the entries anew.
class SnippetExpander final {
public:
    SnippetExpander() = delete;

    struct Entry {
        QString trigger; // normalised
        QString expansion; // as written in the file
        bool operator==(const Entry&) const = default;
    };
    using Snippets = QMap<QString, QString>;

    static Snippets parse(const QString& fileText);
    static QString normalize(const QString& text);
    static QString normalizeWhole(const QString& text);
    static std::vector<Entry> entries(const Snippets& snippets);
    static std::optional<QRegularExpression> pattern(const QString& normalizedTrigger);
    static QString expand(const QString& text, const Snippets& snippets, const QDateTime& now);
    // Whether expand would find a trigger in the text (the pipeline's test before cleanup).
    static bool containsTrigger(const QString& text, const Snippets& snippets);
};
