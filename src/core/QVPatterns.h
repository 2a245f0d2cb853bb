#pragma once

#include "core/L10nTables.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <shared_mutex>
#include <optional>
#include <vector>

// Translates texts with inserted values through the table entries whose English key holds U+0001
// markers: one entry per sentence shape instead of one per value.
class QVPatterns final {
public:
    struct Pattern {
        QStringList segments; // the key's literal pieces around the markers
        QString templateText; // the translation with {0}, {1}, ...
        qsizetype weight = 0; // total literal length; longer patterns are tried first
    };

    static QVPatterns& shared();

    // The first pattern of the language that matches, filled with the captured values.
    [[nodiscard]] std::optional<QString> translate(const QString& english, const QString& code, const L10nTable& table);
    // The language's patterns, built once and cached.
    [[nodiscard]] const std::vector<Pattern>& patterns(const QString& code, const L10nTable& table);
    [[nodiscard]] static std::optional<QString> match(const Pattern& pattern, const QString& text);
    [[nodiscard]] static std::vector<Pattern> buildPatterns(const L10nTable& table);

private:
    QVPatterns() = default;
    std::shared_mutex m_lock;
    // Node-based so references handed out stay valid while other languages are added.
    QHash<QString, std::vector<Pattern>*> m_cache;
};
