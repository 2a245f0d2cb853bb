/*
 * Tests a raw transcript for text the recognizer made up, and saves clips with their transcripts
 * as numbered samples. The test has two stages: markers found anywhere in the text, then, without
 * voice activity detection, a comparison of the whole text with a list of short phrases. The
 * capture writes the clip first and its manifest row second, and reports failures only to the log.
 */
#include "dictation/pipeline/RawTranscriptFilters.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "textproc/CurrentAccount.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace RawTranscriptFilters {
namespace {

// Compared with lower-cased text, so a marker with a capital letter would never match.
const QStringList& artefactMarkers()
{
    static const QStringList markers {QStringLiteral("[blank_audio]"), QStringLiteral("[silenzio]"),
        QStringLiteral("(silenzio)"), QStringLiteral("[musica]"), QStringLiteral("[music]"), QStringLiteral("♪"),
        QStringLiteral("sottotitoli e revisione a cura di")};
    return markers;
}

// Entries must look as the filter leaves a text: lower case, no punctuation, single spaces, at
// most four words. That is why "l'attenzione" stands here as "lattenzione".
const QStringList& shortPhrases()
{
    static const QStringList phrases {QStringLiteral("grazie"), QStringLiteral("grazie a tutti"),
        QStringLiteral("grazie mille"), QStringLiteral("grazie per lattenzione"), QStringLiteral("thank you"),
        QStringLiteral("thanks for watching"), QStringLiteral("thank you for watching"),
        QStringLiteral("sottotitoli a cura di"), QStringLiteral("sottotitoli creati dalla comunità")};
    return phrases;
}

} // namespace

bool filterHallucinations(const QString& text, bool voiceActivityDetection)
{
    const QString lower = text.toLower();
    for (const QString& marker : artefactMarkers()) {
        if (lower.contains(marker))
            return true;
    }
    // With voice activity detection on, a short "grazie" is taken as really spoken, and only the
    // markers count.
    if (voiceActivityDetection)
        return false;
    // Keeps letters, digits, spaces and tabs: "Grazie, a tutti!" becomes "grazie a tutti", which
    // is in the list, so the result is true.
    QString kept;
    kept.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar ch = lower.at(i);
        if (ch == u' ' || ch == u'\t') {
            kept.append(ch);
        } else if (ch.isHighSurrogate() && i + 1 < lower.size()) {
            // A character outside the basic plane takes two QChars and must be judged as one code
            // point; neither half alone counts as a letter.
            const char32_t code = QChar::surrogateToUcs4(ch, lower.at(i + 1));
            if (QChar::isLetterOrNumber(code))
                kept.append(lower.mid(i, 2));
            // Steps over the second half, whether or not the pair was kept.
            ++i;
        } else if (ch.isLetterOrNumber()) {
            kept.append(ch);
        }
    }
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    const QStringList words = kept.split(blanks, Qt::SkipEmptyParts);
    // No listed phrase has more than four words. An empty text gives no words and matches nothing,
    // so it is not reported as an artefact.
    if (words.size() >= 5)
        return false;
    return shortPhrases().contains(words.join(u' '));
}

bool isKnownWord(const UserDefaults& defaults, const QString& word)
{
    return CurrentAccount::isCommonWord(defaults, word);
}

QString defaultCaptureDirectory()
{
    return QDir(homeDirectory()).filePath(QStringLiteral("quenvale/docs/asr-rl/wer/capture"));
}

void captureWERSample(const QString& wavPath, const QString& raw, const QString& directory)
{
    QDir dir(directory);
    dir.mkpath(QStringLiteral("."));
    qsizetype count = 0;
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.startsWith(QLatin1String("cap-")) && name.endsWith(QLatin1String(".wav")))
            ++count;
    }
    // Padded to three digits: with 4 samples present the next is cap-005.wav, and after 999 the
    // number simply grows to cap-1000.wav.
    const QString name = QStringLiteral("cap-%1.wav").arg(count + 1, 3, 10, QLatin1Char('0'));
    FileError error;
    // Copied before the manifest is touched, so a failed copy leaves no row naming a clip that was
    // not saved.
    if (!copyFileAtomically(wavPath, dir.filePath(name), error)) {
        qv::log(QStringLiteral("WER capture fallita: ") + error.text);
        return;
    }
    QString line = raw;
    // A line break in the transcript would split its row in two.
    line.replace(u'\n', u' ');
    const QByteArray bytes = (name + u'\t' + line + u'\n').toUtf8();
    if (!appendToFileDurably(dir.filePath(QStringLiteral("manifest.tsv")), bytes, error))
        qv::log(QStringLiteral("WER capture: manifest non aggiornato: ") + error.text);
    qv::log(QStringLiteral("WER capture: ") + name + QStringLiteral(" salvata"));
}

} // namespace RawTranscriptFilters
