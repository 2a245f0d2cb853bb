/*
 * Checks the text and form fields that go with a clip to a speech recognizer: the language
 * sentence, the glossary, the language code, the clip's length and the multipart encoding.
 * Glossary terms come from a fake environment and are switched by shared settings, then joined
 * with the sentence into the prompt that recognitionFormFields adds after the language. The WAV
 * reader is tested on clips edited by hand, since the clip's length influences the language
 * choice.
 */
#include "core/SettingsKeys.h"
#include "engines/RecognitionPrompt.h"

#include "EngineTestSupport.h"
#include "platform/Facility.h"
#include "platform/UserDefaults.h"
#include "support/FakeEngineEnvironment.h"

#include <gtest/gtest.h>

using namespace RecognitionPrompt;

namespace {
// Counts from 1: numbered("hint", 3) gives hint1, hint2, hint3, and a count of 0 gives an empty
// list.
QStringList numbered(const QString& prefix, int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << prefix + QString::number(i);
    return list;
}
} // namespace

TEST(RecognitionPrompt, SentenceAndGlossary)
{
    EXPECT_EQ(recognitionPrompt(QStringLiteral("it"), {}),
              QStringLiteral("Trascrizione in italiano, con punteggiatura corretta."));
    // English has no sentence of its own, so the prompt is the glossary alone.
    EXPECT_EQ(recognitionPrompt(QStringLiteral("en"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              QStringLiteral("Glossario: A, B, C."));
    // With both parts present the sentence comes first and a blank separates it from the glossary.
    EXPECT_EQ(recognitionPrompt(QStringLiteral("de"), {QStringLiteral("API")}),
              QStringLiteral("Transkription auf Deutsch, mit korrekter Zeichensetzung. Glossario: API."));
    // With automatic detection there is no language to name, and without terms the prompt is
    // empty.
    EXPECT_TRUE(recognitionPrompt(QStringLiteral("auto"), {}).isEmpty());
    EXPECT_TRUE(instructionSentence(QStringLiteral("misto")).startsWith(QStringLiteral("Trascrizione in italiano con termini tecnici")));
}

TEST(RecognitionPrompt, GlossaryTermsFillUpToTwelveInOrder)
{
    auto fake = std::make_shared<FakeEngineEnvironment>(UserDefaults::standard());
    auto& defaults = UserDefaults::standard();

    fake->hints = numbered(QStringLiteral("hint"), 15);
    fake->connectorTerms = {QStringLiteral("conn")};
    // Fifteen hints already exceed the twelve places, so hint13 to hint15 and the connector term
    // are dropped.
    EXPECT_EQ(recognitionGlossaryTerms(*fake), numbered(QStringLiteral("hint"), 12));

    // A connector term that differs from a hint only in case is not added twice; the dev terms fill up.
    fake->hints = {QStringLiteral("Docker"), QStringLiteral("Claude")};
    fake->connectorTerms = {QStringLiteral("docker"), QStringLiteral("Linear")};
    fake->app = QStringLiteral("code");
    fake->appHints = {QStringLiteral("refactor")};
    fake->domain = QStringLiteral("dev");
    fake->recent = {QStringLiteral("recente")};
    // Two hints, the connector term Linear and the app hint refactor take four places, and the
    // next eight terms bring the list to twelve. The recent term finds no place left.
    EXPECT_EQ(recognitionGlossaryTerms(*fake),
        (QStringList { QStringLiteral("Docker"), QStringLiteral("Claude"), QStringLiteral("Linear"),
            QStringLiteral("refactor"), QStringLiteral("ChatGPT"), QStringLiteral("commit"), QStringLiteral("rebase"),
            QStringLiteral("branch"), QStringLiteral("merge"), QStringLiteral("pull request"), QStringLiteral("deploy"),
            QStringLiteral("endpoint") }));

    // With the domain switched off, the app hint and the development terms go away. That leaves
    // room for the recent term after the three explicit ones.
    writeSetting(defaults, SettingsKeys::domainAdaptive, false);
    EXPECT_EQ(recognitionGlossaryTerms(*fake),
        (QStringList {
            QStringLiteral("Docker"), QStringLiteral("Claude"), QStringLiteral("Linear"), QStringLiteral("recente") }));
    // Just the count is checked: one term fewer than with the setting on.
    writeSetting(defaults, SettingsKeys::contextBias, false);
    EXPECT_EQ(recognitionGlossaryTerms(*fake).size(), 3);
}

TEST(RecognitionPrompt, LanguageChoice)
{
    const QStringList supported = {QStringLiteral("it"), QStringLiteral("en"), QStringLiteral("fr")};
    // The second argument, "en" in these rows, is the answer when a language is not supported or
    // when "auto" has too little audio. The limit is exclusive: 2.5 seconds gives "en" while
    // exactly 3.0 stays "auto". A length of 0 means the clip could not be read, so it is not
    // treated as a short one and stays "auto" too.
    struct Row {
        const char* name;
        QString language;
        double seconds;
        QString expected;
    } rows[] = {
        {"misto", QStringLiteral("misto"), 5, QStringLiteral("it")},
        {"auto short", QStringLiteral("auto"), 2.5, QStringLiteral("en")},
        {"auto three seconds", QStringLiteral("auto"), 3.0, QStringLiteral("auto")},
        {"auto unreadable", QStringLiteral("auto"), 0, QStringLiteral("auto")},
        {"supported", QStringLiteral("fr"), 5, QStringLiteral("fr")},
        {"unsupported", QStringLiteral("xx"), 5, QStringLiteral("en")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recognitionLanguage(row.language, QStringLiteral("en"), row.seconds, supported), row.expected);
    }
}

TEST(RecognitionPrompt, WavDuration)
{
    EXPECT_DOUBLE_EQ(wavDuration(makeWav(10)), 10.0);
    // The header takes 44 bytes and a second of sound 32000, so ten seconds make 320044 bytes.
    EXPECT_EQ(makeWav(10).size(), 320044);
    // Input without usable chunks gives a length of 0 rather than an error, both with a RIFF start
    // and without.
    EXPECT_EQ(wavDuration(QByteArray("RIFF....WAVE")), 0.0);
    EXPECT_EQ(wavDuration(QByteArray("not a wav file at all")), 0.0);

    // A LIST chunk of odd size before "fmt ", then a stereo 8 kHz format: the pad byte is skipped.
    QByteArray wav = makeWav(1);
    QByteArray list("LIST");
    // The size is little-endian 3, followed by three bytes and one pad byte, because RIFF chunks
    // begin at even offsets. A reader that stepped by 3 alone would look for "fmt " one byte too
    // early.
    list.append(char(3)).append(char(0)).append(char(0)).append(char(0)).append("abc").append(char(0));
    // Offset 12 is just after "WAVE", where the first chunk begins.
    wav.insert(12, list);
    EXPECT_DOUBLE_EQ(wavDuration(wav), 1.0);
    QByteArray stereo = makeWav(1);
    // Twice the channels over the same 32000 data bytes halves the length to 0.5. The byte rate in
    // the header is left unchanged, so the length must come from the channel count and not from
    // that field.
    stereo[22] = 2; // channels
    EXPECT_DOUBLE_EQ(wavDuration(stereo), 0.5);
    // A data chunk that claims more than is present counts what is there.
    QByteArray truncated = makeWav(1).left(44 + 16000);
    EXPECT_DOUBLE_EQ(wavDuration(truncated), 0.5);
}

TEST(RecognitionPrompt, FormFieldsAndBoundary)
{
    auto fake = std::make_shared<FakeEngineEnvironment>(UserDefaults::standard());
    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("en"));
    auto fields = recognitionFormFields(*fake, makeWav(1));
    ASSERT_EQ(fields.size(), 1); // no prompt for English without terms
    EXPECT_EQ(fields[0], (QPair<QByteArray, QByteArray>{"language", "en"}));
    fake->hints = {QStringLiteral("Quenvale")};
    fields = recognitionFormFields(*fake, makeWav(1));
    ASSERT_EQ(fields.size(), 2);
    // A single term is enough to add the prompt as a second field, after the language.
    EXPECT_EQ(fields[1].second, QByteArray("Glossario: Quenvale."));

    QByteArray body;
    // A part opens with its boundary line and ends with a line break. The closing boundary is not
    // written here, so the caller has to add it after the last part.
    appendFormField("language", "it", body, "B");
    EXPECT_EQ(body, QByteArray("--B\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\nit\r\n"));
    // The boundary changes from call to call, so only its shape can be checked: a fixed prefix and
    // an upper-case UUID.
    const QByteArray boundary = newBoundary();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quenvale-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QString::fromLatin1(boundary))
                    .hasMatch());
}
