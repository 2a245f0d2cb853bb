#pragma once

#include "textproc/LearnedCorrections.h"

#include <QSet>
#include <QString>
#include <QStringList>

class UserDefaults;

// The dictionary terms of every source, as the dictation road reads them: the one place that asks for them,
// so the term correction, the learned rules, the recognition glossary and the prompt-echo removal all work
// from the same sets.
struct DictationTermSets {
    QStringList user;
    QStringList team;
    QStringList pack;
    QStringList autoTerms;

    // The sets of the current account in the store given, read now.
    [[nodiscard]] static DictationTermSets current(const UserDefaults& defaults);

    // Every term once, the earliest source deciding the written form.
    [[nodiscard]] QStringList all() const;
    // The automatic terms, lower-cased, that no other source holds.
    [[nodiscard]] QSet<QString> autoLowercased() const;
    // What the learned-corrections store needs, with these sets and the built-in recognition corrections.
    [[nodiscard]] LearnedCorrections::Context learnedCorrectionsContext(const UserDefaults& defaults) const;
};
