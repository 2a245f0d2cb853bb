/*
 * Checks how the cleanup prompt is put together from a level, the stored language, a context and a
 * style, and how users can replace parts of it with text files. One test compares a complete
 * prompt word for word; the others look for fragments, often with their neighbouring lines, so
 * that order is checked too. The fixture's build method sends rule files to a temporary folder,
 * and the tests then read or rewrite those files to see when built-in text is used, written out or
 * left alone. The candidate prompt at the end is checked separately, by line position.
 */
#include "core/SettingsKeys.h"
#include "core/CleanupPrompts.h"
#include "core/DictationLanguageCheck.h"

#include "DefaultsFixture.h"
#include "platform/UserDefaults.h"
#include "support/TestFiles.h"
#include "core/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The expected prompt in full, so a change of wording, spacing or order in the Italian medium
// rules must be repeated here. Adjacent literals are joined without a separator: a line of the
// prompt ends only at "\n", not where a literal ends. The "\\n" in the list example is a backslash
// and an "n" that stay in the text as two characters. {TEXT} remains a placeholder because build
// passes no text by default.
const char* const kItalianMediumStandard
    = "Sei un correttore di testi dettati a voce. Ricevi una trascrizione vocale grezza e restituisci SOLO il testo "
      "corretto, senza commenti.\n"
      "\n"
      "Regole:\n"
      "- Aggiungi punteggiatura e maiuscole corrette\n"
      "- Rimuovi i filler (ehm, cioè, tipo, allora, praticamente) solo quando sono riempitivi\n"
      "- Mantieni TUTTE le parole significative, non riassumere\n"
      "- Se chi parla si corregge da solo (segnali tipici: anzi, no aspetta, scusa, volevo dire, nel senso, cioè no, o "
      "meglio, i mean, actually, sorry), tieni SOLTANTO la versione finale: togli il pezzo scartato e il segnale di "
      "correzione, il resto della frase rimane al suo posto. Esempi:\n"
      "  \"ci vediamo martedì anzi no mercoledì alle quattro scusa alle quattro e mezza\" → \"Ci vediamo mercoledì "
      "alle "
      "quattro e mezza.\"\n"
      "  \"il meeting lo facciamo domani i mean dopodomani\" → \"Il meeting lo facciamo dopodomani.\"\n"
      "  \"manda il documento a Veda volevo dire a Toram entro oggi\" → \"Manda il documento a Toram entro oggi.\"\n"
      "  \"servono tre pezzi nel senso quattro pezzi\" → \"Servono quattro pezzi.\"\n"
      "  \"spostalo di 200px anzi no fai 400px\" → \"Spostalo di 400px.\"\n"
      "  Attenzione: \"volevo dire che…\" senza niente da correggere NON è un'auto-correzione: resta com'è. Nel dubbio "
      "non togliere nulla.\n"
      "- Questa è l'unica rimozione ammessa oltre ai filler: parole che chi parla ha scartato da solo. Mai togliere "
      "contenuto non scartato, MAI aggiungere parole nuove.\n"
      "- Se il parlato enumera elementi in sequenza (primo… secondo… terzo…, oppure uno… due… tre…), formatta come "
      "elenco puntato su righe separate con \"-\", un elemento per riga — SOLO quando l'enumerazione è esplicita e ha "
      "almeno 2 elementi. Esempio: \"le priorità sono uno finire il report due chiamare il cliente\" → \"Le priorità "
      "sono:\\n- finire il report\\n- chiamare il cliente\"\n"
      "- Se il testo è lungo (più di quattro o cinque frasi) e cambia argomento, separa i paragrafi con una riga "
      "vuota. "
      "Non spezzare mai una frase a metà e non aggiungere titoli: sono solo a capo fra blocchi che parlano di cose "
      "diverse.\n"
      "- Mantieni la lingua originale del testo, non tradurre\n"
      "- Se il testo contiene una domanda, NON rispondere: correggi solo il testo\n"
      "- Non aggiungere virgolette attorno al testo\n"
      "- Non correggere, tradurre o \"aggiustare\" i nomi propri, i marchi e i termini tecnici: riportali esattamente "
      "come sono scritti nella trascrizione\n"
      "- REGOLA FONDAMENTALE (la più importante): NON cambiare, sostituire, \"correggere\" o reinterpretare NESSUNA "
      "parola già presente nella trascrizione. Ogni parola del tuo output deve comparire IDENTICA nella trascrizione "
      "grezza. Puoi SOLO aggiungere punteggiatura, sistemare le maiuscole e togliere i filler. Se una parola ti sembra "
      "strana o sbagliata, LASCIALA esattamente com'è: meglio fedele che inventata.\n"
      "- VIETATO sostituire una parola con un'altra simile, \"più probabile\" o dal suono vicino: non esiste mai un "
      "motivo valido per cambiare una parola della trascrizione. In caso di dubbio, copia la parola originale.\n"
      "- La punteggiatura e gli a capo già presenti nel testo sono voluti: non rimuoverli\n"
      "\n"
      "Trascrizione grezza:\n"
      "{TEXT}\n"
      "\n"
      "Testo corretto:";

// Each test gets a fresh folder, so rule files written by one test cannot reach another.
class CleanupPrompts : public DefaultsFixture {
protected:
    // The defaults describe the plainest prompt: standard context, no style category and no text.
    // The language is not a parameter; tests select it through the stored setting before calling
    // this.
    QString build(const QString& level, const QString& context = QStringLiteral("standard"),
        std::optional<StyleCategory> category = std::nullopt, std::optional<QString> text = std::nullopt)
    {
        // Both folder arguments get the same temporary folder, so context and style files end up
        // side by side and file() can find either kind.
        return cleanupLevelRules(
            level, context, category, m_folder.path(), text, m_folder.path(), { m_noPack, m_noCheck });
    }
    QString file(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_folder;
    const NullStylePackView m_noPack;
    const NullDictationLanguageCheck m_noCheck;
};
} // namespace

TEST_F(CleanupPrompts, ItalianMediumStandardWithoutStyleIsExact)
{
    // No language is stored here, so this also fixes Italian as the wording used by default.
    EXPECT_EQ(build(QStringLiteral("medium")), QString::fromUtf8(kItalianMediumStandard));
    EXPECT_EQ(build(QStringLiteral("anything")), QString::fromUtf8(kItalianMediumStandard))
        << "unknown level is medium";
    // The standard context leaves no rule file behind, unlike "code", whose file is created when
    // the prompt is built.
    EXPECT_FALSE(QFileInfo::exists(file("rules-standard.txt")));
}

TEST_F(CleanupPrompts, LevelsChooseTheirRules)
{
    const QString light = build(QStringLiteral("light"));
    // The fragment spans two rules, so it also proves that nothing stands between them; the three
    // checks below name the rules that the light level leaves out.
    EXPECT_TRUE(light.contains(QStringLiteral("- NON rimuovere né cambiare nessuna parola\n- Mantieni la lingua")));
    EXPECT_FALSE(light.contains(QStringLiteral("Se chi parla si corregge")));
    EXPECT_FALSE(light.contains(QStringLiteral("enumera elementi")));
    EXPECT_FALSE(light.contains(QStringLiteral("Se il testo è lungo")));

    const QString high = build(QStringLiteral("high"));
    // At the high level the line break rule comes directly before the self-correction rule.
    EXPECT_TRUE(high.contains(QStringLiteral("- Vai a capo dove il discorso cambia argomento\n- Se chi parla")));
    EXPECT_TRUE(high.contains(QStringLiteral("e le ripetizioni")));
}

TEST_F(CleanupPrompts, LanguagesChooseTheirPieces)
{
    // Fragments that the prompt must and must not contain for one language setting; the name
    // labels a failure in the trace.
    struct Row {
        const char* name;
        QString language;
        QStringList present;
        QStringList absent;
    };
    // Fragments that begin with a line break or run on into "Trascrizione grezza:" fix the
    // position of a piece as well as its wording. For Spanish the self-correction rule must be the
    // last line before the transcript. Languages without fillers or signals must leave the whole
    // sentence out instead of showing an empty list.
    const Row rows[] = {
        { "English", QStringLiteral("en"),
            { QStringLiteral("You are a proofreader"), QStringLiteral("\n\nRaw transcript:\n{TEXT}\n\nCorrected text:"),
                QStringLiteral("- Do NOT ADD any word") },
            { QStringLiteral("Regole:"), QStringLiteral("Il testo dettato è in") } },
        { "mixed", QStringLiteral("misto"),
            { QStringLiteral(
                "non rimuoverli\n- Il testo alterna italiano e inglese: mantieni ogni parola nella lingua in "
                "cui è stata dettata, NON tradurre i termini inglesi\n\nTrascrizione grezza:") },
            { QStringLiteral("Il testo dettato è in") } },
        { "Spanish: language, fillers and signals", QStringLiteral("es"),
            { QStringLiteral("\n- Il testo dettato è in spagnolo (español): la tua risposta deve essere in spagnolo "
                             "(español), nella stessa scrittura."),
                QStringLiteral("\n- In spagnolo (español) i riempitivi tipici sono: este, o sea, bueno, pues, eh, em, "
                               "digamos, ¿no?, ¿sabes?. Togli SOLTANTO questi"),
                QStringLiteral(
                    "\n- Se chi parla si corregge in spagnolo (español) (segnali: o sea no, mejor dicho, perdón, "
                    "quiero decir, es decir no, digo) tieni solo la versione finale, togliendo il pezzo scartato e "
                    "il segnale; nel dubbio non togliere nulla.\n\nTrascrizione grezza:") },
            {} },
        { "Chinese: language line only", QStringLiteral("zh"),
            { QStringLiteral("Il testo dettato è in cinese (中文)") },
            { QStringLiteral("riempitivi tipici"), QStringLiteral("Se chi parla si corregge in") } },
        { "Russian: no signals", QStringLiteral("ru"),
            { QStringLiteral("Il testo dettato è in russo (русский)"),
                QStringLiteral("In russo (русский) i riempitivi") },
            { QStringLiteral("Se chi parla si corregge in") } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Overwrites the language of the previous row, so the rows do not build on each other.
        writeSetting(defaults(), SettingsKeys::language, row.language);
        const QString prompt = build(QStringLiteral("medium"));
        for (const auto& text : row.present)
            EXPECT_TRUE(prompt.contains(text)) << text.toStdString();
        for (const auto& text : row.absent)
            EXPECT_FALSE(prompt.contains(text)) << text.toStdString();
    }
    // Italian and automatic detection add no language line.
    EXPECT_TRUE(languageInstruction(QStringLiteral("it")).isEmpty());
    EXPECT_TRUE(languageInstruction(QStringLiteral("auto")).isEmpty());
}

TEST_F(CleanupPrompts, EnglishPromptKeepsItalianContextAndStyleRules)
{
    writeSetting(defaults(), SettingsKeys::language, QStringLiteral("en"));
    setStyleTone(UserDefaults::standard(), StyleCategory::work, StyleTone::formal);
    const QString prompt = build(QStringLiteral("medium"), QStringLiteral("code"), StyleCategory::work);
    // Spells out the order at the end of the prompt: context rules, style rules, tone rule, then
    // the English closing. Since the expected text comes from the same functions that supply the
    // rules, this checks order and separators, not the wording of the rules.
    const QString tail = QStringLiteral("\n") + builtInContextRules(QStringLiteral("code")) + QStringLiteral("\n")
        + builtInStyleRules(StyleCategory::work) + QStringLiteral("\n")
        + stylePromptRule(StyleCategory::work, StyleTone::formal, m_noPack)
        + QStringLiteral("\n\nRaw transcript:\n{TEXT}\n\nCorrected text:");
    EXPECT_TRUE(prompt.endsWith(tail)) << prompt.toStdString();
    // Building the prompt also wrote the built-in rules to files. These checks must come after
    // build, because nothing else in the test creates them.
    EXPECT_EQ(readFile(file("rules-code.txt")), builtInContextRules(QStringLiteral("code")).toUtf8());
    EXPECT_EQ(readFile(file("style-work.txt")), builtInStyleRules(StyleCategory::work).toUtf8());
}

TEST_F(CleanupPrompts, UserRuleFiles)
{
    // A user file replaces the built-in rules for its context. The trailing line breaks are
    // dropped, so the blank line before the transcript heading stays a single one.
    writeFile(file("rules-message.txt"), "- Scrivi breve\n\n\n");
    EXPECT_EQ(contextRules(QStringLiteral("message"), m_folder.path()), QStringLiteral("- Scrivi breve"));
    EXPECT_TRUE(build(QStringLiteral("medium"), QStringLiteral("message"))
                    .contains(QStringLiteral("non rimuoverli\n- Scrivi breve\n\nTrascrizione grezza:")));

    // A file with only white space counts as empty: the built-in rules are used and also written
    // back over it.
    writeFile(file("rules-message.txt"), " \n\t\n");
    EXPECT_EQ(contextRules(QStringLiteral("message"), m_folder.path()), builtInContextRules(QStringLiteral("message")));
    EXPECT_EQ(readFile(file("rules-message.txt")), builtInContextRules(QStringLiteral("message")).toUtf8());

    // This context has no rules, so no file is created for it.
    EXPECT_TRUE(contextRules(QStringLiteral("terminal"), m_folder.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file("rules-terminal.txt")));

    // The byte EC is a letter in Latin-1, but in UTF-8 it must be followed by continuation bytes,
    // so this text cannot be decoded. The built-in rules are used as for a blank file, but here
    // the file must keep its bytes.
    const QByteArray latin1("- Tono s\xec\n");
    writeFile(file("style-personal.txt"), latin1);
    EXPECT_EQ(styleRules(StyleCategory::personal, m_folder.path()), builtInStyleRules(StyleCategory::personal));
    EXPECT_EQ(readFile(file("style-personal.txt")), latin1) << "a file we cannot read stays the user's";
}

TEST_F(CleanupPrompts, CustomBasePrompt)
{
    // The folder is still empty, so loading returns the built-in prompt and creates prompt.txt
    // with the same text for the user to edit.
    EXPECT_EQ(loadCleanupPrompt(m_folder.path()), builtInCleanupPrompt());
    EXPECT_EQ(readFile(file("prompt.txt")), builtInCleanupPrompt().toUtf8());
    EXPECT_EQ(builtInCleanupPrompt().split(QLatin1Char('\n')).size(), 14);

    // A custom prompt comes back unchanged, with its leading and trailing line breaks, whereas
    // rule files lose the line breaks at their end.
    writeFile(file("prompt.txt"), "\n\nCorreggi: {TEXT}\n");
    EXPECT_EQ(loadCleanupPrompt(m_folder.path()), QStringLiteral("\n\nCorreggi: {TEXT}\n"));

    // White space alone does not count as a prompt, so the built-in text is returned and the file
    // is overwritten with it.
    writeFile(file("prompt.txt"), "   \n");
    EXPECT_EQ(loadCleanupPrompt(m_folder.path()), builtInCleanupPrompt());
    EXPECT_EQ(readFile(file("prompt.txt")), builtInCleanupPrompt().toUtf8());

    // The space after \xff matters: a hex escape takes in every hex digit that follows it. The
    // invalid byte makes loading fall back to the built-in prompt, and the user's file stays as it
    // was.
    writeFile(file("prompt.txt"), QByteArray("Correggi \xff {TEXT}"));
    EXPECT_EQ(loadCleanupPrompt(m_folder.path()), builtInCleanupPrompt());
    EXPECT_EQ(readFile(file("prompt.txt")), QByteArray("Correggi \xff {TEXT}"));
}

TEST_F(CleanupPrompts, StyleBlock)
{
    EXPECT_TRUE(stylePromptRules(std::nullopt, m_folder.path(), m_noPack).isEmpty());
    // The block starts with its own line break and ends without one, so it can be appended
    // directly to the rules before it. No tone is stored for email, so casual is its default.
    EXPECT_EQ(stylePromptRules(StyleCategory::email, m_folder.path(), m_noPack),
        QStringLiteral("\n") + builtInStyleRules(StyleCategory::email) + QStringLiteral("\n")
            + stylePromptRule(StyleCategory::email, StyleTone::casual, m_noPack));
}

TEST(CandidatePrompt, Shape)
{
    const QStringList lines = candidateCleanupPrompt().split(QLatin1Char('\n'));
    // Stops the test if the count is wrong, because the checks below index into this list. The
    // last line has text, so the prompt does not end with a line break.
    ASSERT_EQ(lines.size(), 51);
    const QString rule(31, QChar(0x2550));
    for (int n : { 3, 5, 13, 15, 20, 22, 27, 29, 35, 37, 44, 46 })
        EXPECT_EQ(lines[n - 1], rule) << n;
    for (int n : { 2, 12, 19, 26, 34, 43, 50 })
        EXPECT_TRUE(lines[n - 1].isEmpty()) << n;
    EXPECT_EQ(lines[47], QStringLiteral("{TEXT}"));
    EXPECT_EQ(lines[13], QStringLiteral("LINGUA (regola prioritaria — non violarla mai)"));
    EXPECT_EQ(lines[24].count(QLatin1Char('"')), 2 * 8 + 6);
    EXPECT_EQ(lines[50],
        QStringLiteral("Restituisci ora solo il testo corretto, senza delimitatori, senza etichette, "
                       "senza virgolette aggiunte."));
}
