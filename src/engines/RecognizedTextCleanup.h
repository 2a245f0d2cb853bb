#pragma once

#include <QString>
#include <QStringList>

class EngineEnvironment;

// Removes echoes of the recognition prompt (the glossary label, echoed terms) from a recognized
// text and normalises its blanks. Pure; the overload without terms reads them from the environment.
namespace RecognizedTextCleanup {
QString cleanRecognizedText(const EngineEnvironment& environment, const QString& text);
QString cleanRecognizedText(const QString& text, const QStringList& dictionaryTerms, const QStringList& glossaryTerms);

QString stripGlossaryLabel(const QString& text, const QStringList& terms);
QString stripEchoLabels(const QString& text, const QStringList& terms);
QString mergeEchoedTerm(const QString& text, const QStringList& terms);
bool isGlossaryEcho(const QString& head, const QString& tail, const QStringList& terms);
bool looksAlike(const QString& a, const QString& b);
QString lowercaseSpuriousCapital(const QString& text, const QStringList& terms);
} // namespace RecognizedTextCleanup
