/*
 * Prepares what is sent along with a sound clip for speech recognition: the language code and a
 * prompt that steers spelling and punctuation. recognitionFormFields ties it together: it measures
 * the clip with wavDuration, lets recognitionLanguage choose the code, and builds the prompt from
 * a sentence in the dictation language plus a short glossary. appendFormField writes such fields
 * as multipart form parts, and one boundary from newBoundary has to serve the whole body.
 */
#include "engines/RecognitionPrompt.h"

#include "engines/EngineEnvironment.h"
#include "engines/EngineSettings.h"

#include <QSet>
#include <QUuid>

namespace RecognitionPrompt {

// A language without a sentence, such as "auto", gives an empty string, and the prompt then
// consists of the glossary alone.
QString instructionSentence(const QString& language)
{
    static const QHash<QString, QString> sentences = {
        {QStringLiteral("it"), QStringLiteral("Trascrizione in italiano, con punteggiatura corretta.")},
        {QStringLiteral("misto"),
         QStringLiteral("Trascrizione in italiano con termini tecnici in inglese, punteggiatura corretta. Esempio: ho "
                        "fatto il merge della pull request sul branch main, poi il commit del fix, il push e il deploy "
                        "della feature sul server di staging col backend in cloud.")},
        {QStringLiteral("zh"), QStringLiteral("中文转录，标点正确。")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी में प्रतिलेखन, सही विराम चिह्नों के साथ।")},
        {QStringLiteral("es"), QStringLiteral("Transcripción en español, con la puntuación correcta.")},
        {QStringLiteral("fr"), QStringLiteral("Transcription en français, avec la ponctuation correcte.")},
        {QStringLiteral("ar"), QStringLiteral("تفريغ نصي بالعربية، مع علامات الترقيم الصحيحة.")},
        {QStringLiteral("bn"), QStringLiteral("বাংলায় প্রতিলিপি, সঠিক যতিচিহ্ন সহ।")},
        {QStringLiteral("pt"), QStringLiteral("Transcrição em português, com a pontuação correta.")},
        {QStringLiteral("ru"), QStringLiteral("Транскрипция на русском языке, с правильной пунктуацией.")},
        {QStringLiteral("ur"), QStringLiteral("اردو میں نقل، درست اوقاف کے ساتھ۔")},
        {QStringLiteral("de"), QStringLiteral("Transkription auf Deutsch, mit korrekter Zeichensetzung.")},
    };
    return sentences.value(language);
}

// Returns references, so every list, the empty one included, must be static. An unknown domain
// gets the empty list.
const QStringList& domainGlossaryTerms(const QString& domain)
{
    static const QStringList none;
    static const QStringList dev = {
        QStringLiteral("Claude"),   QStringLiteral("ChatGPT"),    QStringLiteral("commit"),    QStringLiteral("rebase"),
        QStringLiteral("branch"),   QStringLiteral("merge"),      QStringLiteral("pull request"), QStringLiteral("deploy"),
        QStringLiteral("endpoint"), QStringLiteral("frontend"),   QStringLiteral("backend"),   QStringLiteral("TypeScript"),
        QStringLiteral("Docker"),   QStringLiteral("kubectl"),    QStringLiteral("async"),     QStringLiteral("localhost"),
        QStringLiteral("API"),      QStringLiteral("JSON"),       QStringLiteral("staging"),   QStringLiteral("repository"),
        QStringLiteral("prompt"),   QStringLiteral("Cursor")};
    static const QStringList medical = {
        QStringLiteral("amoxicillina"), QStringLiteral("paracetamolo"), QStringLiteral("otorinolaringoiatra"),
        QStringLiteral("ecografia"),    QStringLiteral("anamnesi"),     QStringLiteral("diagnosi"),
        QStringLiteral("referto"),      QStringLiteral("posologia"),    QStringLiteral("antibiotico"),
        QStringLiteral("tachipirina"),  QStringLiteral("otite"),        QStringLiteral("cerume"),
        QStringLiteral("prescrizione")};
    static const QStringList legal = {
        QStringLiteral("partita IVA"),     QStringLiteral("forfettario"),  QStringLiteral("ATECO"),
        QStringLiteral("fattura elettronica"), QStringLiteral("SDI"),      QStringLiteral("F24"),
        QStringLiteral("INPS"),            QStringLiteral("visura camerale"), QStringLiteral("ravvedimento"),
        QStringLiteral("plusvalenza"),     QStringLiteral("commercialista"), QStringLiteral("regime forfettario")};
    static const QStringList science = {
        QStringLiteral("algoritmo"), QStringLiteral("derivata"),  QStringLiteral("integrale"),   QStringLiteral("matrice"),
        QStringLiteral("entropia"),  QStringLiteral("molecola"),  QStringLiteral("enzima"),      QStringLiteral("proteina"),
        QStringLiteral("teorema"),   QStringLiteral("coefficiente"), QStringLiteral("equazione"), QStringLiteral("logaritmo")};
    if (domain == QStringLiteral("dev"))
        return dev;
    if (domain == QStringLiteral("medical"))
        return medical;
    if (domain == QStringLiteral("legal"))
        return legal;
    if (domain == QStringLiteral("science"))
        return science;
    return none; // general

}

QString recognitionPrompt(const QString& language, const QStringList& glossary)
{
    QString prompt = instructionSentence(language);
    if (!glossary.isEmpty())
        prompt += QStringLiteral(" Glossario: ") + glossary.join(QStringLiteral(", ")) + QLatin1Char('.');
    // Trims blanks and tabs only; line breaks stay. It matters when there is no sentence: "
    // Glossario: API, JSON." starts with a blank, so start moves to 1 and the prompt begins at
    // "Glossario".
    qsizetype start = 0;
    qsizetype end = prompt.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(prompt.at(start)))
        ++start;
    while (end > start && blank(prompt.at(end - 1)))
        --end;
    return prompt.mid(start, end - start);
}

QString recognitionPrompt(const EngineEnvironment& environment)
{
    return recognitionPrompt(EngineSettings::dictationLanguage(environment.defaults()), recognitionGlossaryTerms(environment));
}

// Fills at most 12 places in order of priority: the user's vocabulary, connector terms, hints for
// the current app, the terms of its domain, then recent terms. An earlier source can use up the
// places of a later one.
QStringList recognitionGlossaryTerms(const EngineEnvironment& environment)
{
    constexpr int cap = 12;
    QStringList list = environment.vocabularyHints().mid(0, cap);
    // Holds lower-cased keys, so "API" blocks a later "api"; the spelling that came first is the
    // one kept.
    QSet<QString> seen;
    for (const QString& term : list)
        seen.insert(term.toLower());
    auto offer = [&](const QStringList& candidates) {
        for (const QString& candidate : candidates) {
            // Tested before each term, so a source that starts with 10 terms in the list can add
            // two more and the rest are dropped.
            if (list.size() >= cap)
                return;
            const QString key = candidate.toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            list.append(candidate);
        }
    };
    // Runs before the other offers, so seen holds only the user's own vocabulary when it is passed
    // on.
    offer(environment.connectorBiasTerms(seen, 4));
    const QString app = environment.currentApp();
    // App hints and domain terms both depend on a known app, so an empty name skips them. Recent
    // terms below are requested even then.
    if (EngineSettings::domainAdaptive(environment.defaults()) && !app.isEmpty()) {
        offer(environment.appVocabularyHints(app, 8));
        offer(domainGlossaryTerms(environment.dictationDomain(app)));
    }
    if (EngineSettings::contextBias(environment.defaults()) && list.size() < cap)
        offer(environment.recentTerms(app));
    return list;
}

QString recognitionLanguage(const QString& language, const QString& primaryLanguage, double seconds,
                            const QStringList& supportedCodes)
{
    if (language == QStringLiteral("misto"))
        return QStringLiteral("it");
    // A clip under 3 seconds uses the primary language instead of detection: 2.5 seconds gives
    // primaryLanguage, 3 seconds gives "auto". A length of 0, which wavDuration returns for a clip
    // it cannot read, also gives "auto".
    if (language == QStringLiteral("auto"))
        return (seconds > 0 && seconds < 3) ? primaryLanguage : QStringLiteral("auto");
    // primaryLanguage is returned without a check against supportedCodes, so the caller must pass
    // a usable code.
    return supportedCodes.contains(language) ? language : primaryLanguage;
}

quint32 readUInt32LE(qsizetype offset, const QByteArray& buffer)
{
    // Out of range reads as 0, so callers need no check of their own but cannot tell a missing
    // number from a real zero.
    if (offset < 0 || offset + 4 > buffer.size())
        return 0;
    // Unsigned bytes are needed here: a plain char of 0x80 or more could be negative and spread
    // its sign over the higher bits. The bytes 80 3e 00 00 give 16000.
    const auto* p = reinterpret_cast<const uchar*>(buffer.constData() + offset);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

namespace {
quint16 readUInt16LE(qsizetype offset, const QByteArray& buffer)
{
    if (offset < 0 || offset + 2 > buffer.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(buffer.constData() + offset);
    return quint16(p[0] | (p[1] << 8));
}
} // namespace

// Walks the RIFF chunks up to "data" and returns seconds, or 0 when the bytes are no WAVE file or
// have no data chunk. For 16 kHz mono with 16-bit samples, 64000 data bytes give 64000 / 2 / 16000
// = 2 seconds.
double wavDuration(const QByteArray& bytes)
{
    // 20 bytes are the 12-byte RIFF header plus one 8-byte chunk header, the least the loop can
    // work with.
    if (bytes.size() < 20 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return 0;
    // These values hold when no complete "fmt " chunk comes before the data.
    double bytesPerSample = 2;
    double channels = 1;
    double sampleRate = 16000;
    qint64 offset = 12;
    while (true) {
        // Ends the walk. Each round moves the offset on by at least 8 bytes, so even chunks of
        // size 0 cannot keep the loop running.
        if (offset + 8 > bytes.size())
            return 0;
        const QByteArray id = bytes.mid(offset, 4);
        const qint64 size = readUInt32LE(offset + 4, bytes);
        const qint64 data = offset + 8;
        if (id == "fmt " && data + 16 <= bytes.size()) {
            // The lower limits of 1 channel, 1 Hz and 8 bits keep the divisors above zero when the
            // header holds zeros.
            channels = std::max<int>(1, readUInt16LE(data + 2, bytes));
            sampleRate = std::max<quint32>(1, readUInt32LE(data + 4, bytes));
            bytesPerSample = std::max<int>(8, readUInt16LE(data + 14, bytes)) / 8;
        } else if (id == "data") {
            // Counts only bytes that are really there, so a cut-off clip, or a header written with
            // a huge placeholder size, gives the length of the sound present.
            const qint64 present = std::min<qint64>(size, bytes.size() - data);
            return double(present) / (bytesPerSample * channels) / sampleRate;
        }
        // RIFF chunks start at even offsets: a chunk of 5 bytes is followed by one padding byte
        // that its size does not count.
        offset = data + size + (size % 2);
    }
}

// Writes one part with its opening delimiter and a final line break. The closing delimiter, the
// boundary with two dashes after it, is not added here; the caller must write it after the last
// part. Name and value go in unescaped, so name must hold no quotes or line breaks.
void appendFormField(const QByteArray& name, const QByteArray& value, QByteArray& body, const QByteArray& boundary)
{
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

QList<QPair<QByteArray, QByteArray>> recognitionFormFields(const EngineEnvironment& environment, const QByteArray& clip)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    fields.append({ "language",
        recognitionLanguage(EngineSettings::dictationLanguage(environment.defaults()),
            EngineSettings::primaryDictationLanguage(environment.defaults()),
            wavDuration(clip), environment.supportedLanguageCodes())
            .toUtf8() });
    const QString prompt = recognitionPrompt(environment);
    // With neither sentence nor glossary, the prompt field is left out rather than sent empty.
    if (!prompt.isEmpty())
        fields.append({"prompt", prompt.toUtf8()});
    return fields;
}

QByteArray newBoundary()
{
    // The prefix of 9 characters and the 36 of the UUID make 45, within the 70 that multipart
    // allows. A random value makes it practically impossible for the clip's bytes to contain the
    // boundary.
    return "Quenvale-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

} // namespace RecognitionPrompt
