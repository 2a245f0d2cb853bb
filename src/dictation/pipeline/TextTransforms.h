#pragma once

#include "core/AppContext.h"
#include "core/SlotInventory.h"
#include "core/StyleTone.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

// The text transforms of a transcript, pure functions of text, in the order the run applies them; a value,
// so a test swaps one step.
struct TextTransforms {
    std::function<QString(const QString&)> dedupRepeatedWords;
    std::function<QString(const QString&, const QString& language)> voiceCommands;
    std::function<QString(const QString&)> resolveHomophones;
    std::function<QMap<QString, QString>()> loadSnippets;
    std::function<bool(const QString&, const QMap<QString, QString>&)> containsSnippetTrigger;
    // Known recognition fixes, term correction, learned corrections, the self-correction comma rule.
    std::function<QString(const QString&, AppContext context)> finalCorrections;
    std::function<QString(const QString&, AppContext context)> adaptToContext;
    std::function<QString(const QString&, const QMap<QString, QString>&, const QDateTime&)> expandSnippets;
    std::function<QString(const QString&)> layoutEmail;
    std::function<QString(const QString&, StyleCategory)> formatTone;
    std::function<QString(const QString&, const QString& before)> adjustCaseToCaret;

    // Every transform, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;
    // The program's transforms, with the account's terms, corrections and snippets.
    [[nodiscard]] static TextTransforms production();
};
