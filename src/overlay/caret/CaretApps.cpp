/*
 * Holds application id lists and decides whether an application belongs to one of them. matchIn()
 * does the lookup, and isChromiumOrElectronApp() builds on it through isIn(). The lists are
 * created on first use and live until the program ends. Their entries must be in lower case,
 * because matchIn() lowers the id it is given but not the entries.
 */
#include "overlay/caret/CaretApps.h"

#include "platform/AppIdentityTable.h"
#include "platform/KnownTerminals.h"

namespace CaretApps {

// Copied from KnownTerminals at the first call, so a terminal is added there and not here.
const QStringList& terminals()
{
    static const QStringList list = KnownTerminals::terminalAppIds();
    return list;
}

// Mixes browsers with desktop applications. It is independent of browsers(), so an id that should
// count in both has to be entered in both.
const QStringList& chromiumBased()
{
    static const QStringList list { QStringLiteral("com.google.chrome"), QStringLiteral("com.google.chrome.canary"),
        QStringLiteral("com.google.chrome.beta"), QStringLiteral("org.chromium.chromium"),
        QStringLiteral("com.brave.browser"), QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("com.vivaldi.vivaldi"), QStringLiteral("company.thebrowser.browser"),
        QStringLiteral("com.operasoftware.opera"), QStringLiteral("net.whatsapp.whatsapp"),
        QStringLiteral("desktop.whatsapp"), QStringLiteral("com.tinyspeck.slackmacgap"),
        QStringLiteral("com.hnc.discord"), QStringLiteral("com.microsoft.vscode"),
        QStringLiteral("com.microsoft.vscodeinsiders"), QStringLiteral("com.todesktop.230313mzl4w4u92"),
        QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("com.openai.chat"),
        QStringLiteral("notion.id"), QStringLiteral("com.figma.desktop"), QStringLiteral("com.spotify.client"),
        QStringLiteral("com.electron.realtime"), QStringLiteral("org.whispersystems.signal-desktop") };
    return list;
}

// Also names browsers on other engines, so membership here does not imply chromiumBased().
const QStringList& browsers()
{
    static const QStringList list { QStringLiteral("com.apple.safari"),
        QStringLiteral("com.apple.safaritechnologypreview"), QStringLiteral("com.google.chrome"),
        QStringLiteral("com.google.chrome.canary"), QStringLiteral("com.google.chrome.beta"),
        QStringLiteral("com.google.chrome.dev"), QStringLiteral("org.chromium.chromium"),
        QStringLiteral("com.brave.browser"), QStringLiteral("com.brave.browser.beta"),
        QStringLiteral("com.microsoft.edgemac"), QStringLiteral("com.vivaldi.vivaldi"),
        QStringLiteral("company.thebrowser.browser"), QStringLiteral("company.thebrowser.dia"),
        QStringLiteral("com.operasoftware.opera"), QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("org.mozilla.firefoxdeveloperedition"), QStringLiteral("com.apple.webkit.webcontent") };
    return list;
}

// CaretFontResolver::editorSettingsPath() maps these ids to settings files; an id added here alone
// gets no file there.
const QStringList& codeEditors()
{
    static const QStringList list { QStringLiteral("com.microsoft.vscode"),
        QStringLiteral("com.microsoft.vscodeinsiders"), QStringLiteral("com.visualstudio.code.oss"),
        QStringLiteral("com.todesktop.230313mzl4w4u92"), QStringLiteral("com.exafunction.windsurf"),
        QStringLiteral("com.codeium.windsurf") };
    return list;
}

// Tries the application's own id first, then the macOS ids the identity table gives for it, and
// returns the first that is listed. The result is in lower case and equals a list entry, so
// callers can compare it or use it as a key. A missing or empty id matches nothing.
std::optional<QString> matchIn(const QStringList& list, const std::optional<QString>& appId)
{
    if (!appId || appId->isEmpty())
        return std::nullopt;
    const QString id = appId->toLower();
    if (list.contains(id))
        return id;
    for (const QString& mac : AppIdentityTable::macBundleIdsFor(id))
        if (list.contains(mac.toLower()))
            return mac.toLower();
    return std::nullopt;
}

bool isChromiumOrElectronApp(const std::optional<QString>& appId)
{
    if (!appId)
        return false;
    const QString id = appId->toLower();
    // The substring tests catch applications missing from the list: an id such as
    // org.example.electron-notes counts through its name alone.
    return isIn(chromiumBased(), appId) || id.contains(QLatin1String("electron"))
        || id.contains(QLatin1String("chromium"));
}

} // namespace CaretApps
