/*
 * Translates between macOS bundle identifiers and Linux application ids, in both directions.
 * table() merges the applications listed here with the known terminals, and the reverse map is
 * derived from table(), so one entry serves both lookups. Each map is built on first use and then
 * kept unchanged. Lookups lower-case their argument but not the stored ids, so an entry containing
 * capitals would never be found.
 */
#include "platform/AppIdentityTable.h"

#include "platform/KnownTerminals.h"

#include <QHash>

namespace AppIdentityTable {
namespace {
// Applications other than the known terminals and the editor that hosts them, which are in their own table.
const QHash<QString, QStringList>& otherApplications()
{
    // An empty list gives the same answer as a missing key. Several bundle ids may share Linux
    // ids: "telegram-desktop" stands under two keys, and the reverse lookup then returns both.
    static const QHash<QString, QStringList> kTable {
        // code editors (VS Code, which hosts terminals, is among the known terminals)
        { QStringLiteral("com.apple.dt.xcode"), {} },
        { QStringLiteral("dev.zed.zed"), { QStringLiteral("zed"), QStringLiteral("dev.zed.zed") } },
        { QStringLiteral("com.todesktop.230313mzl4w4u92"), { QStringLiteral("cursor") } },
        { QStringLiteral("com.sublimetext.4"), { QStringLiteral("sublime_text"), QStringLiteral("sublime-text") } },
        { QStringLiteral("com.sublimetext.3"), { QStringLiteral("sublime_text"), QStringLiteral("sublime-text") } },
        { QStringLiteral("com.vscodium"),
            { QStringLiteral("codium"), QStringLiteral("com.vscodium.codium"), QStringLiteral("vscodium") } },
        // messaging and mail
        { QStringLiteral("com.apple.mail"),
            { QStringLiteral("org.mozilla.thunderbird"), QStringLiteral("thunderbird"),
                QStringLiteral("org.gnome.evolution"), QStringLiteral("evolution"), QStringLiteral("geary"),
                QStringLiteral("org.gnome.geary"), QStringLiteral("org.kde.kmail2") } },
        { QStringLiteral("com.microsoft.outlook"), {} },
        { QStringLiteral("com.readdle.smartemail-mac"), {} },
        { QStringLiteral("com.tinyspeck.slackmacgap"), { QStringLiteral("slack"), QStringLiteral("com.slack.slack") } },
        { QStringLiteral("ru.keepcoder.telegram"),
            { QStringLiteral("org.telegram.desktop"), QStringLiteral("telegramdesktop"),
                QStringLiteral("telegram-desktop") } },
        { QStringLiteral("com.tdesktop.telegram"),
            { QStringLiteral("org.telegram.desktop"), QStringLiteral("telegramdesktop"),
                QStringLiteral("telegram-desktop") } },
        { QStringLiteral("net.whatsapp.whatsapp"),
            { QStringLiteral("whatsapp-for-linux"), QStringLiteral("whatsapp") } },
        { QStringLiteral("com.hnc.discord"), { QStringLiteral("discord"), QStringLiteral("com.discordapp.discord") } },
        { QStringLiteral("com.apple.mobilesms"), {} },
        { QStringLiteral("org.whispersystems.signal-desktop"),
            { QStringLiteral("signal"), QStringLiteral("signal-desktop"), QStringLiteral("org.signal.signal") } },
        { QStringLiteral("com.microsoft.teams2"), { QStringLiteral("teams-for-linux") } },
        { QStringLiteral("com.anthropic.claudefordesktop"), {} },
        { QStringLiteral("com.openai.chat"), {} },
        { QStringLiteral("it.bloop.airmail2"), {} },
        { QStringLiteral("com.airmailapp.airmail"), {} },
        { QStringLiteral("com.sparkmailapp.spark"), {} },
        { QStringLiteral("com.google.chrome.app.mail"), {} },
        // documents
        { QStringLiteral("com.microsoft.word"),
            { QStringLiteral("libreoffice-writer"), QStringLiteral("org.libreoffice.libreoffice.writer") } },
    };
    return kTable;
}

const QHash<QString, QStringList>& table()
{
    static const QHash<QString, QStringList> kTable = [] {
        QHash<QString, QStringList> all = otherApplications();
        // insert() replaces the value of an existing key, so for an identifier present in both
        // sources the terminal's list wins.
        for (const KnownTerminals::Terminal& terminal : KnownTerminals::all())
            all.insert(terminal.appId, KnownTerminals::linuxIdsOf(terminal));
        return all;
    }();
    return kTable;
}
} // namespace

QStringList linuxIdsFor(const QString& macBundleId)
{
    // value() gives an empty list for an unknown identifier and adds nothing to the table.
    return table().value(macBundleId.toLower());
}

QStringList macBundleIdsFor(const QString& linuxId)
{
    // Turns the table round: each Linux id collects the bundle ids that list it. From the entries
    // above, "sublime_text" collects com.sublimetext.4 and com.sublimetext.3 in either order, and
    // sorting puts the one ending in 3 first.
    static const QHash<QString, QStringList> reverse = [] {
        QHash<QString, QStringList> map;
        for (auto it = table().cbegin(); it != table().cend(); ++it)
            for (const auto& id : it.value())
                map[id].append(it.key());
        for (auto& macIds : map)
            macIds.sort(); // the table's order is a hash order: keep the answer stable
        return map;
    }();
    return reverse.value(linuxId.toLower());
}

QStringList withLinuxIds(const QStringList& macBundleIds)
{
    // Two passes keep the caller's identifiers together at the front, in their given order, with
    // the Linux ids after them. For com.sublimetext.4 and com.sublimetext.3 the answer is those
    // two, then "sublime_text" and "sublime-text" once each, although both entries list them. The
    // duplicate check is case-sensitive, so two spellings of one bundle id both stay, while the
    // Linux ids they share are added once.
    QStringList all;
    for (const auto& id : macBundleIds)
        if (!all.contains(id))
            all.append(id);
    for (const auto& id : macBundleIds)
        for (const auto& linuxId : linuxIdsFor(id))
            if (!all.contains(linuxId))
                all.append(linuxId);
    return all;
}

} // namespace AppIdentityTable
