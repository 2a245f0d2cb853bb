/*
 * Tests how a program makes itself the desktop's handler for a link scheme, from single lines of
 * text up to files on a failing disk. The first two tests need no files: they pass text through
 * withDefault, defaultFor and execLine and compare the results with tables. The other two call
 * ensureRegistered, which brings the entry file and the list of defaults into line with a program
 * path, and then read both files back. Those steps build on one another, since each call finds the
 * files as the step before left them.
 */
#include "app/shell/LinkHandlerRegistration.h"

#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>
#include <vector>

namespace {

// The MIME type that desktops use for links of the form quenvale:, and so the key looked up in the
// list of defaults.
const QString type = QStringLiteral("x-scheme-handler/quenvale");

// A file that can't be opened reads as empty, so a missing file shows up as a failed comparison in
// the calling test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, because QFile doesn't. The content is flushed when the file
// object closes on return, so the next call in the test can read it.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A fatal assertion needs a function returning void and leaves only this helper; the calling
    // test carries on after it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

TEST(LinkHandlerRegistration, setsTheSchemesDefaultKeepingEveryOtherLine)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // An existing key is replaced where it stands. A missing key goes directly under the group's
    // header, ahead of image/png or a comment there. A missing group is added at the end after a
    // blank line, though empty input gets no blank line.
    const std::vector<Case> cases = {
        { "no list", "", "[Default Applications]\nx-scheme-handler/quenvale=quenvale.desktop;\n" },
        { "another handler named",
            "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/quenvale=other.desktop;\n",
            "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/quenvale=quenvale.desktop;\n" },
        { "only other groups",
            "[Added Associations]\ntext/plain=gedit.desktop;\n",
            "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
            "x-scheme-handler/quenvale=quenvale.desktop;\n" },
        { "the key in another group is not the default",
            "[Added Associations]\nx-scheme-handler/quenvale=other.desktop;\n[Default Applications]\n"
            "image/png=eog.desktop\n",
            "[Added Associations]\nx-scheme-handler/quenvale=other.desktop;\n[Default Applications]\n"
            "x-scheme-handler/quenvale=quenvale.desktop;\nimage/png=eog.desktop\n" },
        { "comments kept", "# mine\n[Default Applications]\n# here\n",
            "# mine\n[Default Applications]\nx-scheme-handler/quenvale=quenvale.desktop;\n# here\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray after = LinkHandlerRegistration::withDefault(c.before, type, QStringLiteral("quenvale.desktop"));
        EXPECT_EQ(after, c.after);
        // The line is written with a closing semicolon, and reading it back must give the name
        // without it.
        EXPECT_EQ(LinkHandlerRegistration::defaultFor(after, type), QStringLiteral("quenvale.desktop"));
    }
    // The value is a list in order of preference, so the first of two names is the default.
    EXPECT_EQ(LinkHandlerRegistration::defaultFor("[Default Applications]\nx-scheme-handler/quenvale=a.desktop;b.desktop\n", type),
        QStringLiteral("a.desktop"));
    EXPECT_EQ(LinkHandlerRegistration::defaultFor("[Added Associations]\nx-scheme-handler/quenvale=a.desktop\n", type),
        std::nullopt);
}

TEST(LinkHandlerRegistration, execQuotesOnlyPathsThatNeedIt)
{
    struct Case {
        const char* name;
        QString path;
        QString exec;
    };
    // A blank forces quotes, with %u kept outside them. A dollar sign gets two backslashes in the
    // file: reading the value turns them into one, and that one escapes the dollar inside the
    // quotes. A percent sign is doubled because a single one would start a field code like %u, but
    // it needs no quotes.
    const std::vector<Case> cases = {
        { "plain", QStringLiteral("/home/ada/quenvale/build/src/quenvale"),
            QStringLiteral("/home/ada/quenvale/build/src/quenvale %u") },
        { "blank", QStringLiteral("/home/ada/my apps/quenvale"), QStringLiteral("\"/home/ada/my apps/quenvale\" %u") },
        { "dollar", QStringLiteral("/opt/a$b/quenvale"), QStringLiteral("\"/opt/a\\\\$b/quenvale\" %u") },
        { "percent", QStringLiteral("/opt/100%/quenvale"), QStringLiteral("/opt/100%%/quenvale %u") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinkHandlerRegistration::execLine(c.path), c.exec);
    }
}

// The files the desktop's openers read, in the test's own home: written when missing or pointing
// elsewhere, left alone when they already name this program.
TEST(LinkHandlerRegistration, writesTheEntryAndTheDefaultOnlyWhenMissingOrElsewhere)
{
    using LinkHandlerRegistration::Outcome;
    // An entry left by an earlier run could already name this program, and the first call would
    // then have less to write.
    QFile::remove(LinkHandlerRegistration::entryFile());
    writeFile(LinkHandlerRegistration::mimeappsFile(), "[Default Applications]\ntext/html=firefox.desktop\n");
    const QString program = QStringLiteral("/opt/quenvale/bin/quenvale");

    QString error;
    EXPECT_EQ(LinkHandlerRegistration::ensureRegistered(program, &error), Outcome::registered) << error.toStdString();
    const QByteArray entry = readFile(LinkHandlerRegistration::entryFile());
    // The line breaks on both sides pin the whole line, so extra text before or after the value
    // fails the check.
    EXPECT_TRUE(entry.contains("\nExec=/opt/quenvale/bin/quenvale %u\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/quenvale;\n")) << entry.toStdString();
    EXPECT_EQ(readFile(LinkHandlerRegistration::mimeappsFile()),
        "[Default Applications]\nx-scheme-handler/quenvale=quenvale.desktop;\ntext/html=firefox.desktop\n");

    // Both files now agree with the program, so the same call has nothing to do.
    EXPECT_EQ(LinkHandlerRegistration::ensureRegistered(program), Outcome::alreadyRegistered);

    // Another copy of the program (an older checkout) had taken the entry over.
    EXPECT_EQ(LinkHandlerRegistration::ensureRegistered(QStringLiteral("/elsewhere/quenvale")), Outcome::registered);
    // The list already names quenvale.desktop here, so a different Exec path in the entry is
    // enough to register again.
    EXPECT_EQ(LinkHandlerRegistration::ensureRegistered(program), Outcome::registered);
    EXPECT_TRUE(readFile(LinkHandlerRegistration::entryFile()).contains("\nExec=/opt/quenvale/bin/quenvale %u\n"));

    // The user chose another handler: the sign-in needs this one back.
    writeFile(LinkHandlerRegistration::mimeappsFile(),
        "[Default Applications]\nx-scheme-handler/quenvale=other.desktop\n");
    // The reverse case: the entry is right and only the list names another handler.
    EXPECT_EQ(LinkHandlerRegistration::ensureRegistered(program), Outcome::registered);
    EXPECT_EQ(LinkHandlerRegistration::defaultFor(readFile(LinkHandlerRegistration::mimeappsFile()), type),
        QStringLiteral("quenvale.desktop"));
}

// The user's own list of handlers on a configuration disk that is full or read-only at the first start: the
// registration fails and says why, and the list keeps every choice the user made in it, byte for byte.
TEST(LinkHandlerRegistration, aDiskThatRefusesTheListLeavesTheUsersListAsItWas)
{
    QByteArray userList = "[Default Applications]\n";
    for (int i = 0; i < 62; ++i)
        userList
            += "x-scheme-handler/choice" + QByteArray::number(i) + "=program-" + QByteArray::number(i) + ".desktop\n";
    // Read before the loop, because each pass overwrites the variable.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        const QString folder = QDir::tempPath() + QStringLiteral("/link-handler-disk-") + QString::number(::getpid());
        ASSERT_TRUE(QDir().mkpath(folder));
        SmallDisk disk(folder, 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        qputenv("XDG_CONFIG_HOME", folder.toUtf8());
        // The list has to be in place before the disk is broken, as a full or read-only disk would
        // refuse this write too.
        writeFile(LinkHandlerRegistration::mimeappsFile(), userList);
        ASSERT_TRUE(breakDisk(disk, fault));
        QString error;
        EXPECT_EQ(LinkHandlerRegistration::ensureRegistered(QStringLiteral("/opt/quenvale/bin/quenvale"), &error),
            LinkHandlerRegistration::Outcome::failed);
        // These are the system's own words for the two errors, so the message must carry the real
        // cause.
        EXPECT_TRUE(error.contains(fault.readOnly ? QStringLiteral("Read-only") : QStringLiteral("No space")))
            << error.toStdString();
        EXPECT_EQ(readFile(LinkHandlerRegistration::mimeappsFile()), userList);
        // Hidden files are listed as well, since a temporary whose name starts with a dot would
        // otherwise go unnoticed.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.filter(QStringLiteral(".tmp")).isEmpty()) << "a temporary was left behind";
        mendDisk(disk, fault);
        // The same call succeeds once the disk is mended, so the failed attempt left nothing that
        // blocks a later one.
        EXPECT_EQ(LinkHandlerRegistration::ensureRegistered(QStringLiteral("/opt/quenvale/bin/quenvale")),
            LinkHandlerRegistration::Outcome::registered);
        const QByteArray registered = readFile(LinkHandlerRegistration::mimeappsFile());
        // The loop above ends at 61, so this is the list's last line and a list cut short would
        // lose it.
        EXPECT_TRUE(registered.contains("x-scheme-handler/choice61=program-61.desktop\n"));
        EXPECT_EQ(LinkHandlerRegistration::defaultFor(registered, type), QStringLiteral("quenvale.desktop"));
    }
    // The environment belongs to the whole process, so later tests would otherwise look for the
    // list in this folder.
    qputenv("XDG_CONFIG_HOME", configHome);
}

} // namespace
