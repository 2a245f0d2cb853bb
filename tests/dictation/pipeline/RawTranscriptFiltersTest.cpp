/*
 * Checks the two things done with a recognizer's raw text: deciding whether it is a hallucination,
 * and keeping it with its audio as a numbered sample. The first test is a table of texts, each
 * with the voice detection flag and the verdict. The second works on real files in the test home
 * and depends on order, since each captured sample changes the number that the next one gets.
 */
#include "dictation/pipeline/RawTranscriptFilters.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(RawTranscriptFiltersTest, Hallucinations)
{
    struct Row {
        const char* name;
        QString text;
        bool vad;
        bool expected;
    };
    // An expected true means the text counts as a hallucination. The flag decides for "Grazie
    // mille.": true without voice detection, false with it, while the marker and the credit line
    // are caught even with it. In the line break row "thank\nyou" turns into "thankyou", which
    // matches no phrase.
    const Row rows[] = {
        {"marker in capitals inside text", QStringLiteral("ciao [BLANK_AUDIO] a te"), true, true},
        {"music note", QStringLiteral("♪ la la"), false, true},
        {"credit line", QStringLiteral("Sottotitoli e revisione a cura di QTSS"), true, true},
        {"short phrase without vad", QStringLiteral("Grazie mille."), false, true},
        {"short phrase with vad", QStringLiteral("Grazie mille."), true, false},
        {"five words never", QStringLiteral("grazie mille davvero a tutti voi"), false, false},
        {"apostrophe removed", QStringLiteral("Grazie per l'attenzione"), false, true},
        {"line break removed with nothing", QStringLiteral("thank\nyou"), false, false},
        {"ordinary text", QStringLiteral("porta il report domani"), false, false},
        {"english phrase", QStringLiteral("Thanks for watching!"), false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RawTranscriptFilters::filterHallucinations(row.text, row.vad), row.expected);
    }
}

TEST(RawTranscriptFiltersTest, CaptureCountsNamesAndKeepsOneLinePerSample)
{
    const QString dir = QDir(testHome()).filePath(QStringLiteral("capture"));
    // Files left in this folder would shift the numbers expected below.
    QDir(dir).removeRecursively(); // the samples of an earlier repetition
    QDir().mkpath(dir);
    // The gap between 001 and 007 shows how the next number is found: from the count of samples, 2
    // + 1 = 3, and not from the highest name, which would give 008.
    for (const char* name : {"cap-001.wav", "cap-007.wav"}) {
        QFile f(QDir(dir).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString wav = QDir(testHome()).filePath(QStringLiteral("clip.wav"));
    {
        // The inner scope closes the file, so its bytes are on disk before the capture copies it.
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    // The line break in this text has to become a space, or one sample would take two lines of the
    // manifest. The next call gets 004 from three samples, so the manifest in the same folder is
    // not counted.
    RawTranscriptFilters::captureWERSample(wav, QStringLiteral("prima riga\nseconda"), dir);
    RawTranscriptFilters::captureWERSample(wav, QStringLiteral("altro"), dir);
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath(QStringLiteral("cap-003.wav"))));
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath(QStringLiteral("cap-004.wav"))));
    QFile manifest(QDir(dir).filePath(QStringLiteral("manifest.tsv")));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(manifest.readAll()),
        QStringLiteral("cap-003.wav\tprima riga seconda\ncap-004.wav\taltro\n"));

    // A copy that fails leaves the manifest alone.
    RawTranscriptFilters::captureWERSample(QStringLiteral("/nonexistent.wav"), QStringLiteral("x"), dir);
    // Four samples exist by now, so 005 is the name a successful copy would have taken.
    EXPECT_FALSE(QFile::exists(QDir(dir).filePath(QStringLiteral("cap-005.wav"))));
}

} // namespace
