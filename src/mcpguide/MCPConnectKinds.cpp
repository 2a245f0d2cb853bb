/*
 * Supplies what is needed to connect Claude or ChatGPT to the MCP server: a name, an icon, a
 * settings page and a ready-made prompt. No state is kept, and apart from serverAddress the
 * functions choose by the kind passed in. The server address is a separate argument of
 * connectPrompt, so the prompt carries whatever address its caller hands over. openAssistant tries
 * a local program first and falls back on the page from webSettingsURL.
 */
#include "mcpguide/MCPConnectKinds.h"

#include "core/Endpoints.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

using ConnectorsClient::MCPConnectKind;

namespace MCPConnectKinds {

// Only claude is tested for, so another kind would get the ChatGPT answer; the other choices by
// kind in this namespace work the same way.
QString displayName(MCPConnectKind kind)
{
    return kind == MCPConnectKind::claude ? QStringLiteral("Claude") : QStringLiteral("ChatGPT");
}

QString iconName(MCPConnectKind kind)
{
    return kind == MCPConnectKind::claude ? QStringLiteral("dock-claude") : QStringLiteral("dock-chatgpt");
}

QString serverAddress()
{
    // The fully encoded form keeps spaces and non-ASCII characters percent-encoded, so the address
    // stays one unbroken piece when it is copied into a form.
    return mcpEndpointURL().toString(QUrl::FullyEncoded);
}

QString connectPrompt(MCPConnectKind kind, const QString& language, const QString& server)
{
    // The comparison is exact and case-sensitive: "it-IT" or "IT" gives the English text.
    const bool it = language == QStringLiteral("it");
    QStringList lines;
    if (kind == MCPConnectKind::claude) {
        // Each variant has the same eight-line shape: purpose, address, request for guidance, four
        // steps, final check. The address appears twice, on its own line and in step 3. It is
        // joined with + rather than through QString::arg, where a later call in a chain could take
        // a sequence such as %20 inside the address for a place marker.
        lines = it ? QStringList {
            QStringLiteral("Collega il server MCP di Quenvale a questo account Claude, così puoi leggere le mie dettature e statistiche di Quenvale."),
            QStringLiteral("Indirizzo del server MCP: ") + server,
            QStringLiteral("Guidami passo passo:"),
            QStringLiteral("1. Apri Customize → Connectors."),
            QStringLiteral("2. Clicca «+» → «Add custom connector»."),
            QStringLiteral("3. Nome: Quenvale · URL del server MCP remoto: ") + server + QStringLiteral(" (lascia vuote le Advanced settings: Quenvale usa l'accesso OAuth)."),
            QStringLiteral("4. Clicca «Add», poi «Connect», e accedi con il mio account Quenvale."),
            QStringLiteral("Quando hai finito, usa uno strumento di Quenvale (per esempio le statistiche delle mie dettature) per confermare che il collegamento funziona."),
        } : QStringList {
            QStringLiteral("Connect the Quenvale MCP server to this Claude account so you can read my Quenvale dictations and stats."),
            QStringLiteral("MCP server URL: ") + server,
            QStringLiteral("Walk me through it step by step:"),
            QStringLiteral("1. Open Customize → Connectors."),
            QStringLiteral("2. Click \"+\" → \"Add custom connector\"."),
            QStringLiteral("3. Name: Quenvale · Remote MCP server URL: ") + server + QStringLiteral(" (leave Advanced settings empty: Quenvale signs in with OAuth)."),
            QStringLiteral("4. Click \"Add\", then \"Connect\", and sign in with my Quenvale account."),
            QStringLiteral("When it's done, call a Quenvale tool (for example my dictation stats) to confirm the connection works."),
        };
    } else {
        lines = it ? QStringList {
            QStringLiteral("Collega il server MCP di Quenvale a questo account ChatGPT, così puoi leggere le mie dettature e statistiche di Quenvale."),
            QStringLiteral("Indirizzo del server MCP: ") + server,
            QStringLiteral("Guidami passo passo (serve ChatGPT sul web, piano Plus, Pro, Business, Enterprise o Edu):"),
            QStringLiteral("1. Apri Settings → Security and login e attiva Developer mode."),
            QStringLiteral("2. Vai in Plugins, clicca «+» e crea un'app in developer mode per un server MCP remoto."),
            QStringLiteral("3. Nome: Quenvale · URL del server MCP: ") + server + QStringLiteral(" · Authentication: OAuth."),
            QStringLiteral("4. Creala, accedi con il mio account Quenvale, poi in una nuova chat scegli Developer mode dal menu «+» e attiva Quenvale."),
            QStringLiteral("Quando hai finito, usa uno strumento di Quenvale (per esempio le statistiche delle mie dettature) per confermare che il collegamento funziona."),
        } : QStringList {
            QStringLiteral("Connect the Quenvale MCP server to this ChatGPT account so you can read my Quenvale dictations and stats."),
            QStringLiteral("MCP server URL: ") + server,
            QStringLiteral("Walk me through it step by step (needs ChatGPT on the web, Plus, Pro, Business, Enterprise or Edu plan):"),
            QStringLiteral("1. Open Settings → Security and login and turn on Developer mode."),
            QStringLiteral("2. Go to Plugins, click \"+\" and create a developer-mode app for a remote MCP server."),
            QStringLiteral("3. Name: Quenvale · MCP server URL: ") + server + QStringLiteral(" · Authentication: OAuth."),
            QStringLiteral("4. Create it, sign in with my Quenvale account, then in a new chat pick Developer mode from the \"+\" menu and enable Quenvale."),
            QStringLiteral("When it's done, call a Quenvale tool (for example my dictation stats) to confirm the connection works."),
        };
    }
    // Newlines go between the lines only, with none at the end. The mock desktop cuts the text at
    // the first newline to get its short version, so the opening sentence has to stay first and on
    // one line.
    return lines.join(QLatin1Char('\n'));
}

QUrl webSettingsURL(MCPConnectKind kind)
{
    // The Claude address leads straight to the connectors page, while the ChatGPT one names its
    // settings in the fragment, which a browser does not send to the server.
    return QUrl(kind == MCPConnectKind::claude ? QStringLiteral("https://claude.ai/settings/connectors")
                                               : QStringLiteral("https://chatgpt.com/#settings"));
}

void openAssistant(MCPConnectKind kind)
{
    // The Linux desktop applications of the two assistants, when one is installed.
    const QString program = QStandardPaths::findExecutable(
        kind == MCPConnectKind::claude ? QStringLiteral("claude-desktop") : QStringLiteral("chatgpt"));
    // findExecutable searches PATH and returns an empty string when nothing matches. A program
    // that is found but fails to start also falls through to the browser. A detached process keeps
    // running after this one ends.
    if (!program.isEmpty() && QProcess::startDetached(program, {}))
        return;
    QDesktopServices::openUrl(webSettingsURL(kind));
}

} // namespace MCPConnectKinds
