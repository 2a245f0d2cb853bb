/*
 * Searches the texts a user can read for words and key glyphs of macOS. The texts come from two
 * places: the Python key script, which lists the English and the Italian ones found under src, and
 * the raw lines of the table files. Both go through faults, which asks macosWord about each text
 * and gathers the hits into one list for the failure message. The script is found through
 * QV_SOURCE_DIR and needs python3.
 */
#include "core/L10nTableFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Every text the user can read, in Italian, English and the ten tables, speaks of Linux: no macOS key glyph, no
// "Cmd", no Mac, Dock, menu bar or Finder. The phone companion app lives on the iPhone and its store: those names
// stay.
namespace {

// With the variable unset this is an empty string, and the script would be looked for at
// /scripts/l10n-keys.
QString sourceTree()
{
    return qEnvironmentVariable("QV_SOURCE_DIR");
}

// The checks in here do not end the test, because a fatal assertion cannot stand in a function
// that returns a value; the callers' size checks stop it when too few lines come back.
QStringList scriptLines(const QStringList& arguments)
{
    QProcess script;
    script.start(
        QStringLiteral("python3"), QStringList { sourceTree() + QStringLiteral("/scripts/l10n-keys") } + arguments);
    script.waitForFinished(60000);
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    return QString::fromUtf8(script.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QStringList& allowed()
{
    static const QStringList names { QStringLiteral("iPhone"), QStringLiteral("App Store") };
    return names;
}

// The macOS word or glyph the text holds, or an empty string.
QString macosWord(QString text)
{
    // Case counts, and the word boundaries let "Macedonian" and "docker" pass. The phrases after
    // the group have no boundaries and match inside longer words too.
    static const QRegularExpression refused(QStringLiteral(
        "[\u2318\u2325\u2303\u21E7]|\\b(Cmd|Macs?|macOS|MacBook|iOS|iPhone|App Store|Dock|dock|Finder|Spotlight|"
        "Keychain|Portachiavi|Launchpad)\\b|menu bar|barra dei menu|barra dei menù|System Settings|"
        "System Preferences|Impostazioni di Sistema|Preferenze di Sistema"));
    // The pattern refuses these names as well, so they are cut from the local copy first:
    // "Quenvale on your iPhone" becomes "Quenvale on your " and matches nothing.
    for (const QString& name : allowed())
        text.remove(name);
    return refused.match(text).captured(0);
}

QStringList faults(const QStringList& texts, const QString& where)
{
    // A text with several refused words gives one entry, naming the first of them.
    QStringList found;
    for (const QString& text : texts)
        if (const QString word = macosWord(text); !word.isEmpty())
            found.append(where + QStringLiteral(": «") + word + QStringLiteral("» in ") + text.left(160));
    return found;
}

} // namespace

TEST(L10nPlatformWords, TheCheckRefusesMacosWordsAndKeepsThePhoneApp)
{
    const struct {
        const char* text;
        bool refused;
    } cases[] = {
        { "Hold ⌥ and speak", true },
        { "paste with ⌘V", true },
        { "Serve ⌃ o ⇧", true },
        { "text is in your clipboard (Cmd+V)", true },
        { "before it leaves your Mac", true },
        { "Macs with a notch only", true },
        { "Linux has no Dock", true },
        { "Show app in dock", true },
        { "Quenvale lives in the menu bar", true },
        { "Apri Impostazioni di Sistema", true },
        { "Quenvale on your iPhone", false },
        { "or the App Store if you don't have it yet", false },
        { "Hold Alt (or Alt+Space) to dictate", false },
        { "text is in your clipboard (Ctrl+Shift+V)", false },
        { "Machine learning, Macedonian, docker", false },
        { "the screen's notch", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(!macosWord(QString::fromUtf8(c.text)).isEmpty(), c.refused) << c.text;
}

TEST(L10nPlatformWords, NoTextTheCodeTranslatesSpeaksOfMacos)
{
    const QStringList english = scriptLines({ sourceTree() + QStringLiteral("/src") });
    const QStringList italian = scriptLines({ QStringLiteral("--italian"), sourceTree() + QStringLiteral("/src") });
    // An empty list has no faults and would pass, so each language must bring more than 100 texts.
    ASSERT_GT(english.size(), 100);
    ASSERT_GT(italian.size(), 100);
    const QStringList found = faults(english, QStringLiteral("en")) + faults(italian, QStringLiteral("it"));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(L10nPlatformWords, NoTableRowSpeaksOfMacos)
{
    ASSERT_EQ(l10nTableCodes().size(), 10);
    for (const QString& code : l10nTableCodes()) {
        SCOPED_TRACE(code.toStdString());
        QFile file(l10nTablePath(code));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // Raw lines: both the key and the value of every row, whatever the parser keeps.
        const QStringList rows = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A nearly empty file would pass for the same reason.
        ASSERT_GT(rows.size(), 100);
        const QStringList found = faults(rows, code);
        EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    }
}
