#pragma once

#include <QString>

class UserDefaults;

// The checks between recognition and cleanup that the pipeline owns itself: the recognizer-artefact
// test and the developer capture of clips with their raw transcripts.
namespace RawTranscriptFilters {

// True when the text is a recognizer artefact (markers such as [BLANK_AUDIO], or a short stock
// phrase the recognizer makes up from silence) and the dictation must end as nothing heard.
bool filterHallucinations(const QString& text, bool voiceActivityDetection);

// Whether the spell checker knows the word in the dictation language, else Italian, else English.
bool isKnownWord(const UserDefaults& defaults, const QString& word);

// The developer capture folder outside the application data.
QString defaultCaptureDirectory();
// Copies the WAV as cap-NNN.wav and appends its raw transcript to manifest.tsv; never fails the caller.
void captureWERSample(const QString& wavPath, const QString& raw, const QString& directory = defaultCaptureDirectory());

} // namespace RawTranscriptFilters
