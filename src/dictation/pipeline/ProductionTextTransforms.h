#pragma once

#include "dictation/pipeline/TextTransforms.h"

#include <memory>

class UserDefaults;

// The program's transforms, with the account's terms, corrections and snippets; the style pack decides the
// imported tone.
class ProductionTextTransforms : public TextTransforms {
public:
    // The account's terms, corrections and snippets are read from the store given, which must outlive the transforms.
    ProductionTextTransforms(const UserDefaults& defaults, std::shared_ptr<const StylePackView> stylePack);
    [[nodiscard]] QString dedupRepeatedWords(const QString& text) const override;
    [[nodiscard]] QString voiceCommands(const QString& text, const QString& language) const override;
    [[nodiscard]] QString resolveHomophones(const QString& text) const override;
    [[nodiscard]] QMap<QString, QString> loadSnippets() const override;
    [[nodiscard]] bool containsSnippetTrigger(
        const QString& text, const QMap<QString, QString>& snippets) const override;
    [[nodiscard]] QString finalCorrections(const QString& text, AppContext context) const override;
    [[nodiscard]] QString adaptToContext(const QString& text, AppContext context) const override;
    [[nodiscard]] QString expandSnippets(
        const QString& text, const QMap<QString, QString>& snippets, const QDateTime& now) const override;
    [[nodiscard]] QString layoutEmail(const QString& text) const override;
    [[nodiscard]] QString formatTone(const QString& text, StyleCategory category) const override;
    [[nodiscard]] QString adjustCaseToCaret(const QString& text, const QString& before) const override;
    [[nodiscard]] const std::shared_ptr<const StylePackView>& stylePack() const { return m_stylePack; }

private:
    const UserDefaults& m_defaults;
    std::shared_ptr<const StylePackView> m_stylePack;
};
