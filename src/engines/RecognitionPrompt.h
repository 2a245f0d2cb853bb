#pragma once

#include "engines/EngineTypes.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class EngineEnvironment;

// The language code and initial prompt both recognizers receive, and the clip duration they depend on.
namespace RecognitionPrompt {
// The instruction sentence for a dictation language (empty for en, auto and unknown ones).
QString instructionSentence(const QString& language);
// The fixed terms of a dictation domain by its raw value ("general", "dev", "medical", "legal", "science").
const QStringList& domainGlossaryTerms(const QString& domain);

QString recognitionPrompt(const EngineEnvironment& environment);
// Pure form: the sentence for the language followed by " Glossario: " and the terms.
QString recognitionPrompt(const QString& language, const QStringList& glossary);
QStringList recognitionGlossaryTerms(const EngineEnvironment& environment);

QString recognitionLanguage(const QString& language, const QString& primaryLanguage, double seconds,
                            const QStringList& supportedCodes);
// The duration of a WAV file in seconds, 0 when the bytes are not a usable WAV.
double wavDuration(const QByteArray& bytes);
quint32 readUInt32LE(qsizetype offset, const QByteArray& buffer);

// language, then prompt when it is not empty.
QList<QPair<QByteArray, QByteArray>> recognitionFormFields(
    const EngineEnvironment& environment, const QByteArray& clip);
void appendFormField(const QByteArray& name, const QByteArray& value, QByteArray& body, const QByteArray& boundary);
// "Quenvale-" and a new upper-case UUID.
QByteArray newBoundary();
} // namespace RecognitionPrompt
