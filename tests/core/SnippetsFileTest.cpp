/*
 * Checks how snippets are parsed from a JSON file that also allows comment lines, and how that
 * file is created and loaded. Loading a missing file writes a commented template and returns its
 * snippets; a file that exists but cannot be read as snippets gives none and is left untouched.
 * The last test adds the account, which decides the folder the file is looked for in.
 */
#include "core/SettingsKeys.h"
#include "core/SnippetsFile.h"

#include "DefaultsFixture.h"
#include "platform/UserDefaults.h"
#include "support/TestFiles.h"
#include "core/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SnippetsText, ParseRules)
{
    struct Row {
        const char* name;
        QString text;
        Snippets expected;
    };
    // Whole lines whose first non-blank characters are // are dropped before the JSON is parsed,
    // so the // inside a URL survives. A syntax error, such as a trailing comma or a block
    // comment, loses everything, whereas a member with a non-string value or an ignored name loses
    // just itself.
    const Row rows[] = {
        { "indented comments dropped", QStringLiteral("  // one\n\t// two\n{\"a\": \"b\"}"),
            { { QStringLiteral("a"), QStringLiteral("b") } } },
        { "// inside a line is text", QStringLiteral("{\"url\": \"https://x.test\"}"),
            { { QStringLiteral("url"), QStringLiteral("https://x.test") } } },
        { "trailing comma is invalid", QStringLiteral("{\"a\": \"b\",\n}"), {} },
        { "underscore and // members ignored", QStringLiteral("{\"_note\": \"x\", \"//c\": \"y\", \"ok\": \"z\"}"),
            { { QStringLiteral("ok"), QStringLiteral("z") } } },
        { "non-string values ignored", QStringLiteral("{\"n\": 3, \"t\": true, \"s\": \"v\"}"),
            { { QStringLiteral("s"), QStringLiteral("v") } } },
        { "escapes apply, {{data}} stays", QStringLiteral("{\"f\": \"a\\nb\", \"d\": \"{{data}}\"}"),
            { { QStringLiteral("f"), QStringLiteral("a\nb") }, { QStringLiteral("d"), QStringLiteral("{{data}}") } } },
        { "top level array", QStringLiteral("[\"a\"]"), {} },
        { "CRLF lines", QStringLiteral("// c\r\n{\"a\": \"b\"}\r\n"),
            { { QStringLiteral("a"), QStringLiteral("b") } } },
        { "block comment is not a comment", QStringLiteral("/* c */ {\"a\": \"b\"}"), {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseSnippetsText(row.text), row.expected);
    }
}

TEST(SnippetsText, TemplateShapeAndContent)
{
    const QString text = snippetsTemplateText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Stops the test here on a mismatch, since the checks below index up to lines[11].
    ASSERT_EQ(lines.size(), 12);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(
        lines[1], QStringLiteral("// Aggiungi una riga  \"trigger\": \"espansione\"  dentro le graffe (virgola dopo"));
    // The template holds a backslash and an n as two characters, in this comment line as in the
    // JSON below; only parsing turns the JSON one into a line break.
    EXPECT_EQ(lines[3], QStringLiteral("// trigger valgono solo come parole intere. Nelle espansioni: \\n = a capo,"));
    EXPECT_EQ(lines[6], QStringLiteral("{"));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("  \"mia email\": \"")));
    EXPECT_TRUE(lines[7].endsWith(QStringLiteral("@example.com\",")));
    EXPECT_EQ(lines[8], QStringLiteral("  \"firma mail\": \"Un saluto,\\nNome\","));
    EXPECT_EQ(lines[11], QStringLiteral("}"));

    // The template must itself pass the parser, comments included, or a new user would start with
    // no snippets.
    const Snippets snippets = parseSnippetsText(text);
    EXPECT_EQ(snippets.size(), 4);
    EXPECT_EQ(snippets.value(QStringLiteral("firma mail")), QStringLiteral("Un saluto,\nNome"));
    EXPECT_EQ(snippets.value(QStringLiteral("data di oggi")), QStringLiteral("{{data}}"));
    EXPECT_EQ(snippets.value(QStringLiteral("tre punti")), QStringLiteral("..."));
}

TEST(SnippetsFileLoad, TemplateWrittenOnlyWhenMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("snippets.json"));
    // The file does not exist yet, so this call both writes the template and returns its 4
    // snippets.
    EXPECT_EQ(loadSnippetsFile(path).size(), 4);
    EXPECT_EQ(readFile(path), snippetsTemplateText().toUtf8());

    // The trailing comma makes this invalid. Falling back to the template here would overwrite
    // what the user typed.
    writeFile(path, "{\"ciao\": \"Ciao a tutti\",}");
    EXPECT_TRUE(loadSnippetsFile(path).isEmpty()) << "invalid JSON gives no snippets";
    EXPECT_EQ(readFile(path), QByteArray("{\"ciao\": \"Ciao a tutti\",}")) << "and the file is left alone";

    writeFile(path, "{\"ciao\": \"Ciao a tutti\"}");
    EXPECT_EQ(loadSnippetsFile(path), (Snippets { { QStringLiteral("ciao"), QStringLiteral("Ciao a tutti") } }));
}

TEST(SnippetsFileLoad, NonUtf8FileIsKeptAndGivesNoSnippets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("snippets.json"));
    // The template's example address must never be typed for "mia email" in place of the user's own.
    const QByteArray latin1("{\"mia email\": \"io@casa.it\", \"perch\xe9\": \"perch\xe9 s\xec\"}");
    // The bytes e9 and ec each begin a multi-byte sequence in UTF-8, but a quote or similar plain
    // character follows them, so the file cannot be decoded.
    writeFile(path, latin1);
    EXPECT_TRUE(loadSnippetsFile(path).isEmpty());
    EXPECT_EQ(readFile(path), latin1) << "the user's file stays as it was";
}

TEST(SnippetsFileLoad, FailedTemplateWriteStillGivesTheTemplate)
{
    QTemporaryDir dir;
    // A file where the folder should be makes the write fail (permissions do not stop root).
    writeFile(dir.filePath(QStringLiteral("account")), "not a folder");
    const QString path = dir.filePath(QStringLiteral("account/snippets.json"));
    // The snippets come from the template text itself, so they do not depend on the write having
    // succeeded.
    EXPECT_EQ(loadSnippetsFile(path).size(), 4);
    EXPECT_FALSE(QFileInfo::exists(path));
    // With the blocking file gone, the same path can be written, which means the loader has to
    // create the missing folder too.
    QFile::remove(dir.filePath(QStringLiteral("account")));
    EXPECT_EQ(loadSnippetsFile(path).size(), 4);
    EXPECT_TRUE(QFileInfo::exists(path)) << "the next call tries again";
}

// Needs the defaults fixture because the path depends on the stored user id.
class SnippetsOfAccount : public DefaultsFixture { };

TEST_F(SnippetsOfAccount, EachAccountHasItsOwnFile)
{
    (void)loadSnippetsFile();
    // With nobody signed in, the file sits directly in the app support folder.
    EXPECT_TRUE(QFileInfo::exists(appSupportDirectory() + QStringLiteral("/snippets.json")));
    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    // The user id must be set before this line, as userDataDirectory picks the folder from it.
    // Getting just "x" back shows that the template written for the signed-out user is not mixed
    // in.
    writeFile(userDataDirectory(UserDefaults::standard()) + QStringLiteral("/snippets.json"), "{\"x\": \"y\"}");
    EXPECT_EQ(loadSnippetsFile(), (Snippets { { QStringLiteral("x"), QStringLiteral("y") } }));
}
