#pragma once

#include "core/StyleTone.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class EngineEnvironment;
class UserDefaults;

// The self-tests of the cleanup levels and of the writing tones, run with the cleanup engine this
// machine has configured. They work on a private copy of the settings, so the user's own are never
// written, whatever ends the run.
namespace EngineSelfTests {

struct Check {
    QString nome;
    QString atteso;
    bool ok = false;
};

// Lower-cased runs of letters and digits longer than three characters, accents folded away.
QSet<QString> contentWords(const QString& text);
// Lower-cased pieces between characters that are neither letters nor digits.
QStringList tokens(const QString& text);
// Passes from a variable: 3 when absent or not a whole number, 1 when 1 or less.
int passesFromEnvironment(const char* name);
// Whether k of n passes is a strict majority.
bool majority(int k, int n);
// Builds the engines' environment the run cleans in (the program's, with its history, style pack and language
// check), once the run's private settings are in place.
using EnvironmentMaker = std::function<std::shared_ptr<const EngineEnvironment>()>;
// Opens the settings store; a run calls it only once its private copy of the settings is in place.
using StoreOpener = std::function<UserDefaults&()>;

} // namespace EngineSelfTests

namespace CleanupLevelSelfTest {
QList<EngineSelfTests::Check> checks(const QString& level, const QString& raw, const QStringList& fillers,
    const QStringList& outputs, const QList<double>& seconds);
// Nothing unless QUENVALE_CLEANUP_SELFTEST is "1"; otherwise the whole test, and the process ends
// (0 all green, 1 otherwise, 130 when interrupted). The environment's language check picks the prompt of an "auto"
// dictation. The levels are read from and written to the store openDefaults opens.
void run(const EngineSelfTests::EnvironmentMaker& engines, const EngineSelfTests::StoreOpener& openDefaults);
} // namespace CleanupLevelSelfTest

namespace StyleToneSelfTest {
QList<EngineSelfTests::Check> checks(StyleTone tone, StyleCategory category, const QString& raw, const QString& output);
// As the cleanup-level self-test, for QUENVALE_STYLE_SELFTEST.
void run(const EngineSelfTests::EnvironmentMaker& engines, const EngineSelfTests::StoreOpener& openDefaults);
} // namespace StyleToneSelfTest
