#pragma once

#include <QString>

// The real local servers (built by scripts/setup into the source tree's resources/bin) and the tiny models
// the tests write for them: a speech model that answers one known sentence whatever it hears, and a language
// model whose every answer is that sentence as a cleanup would give it back.

// The sentence the tiny speech model answers: longer than the 60 characters at which the server cuts
// segments, with the cut inside a word.
inline const QString tinyModelSentence
    = QStringLiteral("Domani mattina porto il rapporto in ufficio e poi telefoniamo al cliente.");
// The tiny language model's answer to any prompt: the same words with a comma added, so a text that went
// through the cleanup differs from the raw one and passes its word check.
inline const QString tinyCleanedSentence
    = QStringLiteral("Domani mattina porto il rapporto in ufficio, e poi telefoniamo al cliente.");

// The folder holding the real whisper-server and llama-server.
QString realServerBin();
// Empty when both real servers are there; otherwise what is missing and how to get it.
QString missingRealServers();

// False with error when the model could not be written. trailingBytes appends that many zeros after the
// last tensor (a damaged file the server refuses).
bool writeTinySpeechModel(const QString& path, QString* error, int trailingBytes = 0);
// size pads the file (sparsely) to that many bytes, so it can stand where a catalogue file is expected.
bool writeTinyLanguageModel(const QString& path, qint64 size, QString* error);
