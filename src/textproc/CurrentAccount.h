#pragma once

#include "textproc/LearnedCorrections.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class UserDefaults;

// The one place where the text transforms meet the current settings and account: everything else in this
// folder takes these values as parameters.
namespace CurrentAccount {

// The spell guard's common-word test for the current dictation-language setting.
bool isCommonWord(const UserDefaults& defaults, const QString& word);

// learned-corrections.json in the current account's data folder.
QString learnedCorrectionsFile(const UserDefaults& defaults);

QStringList autoDictionaryTerms(const UserDefaults& defaults);
void setAutoDictionaryTerms(UserDefaults& defaults, const QStringList& terms);
// Reads, changes and stores the automatic dictionary under one lock, so two writers never lose each other's
// change; the change returns the new list.
void updateAutoDictionaryTerms(UserDefaults& defaults, const std::function<QStringList(const QStringList&)>& change);

// What the learned-corrections store reads, from the current settings. The team and pack terms come from their
// own subsystems and are passed in.
LearnedCorrections::Context learnedCorrectionsContext(
    const UserDefaults& defaults, const QStringList& teamTerms, const QStringList& packTerms);

// The same in the standard store, for the callers not handed one yet.
QString learnedCorrectionsFile();
QStringList autoDictionaryTerms();

// What learning a correction asks, of the current settings and account (AccountLearnContext), whose automatic
// dictionary is in this store.
std::shared_ptr<const LearnedCorrections::LearnContext> learnContext(UserDefaults& defaults);

} // namespace CurrentAccount
