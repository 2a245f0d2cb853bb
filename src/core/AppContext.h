#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class Accessibility;

enum class DictationDomain { general, dev, medical, legal, science };

// The kind of the application a dictation goes to, from its identity (a macOS bundle identifier or
// the Linux id of ApplicationIdentity), with the user's overrides.
class AppContext final {
public:
    enum Value { standard, message, code, terminal };

    AppContext(Value value = standard)
        : m_value(value)
    {
    }
    operator Value() const { return m_value; }
    [[nodiscard]] QString rawValue() const;
    [[nodiscard]] static std::optional<AppContext> fromRawValue(const QString& raw);

    // The identifier sets: the macOS rows, then their Linux counterparts; lower-case.
    [[nodiscard]] static const QSet<QString>& terminalBundleIDs();
    [[nodiscard]] static const QSet<QString>& codeEditorBundleIDs();
    [[nodiscard]] static const QSet<QString>& messageBundleIDs();
    [[nodiscard]] static const QSet<QString>& mailBundleIDs();

    [[nodiscard]] static AppContext forBundleID(const std::optional<QString>& id);
    [[nodiscard]] static AppContext defaultForBundleID(const std::optional<QString>& id);
    [[nodiscard]] static bool isMailApp(const std::optional<QString>& id);
    [[nodiscard]] static bool isTerminal(const std::optional<QString>& id);
    [[nodiscard]] static QString adapt(const QString& text, AppContext context);

private:
    Value m_value;
};

[[nodiscard]] QString rawValue(DictationDomain domain);
[[nodiscard]] std::optional<DictationDomain> dictationDomainFromRawValue(const QString& raw);
[[nodiscard]] DictationDomain dictationDomain(const std::optional<QString>& id);
[[nodiscard]] DictationDomain defaultDictationDomain(const std::optional<QString>& id);

// The characters that end a sentence: . ? ! and the horizontal ellipsis.
[[nodiscard]] bool isSentenceEndCharacter(QChar ch);
[[nodiscard]] QString adjustCaseToCaret(
    const QString& text, const std::optional<QString>& before, const QStringList& terms);
// The text before the caret of the field the accessibility says has the focus; none when unknown or a password field.
[[nodiscard]] std::optional<QString> focusedTextBeforeCaret(Accessibility& accessibility);
