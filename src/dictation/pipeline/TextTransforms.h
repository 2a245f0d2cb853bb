#pragma once

#include "core/AppContext.h"
#include "core/SlotInventory.h"
#include "core/StyleTone.h"

#include <QDateTime>
#include <QMap>
#include <QString>

// The text transforms of a transcript, in the order the run applies them. The program's are pure functions of
// the text and of the account's stored terms, corrections and snippets; a test overrides the step it watches.
class TextTransforms {
public:
    virtual ~TextTransforms() = default;

    [[nodiscard]] virtual QString dedupRepeatedWords(const QString& text) const = 0;
    [[nodiscard]] virtual QString voiceCommands(const QString& text, const QString& language) const = 0;
    [[nodiscard]] virtual QString resolveHomophones(const QString& text) const = 0;
    [[nodiscard]] virtual QMap<QString, QString> loadSnippets() const = 0;
    [[nodiscard]] virtual bool containsSnippetTrigger(
        const QString& text, const QMap<QString, QString>& snippets) const = 0;
    // Known recognition fixes, term correction, learned corrections, the self-correction comma rule.
    [[nodiscard]] virtual QString finalCorrections(const QString& text, AppContext context) const = 0;
    [[nodiscard]] virtual QString adaptToContext(const QString& text, AppContext context) const = 0;
    [[nodiscard]] virtual QString expandSnippets(
        const QString& text, const QMap<QString, QString>& snippets, const QDateTime& now) const = 0;
    [[nodiscard]] virtual QString layoutEmail(const QString& text) const = 0;
    [[nodiscard]] virtual QString formatTone(const QString& text, StyleCategory category) const = 0;
    [[nodiscard]] virtual QString adjustCaseToCaret(const QString& text, const QString& before) const = 0;
};

// Where no transforms were given: the text passes unchanged, with no snippets.
class NullTextTransforms final : public TextTransforms, public NullRole {
public:
    [[nodiscard]] QString dedupRepeatedWords(const QString& text) const override { return text; }
    [[nodiscard]] QString voiceCommands(const QString& text, const QString&) const override { return text; }
    [[nodiscard]] QString resolveHomophones(const QString& text) const override { return text; }
    [[nodiscard]] QMap<QString, QString> loadSnippets() const override { return {}; }
    [[nodiscard]] bool containsSnippetTrigger(const QString&, const QMap<QString, QString>&) const override
    {
        return false;
    }
    [[nodiscard]] QString finalCorrections(const QString& text, AppContext) const override { return text; }
    [[nodiscard]] QString adaptToContext(const QString& text, AppContext) const override { return text; }
    [[nodiscard]] QString expandSnippets(
        const QString& text, const QMap<QString, QString>&, const QDateTime&) const override
    {
        return text;
    }
    [[nodiscard]] QString layoutEmail(const QString& text) const override { return text; }
    [[nodiscard]] QString formatTone(const QString& text, StyleCategory) const override { return text; }
    [[nodiscard]] QString adjustCaseToCaret(const QString& text, const QString&) const override { return text; }
};
