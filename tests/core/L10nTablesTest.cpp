/*
 * Checks the translation tables on three levels: how a file is parsed, which rules a single row
 * keeps, and whether the real tables cover the texts in the code. The key script prints the keys
 * it finds in the sources, and codeKeys brings them into the form the parser stores, so the two
 * can be compared directly. The later tests go through translate and translateWithTable, which
 * match a shown text to a row and fill in its values. The script and the reference file are found
 * through QV_SOURCE_DIR, and the script needs python3.
 */
#include "core/L10nTableFile.h"

#include "core/Localization.h"
#include "core/QVPatterns.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
// Stands in a stored key wherever the file writes a placeholder: "Connect {0} in {1}?" is kept
// with two of these. The number is lost, so the first marker means {0}, the second {1}; values
// keep their numbered braces.
const QChar kTableMarker(0x0001);

QString sourceDir()
{
    return qEnvironmentVariable("QV_SOURCE_DIR");
}

struct ScriptRun {
    // Stays -1 when the script did not end normally, so a crash cannot be taken for the 0 or 1 the
    // tests expect.
    int exitCode = -1;
    QStringList lines;
};

// The key script on the given arguments: its exit code and its output lines.
ScriptRun runKeyScript(const QStringList& arguments)
{
    QProcess script;
    script.start(
        QStringLiteral("python3"), QStringList { sourceDir() + QStringLiteral("/scripts/l10n-keys") } + arguments);
    script.waitForFinished(60000);
    ScriptRun run;
    run.exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    // The output ends in a line break, which leaves an empty last piece; dropping it lets the
    // tests compare whole lists.
    for (const QString& line : QString::fromUtf8(script.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            run.lines.append(line);
    return run;
}

// The keys the program's translate calls really pass, written as in the table files.
const QStringList& codeKeys()
{
    // The script runs once, on the first call, and the tests that need the keys share the result.
    static const QStringList keys = [] {
        QStringList list;
        // Adding a tab and a dummy value turns the printed key into a table row, so the parser
        // that reads the tables also resolves its escapes and placeholders. "About {0} pages."
        // comes out with the marker in place of {0}.
        for (const QString& line : runKeyScript({ sourceDir() + QStringLiteral("/src") }).lines)
            if (!line.isEmpty())
                list.append(parseL10nTable(line + QStringLiteral("\tx")).keys().value(0));
        return list;
    }();
    return keys;
}

// A file that does not open becomes an entry in problems and gives an empty table, so the caller
// decides how to fail. The pointer is used without a check and must not be null.
L10nTable tableFile(const QString& code, QStringList* problems)
{
    QFile file(l10nTablePath(code));
    if (!file.open(QIODevice::ReadOnly)) {
        problems->append(QStringLiteral("no file ") + file.fileName());
        return {};
    }
    return parseL10nTable(QString::fromUtf8(file.readAll()), problems);
}

// Makes a key readable in a failure message: the marker is an invisible control character, and a
// real line break would split one key over two lines of the list.
QString shown(const QString& key)
{
    QString text = key;
    return text.replace(kTableMarker, QStringLiteral("{#}")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

int count(const QString& text, const QString& piece)
{
    return int(text.count(piece));
}

// The words a key sets in guillemets are answers the reply parser knows («yes», «confirm», «conferma»): every
// translation names exactly those words. Keys without guillemets may gain them as a language's quotes. A
// translation may quote them its own way: French with a blank inside the guillemets, Chinese in corner
// brackets; the words themselves stay.
QStringList guillemetWords(const QString& text)
{
    // Words in guillemets land in group 1, words in corner brackets in group 2, and only one of
    // the two is filled for a match.
    static const QRegularExpression quoted(QStringLiteral("«([^»]*)»|「([^」]*)」"));
    QStringList words;
    for (auto it = quoted.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Trimming also removes the no-break spaces French sets inside the marks, so "« yes »" and
        // "«yes»" both give "yes".
        words.append((match.hasCaptured(1) ? match.captured(1) : match.captured(2)).trimmed());
    }
    return words;
}

// What is wrong with one row, or nothing.
QStringList rowFaults(const QString& key, const QString& value)
{
    // Faults are collected and not returned at the first one, so a single run shows all that a row
    // breaks.
    QStringList faults;
    const auto fault = [&](const QString& why) { faults.append(why); };
    if (value.isEmpty())
        fault(QStringLiteral("empty value"));
    // An "é" can be one character or an "e" followed by a combining accent. They look alike but
    // compare as different, so a key in the other form would miss its text.
    if (key.normalized(QString::NormalizationForm_C) != key || value.normalized(QString::NormalizationForm_C) != value)
        fault(QStringLiteral("not in normalization form C"));
    if (value.contains(kTableMarker))
        fault(QStringLiteral("value holds the marker"));
    // Two markers in the key ask for {0} and {1} in the value, once each and in either order,
    // since languages arrange the parts differently.
    const int markers = count(key, QString(kTableMarker));
    int placeholders = 0;
    for (int i = 0; i < markers; ++i) {
        const QString placeholder = QStringLiteral("{%1}").arg(i);
        if (count(value, placeholder) != 1)
            fault(placeholder + QStringLiteral(" not exactly once"));
        placeholders += count(value, placeholder);
    }
    // Each opening brace in the value must be a counted placeholder or have a counterpart in the
    // key. For two markers, "{0} {1} {" holds three braces against 2 + 0 and fails; "Hi {3}" with
    // "Hallo {3}" has one against 0 + 1 and passes.
    if (count(value, QStringLiteral("{")) != placeholders + count(key, QStringLiteral("{")))
        fault(QStringLiteral("stray {"));
    // Texts the code fills itself after translating keep its %1 or {2} ... exactly once each.
    static const QRegularExpression argMarker(QStringLiteral("%\\d|\\{\\d\\}"));
    // The table's own placeholders are markers by now, so a numbered brace still found in the key
    // is one the code fills itself.
    for (auto it = argMarker.globalMatch(key); it.hasNext();) {
        const QString marker = it.next().captured(0);
        if (count(value, marker) != 1)
            fault(marker + QStringLiteral(" not exactly once"));
    }
    // Only the number of breaks is compared; they may fall at other places in the sentence.
    if (count(key, QStringLiteral("\n")) != count(value, QStringLiteral("\n")))
        fault(QStringLiteral("line breaks differ"));
    for (const QChar c : value)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n'))
            fault(QStringLiteral("control character"));
    // The lists are compared in order, so swapping «yes» and «no» is a fault too. A key that
    // quotes nothing sets no condition on the value.
    if (!guillemetWords(key).isEmpty() && guillemetWords(key) != guillemetWords(value))
        fault(QStringLiteral("answer words in «» changed"));
    return faults;
}
} // namespace

TEST(L10nTables, SelectorServesTheTenCodesOnceAndNothingElse)
{
    for (const QString& code : l10nTableCodes()) {
        SCOPED_TRACE(code.toStdString());
        // Asking twice and getting the same address shows that a table is kept and not built again
        // for each request.
        const L10nTable* first = l10nTable(code);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(l10nTable(code), first);
    }
    EXPECT_EQ(l10nTableCodes().size(), 10);
    // Codes match exactly: no change of case, no trimming and no falling back from "fr-FR" to
    // "fr". Italian and English have no table because translate is given both texts by its caller.
    for (const char* code : { "it", "en", "", "DE", "fr-FR", "pt-BR", "zh-Hans", " de", "de ", "ja" })
        EXPECT_EQ(l10nTable(QString::fromUtf8(code)), nullptr) << code;
}

TEST(L10nTables, ConcurrentFirstRequestsShareOneTable)
{
    // The vector has its full size before the threads start, so each one writes its own element
    // and nothing moves or needs a lock.
    std::vector<const L10nTable*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = l10nTable(QStringLiteral("ru")); });
    // The results may be read only after all threads have ended.
    for (auto& thread : threads)
        thread.join();
    for (const L10nTable* table : seen)
        EXPECT_EQ(table, seen.front());
}

TEST(L10nTables, FileFormat)
{
    QStringList problems;
    const L10nTable table = parseL10nTable(QStringLiteral("Save\tSpeichern\n"
                                                          "\n"
                                                          "Line\\none\tZeile\\neins\n"
                                                          "Back\\\\slash\tRück\\\\strich\n"
                                                          "Connect {0} in {1}?\t{1}: {0}\n"
                                                          "write to @SUPPORT_EMAIL@.\tschreib an @SUPPORT_EMAIL@.\n"
                                                          "Save\tSichern\n"
                                                          "no tab here\n"
                                                          "Odd {1} order {0}\tx\n"
                                                          "Brace { alone\tx\n"
                                                          "Hi \\{3\\}\tHallo {3}\n"),
        &problems);
    EXPECT_EQ(table.value(QStringLiteral("Save")), QStringLiteral("Speichern")) << "the first of a repeated key stays";
    EXPECT_EQ(table.value(QStringLiteral("Line\none")), QStringLiteral("Zeile\neins"));
    EXPECT_EQ(table.value(QStringLiteral("Back\\slash")), QStringLiteral("Rück\\strich"));
    EXPECT_EQ(table.value(QStringLiteral("Connect ") + kTableMarker + QStringLiteral(" in ") + kTableMarker
                  + QStringLiteral("?")),
        QStringLiteral("{1}: {0}"));
    EXPECT_EQ(table.value(QStringLiteral("write to ") + supportEmailAddress() + QStringLiteral(".")),
        QStringLiteral("schreib an ") + supportEmailAddress() + QStringLiteral("."));
    // Without this, an empty address would pass the comparison above.
    EXPECT_TRUE(supportEmailAddress().contains(QLatin1Char('@')));
    EXPECT_EQ(table.value(QStringLiteral("Hi {3}")), QStringLiteral("Hallo {3}")) << "a brace the code fills itself";
    EXPECT_EQ(table.size(), 6);
    // This must end the test on a mismatch, because the lines below index the list up to 3.
    ASSERT_EQ(problems.size(), 4) << problems.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("line 7: repeated")));
    EXPECT_TRUE(problems[1].startsWith(QStringLiteral("line 8:")));
    EXPECT_TRUE(problems[2].startsWith(QStringLiteral("line 9:")));
    EXPECT_TRUE(problems[3].startsWith(QStringLiteral("line 10:")));
}

TEST(L10nTables, RowRulesCatchBrokenValues)
{
    const QString key = QStringLiteral("Connect ") + kTableMarker + QStringLiteral(" in ") + kTableMarker;
    EXPECT_TRUE(rowFaults(key, QStringLiteral("{1} {0}")).isEmpty());
    // The braces add up here, two found and two counted, so it is the rule of one use each that
    // refuses the row: {0} stands twice and {1} not at all.
    EXPECT_FALSE(rowFaults(key, QStringLiteral("{0} {0}")).isEmpty());
    EXPECT_FALSE(rowFaults(key, QStringLiteral("{0}")).isEmpty());
    EXPECT_FALSE(rowFaults(key, QStringLiteral("{0} {1} {")).isEmpty());
    EXPECT_FALSE(rowFaults(QStringLiteral("Save"), QString()).isEmpty());
    // The key has no marker, so nothing accounts for the one brace in the value.
    EXPECT_FALSE(rowFaults(QStringLiteral("Save"), QStringLiteral("Spei{0}")).isEmpty());
    // The key has the accented letter as one character, the value as a letter plus accent.
    EXPECT_FALSE(rowFaults(QStringLiteral("Café"), QStringLiteral("Cafe\u0301")).isEmpty());
    EXPECT_FALSE(rowFaults(QStringLiteral("Hi, %1"), QStringLiteral("Hallo")).isEmpty());
    EXPECT_TRUE(rowFaults(QStringLiteral("Hi {3}"), QStringLiteral("Hallo {3}")).isEmpty());
    EXPECT_FALSE(rowFaults(QStringLiteral("Hi {3}"), QStringLiteral("Hallo")).isEmpty());
    EXPECT_FALSE(rowFaults(QStringLiteral("a\nb"), QStringLiteral("ab")).isEmpty());
    EXPECT_FALSE(rowFaults(QStringLiteral("say «yes» or «no»"), QStringLiteral("sag «ja» oder «nein»")).isEmpty());
    EXPECT_TRUE(rowFaults(QStringLiteral("say «yes» or «no»"), QStringLiteral("dis « yes » ou « no »")).isEmpty());
    EXPECT_TRUE(rowFaults(QStringLiteral("say «conferma»"), QStringLiteral("请说「conferma」")).isEmpty());
    EXPECT_FALSE(rowFaults(QStringLiteral("say «yes» or «no»"), QStringLiteral("请说「是」或「否」")).isEmpty());
    EXPECT_FALSE(rowFaults(QStringLiteral("say «yes» or «no»"), QStringLiteral("dis « oui » ou « non »")).isEmpty());
}

// Every table against the keys the code really uses. A key the code added after a table was written shows
// up in the list of missing rows, language by language.
TEST(L10nTables, EveryTableHoldsEveryKeyTheCodeUses)
{
    const QStringList keys = codeKeys();
    ASSERT_GT(keys.size(), 100) << "the key script found no translate calls";
    QSet<QString> firstKeys;
    QString firstCode;
    for (const QString& code : l10nTableCodes()) {
        SCOPED_TRACE(code.toStdString());
        // A missing file fails the test but the loop goes on, so one run names the faults of all
        // languages.
        if (!QFile::exists(l10nTablePath(code))) {
            ADD_FAILURE() << "no table file for " << code.toStdString();
            continue;
        }
        QStringList problems;
        const L10nTable table = tableFile(code, &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        // Looks one way only: keys the code uses and the table lacks. Rows for keys the code does
        // not use are not reported here.
        QStringList missing;
        for (const QString& key : keys)
            if (!table.contains(key))
                missing.append(shown(key));
        EXPECT_TRUE(missing.isEmpty()) << code.toStdString() << " lacks " << missing.size() << " rows:\n"
                                       << missing.join(QLatin1Char('\n')).toStdString();
        // Arabic says the onboarding's two-line greeting in one word, on one line.
        const bool oneLineGreeting = code == QStringLiteral("ar");
        const QString greeting = QStringLiteral("Let's get\nto know you");
        QStringList faults;
        // The exemption is narrow: Arabic, this one key, this one fault, and a value without a
        // blank. Another fault in the same row is still reported.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            for (const QString& fault : rowFaults(it.key(), it.value()))
                if (!(oneLineGreeting && it.key() == greeting && fault == QStringLiteral("line breaks differ")
                        && !it.value().contains(QLatin1Char(' '))))
                    faults.append(shown(it.key()) + QStringLiteral(": ") + fault);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // All tables translate the same keys.
        const QSet<QString> tableKeys(table.keyBegin(), table.keyEnd());
        // The first table that exists becomes the measure for the rest. If each has the same keys
        // as the first, they all agree with one another.
        if (firstCode.isEmpty()) {
            firstKeys = tableKeys;
            firstCode = code;
        } else {
            QStringList differ;
            for (const QString& key : tableKeys - firstKeys)
                differ.append(shown(key) + QStringLiteral(" (not in ") + firstCode + QStringLiteral(")"));
            for (const QString& key : firstKeys - tableKeys)
                differ.append(shown(key) + QStringLiteral(" (only in ") + firstCode + QStringLiteral(")"));
            EXPECT_TRUE(differ.isEmpty()) << differ.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// Returns nothing because fatal assertions need that. QSaveFile puts the file at its path only on
// commit, so the script can read it once this has returned.
void writeFixtureFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

// A text that reaches translate through a variable is a key where it is marked; the script finds it, so a table
// without its row fails, and the unmarked call is listed with its place.
TEST(L10nTables, KeyScriptGathersMarkedTextsAndReportsTheirMissingRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFixtureFile(dir.filePath(QStringLiteral("Rows.cpp")),
        "#define QV_L10N(english) english\n"
        "struct Row { QString italian; QString english; };\n"
        "const Row rows[] = {\n"
        "    { QStringLiteral(\"Aiuto\"), QV_L10N(QStringLiteral(\"Help\")) },\n"
        "    { QStringLiteral(\"Circa %1 pagine.\"), QV_L10N(QStringLiteral(\"About %1 pages.\")) },\n"
        "};\n"
        "const char* label = QV_L10N(\"words \\\"dictated\\\"\");\n"
        "QString shown(const Row& row) { return translate(row.italian, row.english); }\n"
        "QString direct() { return translate(QStringLiteral(\"Salva\"), QStringLiteral(\"Save\")); }\n");
    const QString table = dir.filePath(QStringLiteral("de.tsv"));
    // Two of the four keys get a row; the other two are left out for the check below to find.
    writeFixtureFile(table, "Help\tHilfe\nSave\tSichern\n");

    const ScriptRun keys = runKeyScript({ dir.path() });
    EXPECT_EQ(keys.exitCode, 0);
    // The keys come sorted and not in source order, with %1 written as {0} and the escaped quotes
    // resolved.
    EXPECT_EQ(keys.lines,
        QStringList({ QStringLiteral("About {0} pages."), QStringLiteral("Help"), QStringLiteral("Save"),
            QStringLiteral("words \"dictated\"") }));

    // Given a table file as well, the script compares instead of listing: it prints a line for
    // each missing row, with the bare file name in front, and ends with 1.
    const ScriptRun check = runKeyScript({ dir.path(), table });
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.lines,
        QStringList({ QStringLiteral("de.tsv\tmissing\tAbout {0} pages."),
            QStringLiteral("de.tsv\tmissing\twords \"dictated\"") }));

    // The one call without a literal text is named by path and line, which is the eighth line of
    // the fixture.
    const ScriptRun indirect = runKeyScript({ QStringLiteral("--indirect"), dir.path() });
    EXPECT_EQ(indirect.lines, QStringList { dir.filePath(QStringLiteral("Rows.cpp")) + QStringLiteral(":8") });
}

TEST(L10nTables, RealTablesTranslateExactAndParameterisedTexts)
{
    // The language goes in with each call, so these checks do not rely on the stored one.
    const std::optional<QString> german = QStringLiteral("de");
    EXPECT_EQ(translate(QStringLiteral("Impostazioni…"), QStringLiteral("Settings…"), german),
        QStringLiteral("Einstellungen…"));
    EXPECT_EQ(
        translate(QStringLiteral("Impostazioni"), QStringLiteral("SETTINGS"), german), QStringLiteral("EINSTELLUNGEN"));
    // Case counts: the lower-case word finds no row, and the English text comes back unchanged.
    // The "x" in the Italian place shows that this text plays no part.
    EXPECT_EQ(translate(QStringLiteral("x"), QStringLiteral("settings"), german), QStringLiteral("settings"));
    // The name is taken out of the English sentence and set at the front of the German one, inside
    // the German quotation marks that the row supplies.
    EXPECT_EQ(translate(QStringLiteral("Aggiungi “Orlenz” al dizionario"),
                  QStringLiteral("Add “Orlenz” to the dictionary"), german),
        QStringLiteral("„Orlenz“ zum Wörterbuch hinzufügen"));
    EXPECT_EQ(translate(QStringLiteral("x"), QStringLiteral("Connect Claude in my-app?"), german),
        QStringLiteral("Claude in my-app verbinden?"));
    EXPECT_EQ(translate(QStringLiteral("x"), QStringLiteral("3 members · 12 shared terms"), german),
        QStringLiteral("3 Mitglieder · 12 geteilte Begriffe"));
    // Chinese puts the session before the agent.
    EXPECT_EQ(translate(QStringLiteral("x"), QStringLiteral("Connect Codex in my-app?"), QStringLiteral("zh")),
        QStringLiteral("在 my-app 中连接 Codex？"));
    // Texts that reach translate through a table of rows or a filled template.
    EXPECT_EQ(translate(QStringLiteral("x"), QStringLiteral("Invite your team"), german),
        QStringLiteral("Lade dein Team ein"));
    EXPECT_EQ(translate(QStringLiteral("x"), QStringLiteral("12 novels… almost!"), german),
        QStringLiteral("12 Romane… fast!"));
    // The date is carried over as it stands, in English; only the words around it are translated.
    // The singular below has its own wording.
    EXPECT_EQ(translate(QStringLiteral("x"), QStringLiteral("Mar 3, 2026: 5 dictations"), german),
        QStringLiteral("Mar 3, 2026: 5 Diktate"));
    EXPECT_EQ(translate(QStringLiteral("x"), QStringLiteral("Mar 3, 2026: 1 dictation"), german),
        QStringLiteral("Mar 3, 2026: 1 Diktat"));
    EXPECT_EQ(translate(QStringLiteral("x"), QStringLiteral("Version 2.1 is available — you're on 2.0."), german),
        QStringLiteral("Version 2.1 ist verfügbar – du nutzt 2.0."));
    // A value may run over several lines: the list of changes holds a line break and is carried
    // over whole, while the text before and after it is translated.
    EXPECT_EQ(translate(QStringLiteral("x"),
                  QStringLiteral("Version 2.1 is available — you're on 2.0.\n\nWhat's new:\n- Faster\n- Fixes\n\n"
                                 "The app will relaunch itself when it's done."),
                  german),
        QStringLiteral("Version 2.1 ist verfügbar – du nutzt 2.0.\n\nWas ist neu:\n- Faster\n- Fixes\n\n"
                       "Die App startet danach von selbst neu."));
    // A template the code fills itself keeps its own braces.
    EXPECT_TRUE(translate(QStringLiteral("x"), QStringLiteral("Thanks. Should I bring {2} too?"), german)
                    .contains(QStringLiteral("{2}")));
}

TEST(L10nTables, FillingIsOnePassOverTheTemplate)
{
    const L10nTable table {
        { QStringLiteral("Deleted ") + kTableMarker + QStringLiteral(" from ") + kTableMarker,
            QStringLiteral("{1}: {0}") },
    };
    // The first value holds "{1}": filled once, it stays literal, so the brace rejects the row.
    EXPECT_EQ(translateWithTable(
                  QStringLiteral("x"), QStringLiteral("Deleted {1} from Inbox"), QStringLiteral("xx-one-pass"), &table),
        QStringLiteral("Deleted {1} from Inbox"));
    // The same row works with a plain value: {0} is "3" and {1} is "Inbox", which the template
    // turns round. So it was the brace in the value that refused the row above.
    EXPECT_EQ(translateWithTable(
                  QStringLiteral("x"), QStringLiteral("Deleted 3 from Inbox"), QStringLiteral("xx-one-pass"), &table),
        QStringLiteral("Inbox: 3"));
}

TEST(L10nTables, EqualWeightsTryInAFixedOrder)
{
    // Both keys weigh 2 and both match "abyz"; whatever the hash order, the same row wins.
    const QString prefix = QStringLiteral("ab") + kTableMarker;
    const QString suffix = kTableMarker + QStringLiteral("yz");
    // Each round changes the reserved size, the order of the two inserts and the number of
    // fillers, all of which can alter the order in which the hash is walked.
    for (int round = 0; round < 20; ++round) {
        L10nTable table;
        table.reserve(round + 2);
        if (round % 2) {
            table.insert(prefix, QStringLiteral("prefix {0}"));
            table.insert(suffix, QStringLiteral("suffix {0}"));
        } else {
            table.insert(suffix, QStringLiteral("suffix {0}"));
            table.insert(prefix, QStringLiteral("prefix {0}"));
        }
        // The fillers hold no marker and differ from "abyz", so they cannot match and only change
        // the layout.
        for (int filler = 0; filler < round; ++filler)
            table.insert(QStringLiteral("filler %1").arg(filler), QStringLiteral("f"));
        // The winning key ends in "yz" and leaves "ab" as the value; the other row would give
        // "prefix yz". Each round has a language code of its own, so nothing kept under an earlier
        // code could answer.
        EXPECT_EQ(translateWithTable(
                      QStringLiteral("x"), QStringLiteral("abyz"), QStringLiteral("xx-order-%1").arg(round), &table),
            QStringLiteral("suffix ab"));
    }
}

// The reference wording: where one of its keys is a text the program shows, the language's table holds
// exactly its value (words that are false on Linux are left out of it: those tables say them the Linux way).
TEST(L10nTables, TextsTheProgramShowsHoldTheReferenceWording)
{
    QFile fixture(::sourceDir() + QStringLiteral("/tests/core/reference-wording.tsv"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << fixture.fileName().toStdString();
    // Both iterators belong to the same list, because codeKeys returns a reference to its one
    // static list and not a copy.
    const QSet<QString> shownKeys(codeKeys().begin(), codeKeys().end());
    ASSERT_FALSE(shownKeys.isEmpty());
    int compared = 0;
    for (const QString& line : QString::fromUtf8(fixture.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The first column is the language code; what follows the first tab is a table row in
        // itself.
        const QString code = line.section(QLatin1Char('\t'), 0, 0);
        QStringList problems;
        // Parsing the rest as a table gives its key the stored form, with markers and resolved
        // escapes, so it can be looked up among the code's keys.
        const L10nTable row = parseL10nTable(line.section(QLatin1Char('\t'), 1), &problems);
        ASSERT_TRUE(problems.isEmpty() && row.size() == 1) << line.toStdString();
        const QString key = row.keys().value(0);
        // Wording for texts the program does not show is passed over and not counted.
        if (!shownKeys.contains(key))
            continue;
        const L10nTable* table = l10nTable(code);
        ASSERT_NE(table, nullptr) << code.toStdString();
        ++compared;
        EXPECT_EQ(table->value(key), row.value(key)) << code.toStdString() << ": " << shown(key).toStdString();
    }
    // If all lines were passed over, nothing would have been compared and the test would pass
    // without this.
    EXPECT_GT(compared, 0);
}
