#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class UserDefaults;

// The rules of the snippets section: the account's snippets sorted by trigger, adding and deleting one.
// Every change re-reads snippets.json right before writing the whole file back atomically; a file that
// holds text the program cannot read as snippets is moved aside first, never overwritten. Demonstration
// snippets live only in memory.
class SnippetsModel final {
public:
    struct Pair {
        QString trigger;
        QString text;
        bool operator==(const Pair&) const = default;
    };
    static constexpr qsizetype snippetTextLimit = 4000;

    // path: where snippets.json is read from each time (by default the folder of the account signed in to defaults,
    // which outlives the model).
    SnippetsModel(
        const UserDefaults& defaults, std::optional<QList<Pair>> demoSnippets, std::function<QString()> path = {});

    void load();
    [[nodiscard]] const QList<Pair>& snippets() const { return m_snippets; }

    [[nodiscard]] static QList<Pair> sortPairsByKey(QList<Pair> pairs);
    // User-perceived characters.
    [[nodiscard]] static qsizetype characterCount(const QString& text);
    [[nodiscard]] static bool canSave(const QString& trigger, const QString& text);

    // None on success; otherwise the message to show (nothing of the file is lost, and a change the disk
    // refused stays in the list and is written when the disk allows).
    [[nodiscard]] std::optional<QString> save(const QString& trigger, const QString& text);
    [[nodiscard]] std::optional<QString> remove(const QString& trigger);

    [[nodiscard]] static QString defaultPath(const UserDefaults& defaults);

private:
    std::optional<QString> change(const std::function<void(QMap<QString, QString>&)>& edit);

    std::optional<QList<Pair>> m_demo;
    std::function<QString()> m_path;
    QList<Pair> m_snippets;
};
