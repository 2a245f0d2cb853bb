/*
 * Turns the command line into a set of options, or into one message saying why it cannot be used.
 * A single pass over the arguments overwrites defaults in a local object, checking a value where
 * it has a required form or range, and the first bad one ends the parse. What depends on the whole
 * line, the two speech options excluding each other and the fallback database path, is settled
 * after the pass. The usage text is written by hand, so a change to an option or a default has to
 * be made there as well.
 */
#include "BackendOptions.h"

#include "ClientAddress.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

// On failure the half-filled options are dropped and the caller gets only the message. error is
// written without a null check, so it must point to a string; on success it is left as it was.
std::optional<BackendOptions> BackendOptions::parse(const QStringList& arguments, QString* error)
{
    BackendOptions options;
    // The first argument is skipped as the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // An option that comes last has no value, so it matches no branch and ends in the final
        // else: with two arguments and i at 1, 2 < 2 is false.
        const bool hasValue = i + 1 < arguments.size();
        if (name == QStringLiteral("--port") && hasValue) {
            bool ok = false;
            // The increment steps onto the value, so the loop's own increment goes on to the next
            // option and arguments[i] in the message below is the rejected text.
            const int port = arguments[++i].toInt(&ok);
            // toInt gives 0 for text that is no number, and 0 is a valid port here, so only ok
            // tells the two apart.
            if (!ok || port < 0 || port > 65535) {
                *error = QStringLiteral("--port needs a number from 0 to 65535, not \"%1\"").arg(arguments[i]);
                return std::nullopt;
            }
            options.port = port;
        } else if (name == QStringLiteral("--database") && hasValue) {
            options.database = arguments[++i];
            // An empty path would look like an option not given and silently become the default
            // database below.
            if (options.database.isEmpty()) {
                *error = QStringLiteral("--database needs a file path");
                return std::nullopt;
            }
        } else if (name == QStringLiteral("--public-url") && hasValue) {
            options.publicUrl = arguments[++i];
            const QUrl url(options.publicUrl);
            if (!url.isValid() || (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http"))
                || url.host().isEmpty()) {
                *error
                    = QStringLiteral("--public-url needs an http or https address, not \"%1\"").arg(options.publicUrl);
                return std::nullopt;
            }
        } else if (name == QStringLiteral("--trusted-proxy") && hasValue) {
            const std::optional<std::string> address = ClientAddress::canonical(arguments[++i].toStdString());
            if (!address) {
                *error = QStringLiteral("--trusted-proxy needs an IP address, not \"%1\"").arg(arguments[i]);
                return std::nullopt;
            }
            // The canonical form is kept, not the spelling typed; the message above still quotes
            // what was typed.
            options.trustedProxy = *address;
        } else if (name == QStringLiteral("--connector-page") && hasValue) {
            options.connectorPage = arguments[++i];
        } else if (name == QStringLiteral("--live-port") && hasValue) {
            bool ok = false;
            options.livePort = arguments[++i].toInt(&ok);
            if (!ok || options.livePort < 0 || options.livePort > 65535) {
                *error = QStringLiteral("--live-port needs a port number, not \"%1\"").arg(arguments[i]);
                return std::nullopt;
            }
        } else if ((name == QStringLiteral("--admin") || name == QStringLiteral("--grant-admin")) && hasValue) {
            // Trimming first makes a value of spaces alone count as empty. Both options share this
            // branch and add to their list, so repeating one keeps the earlier addresses, whereas
            // repeating a single-valued option replaces its value.
            const QString email = arguments[++i].trimmed();
            if (email.isEmpty()) {
                *error = QStringLiteral("%1 needs an e-mail address").arg(name);
                return std::nullopt;
            }
            (name == QStringLiteral("--admin") ? options.administrators : options.grantAdministrators).append(email);
        } else if (name == QStringLiteral("--chat-model") && hasValue) {
            options.chatModel = arguments[++i];
        } else if (name == QStringLiteral("--asr-server") && hasValue) {
            options.asrServer = arguments[++i];
        } else if (name == QStringLiteral("--asr-model") && hasValue) {
            options.asrModel = arguments[++i];
        } else if (name == QStringLiteral("--asr-wait") && hasValue) {
            bool ok = false;
            // The assignment fills the optional even when the conversion fails, so reading it in
            // the next check is valid. It stays empty only when the option is absent.
            options.asrWait = arguments[++i].toInt(&ok);
            if (!ok || *options.asrWait < 1) {
                *error = QStringLiteral("--asr-wait needs a positive number of seconds, not \"%1\"").arg(arguments[i]);
                return std::nullopt;
            }
        } else if (name == QStringLiteral("--assistant-limit") && hasValue) {
            bool ok = false;
            options.assistantPerMinute = arguments[++i].toInt(&ok);
            if (!ok || options.assistantPerMinute < 1) {
                *error = QStringLiteral("--assistant-limit needs a positive number, not \"%1\"").arg(arguments[i]);
                return std::nullopt;
            }
        } else {
            *error = QStringLiteral("unknown or incomplete option \"%1\"").arg(name);
            // A known option without its value ends here too, hence "incomplete" in the message.
            return std::nullopt;
        }
    }
    // Checked after the loop so that the order of the two does not matter. One given with an empty
    // value counts as not given.
    if (!options.asrServer.isEmpty() && !options.asrModel.isEmpty()) {
        *error = QStringLiteral("--asr-server and --asr-model exclude each other");
        return std::nullopt;
    }
    if (options.database.isEmpty())
        options.database = defaultDatabase();
    return options;
}

QString BackendOptions::defaultDatabase()
{
    // The generic data folder has no application name in it, so the path does not change with the
    // name the program sets. Only the path is built here; no folder is created.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quenvale/backend/backend.sqlite");
}

const char* BackendOptions::usage()
{
    // Adjacent literals join into one constant string, which the caller must not free. The limit
    // of 30 repeats the default in the options, while the wait of 6 seconds is not set by the
    // parser, which leaves asrWait empty.
    return "usage: quenvale-backend [--port N] [--database FILE] [--chat-model URL] [--assistant-limit N]\n"
           "       [--connector-page URL] [--live-port N] [--admin EMAIL]... [--asr-server URL | --asr-model FILE]\n"
           "       [--asr-wait SECONDS] [--public-url URL] [--trusted-proxy ADDR]\n"
           "       quenvale-backend [--database FILE] --grant-admin EMAIL...\n"
           "  --port N         loopback port to listen on; 0 (the default) picks a free one\n"
           "  --database FILE  SQLite database (default: Quenvale/backend/backend.sqlite in the data folder)\n"
           "  --chat-model URL  OpenAI-compatible chat service (llama-server, Ollama) behind the assistant;\n"
           "                    without it the assistant routes answer 503 not_available\n"
           "  --assistant-limit N  assistant requests per account and minute (default 30)\n"
           "  --asr-server URL  a whisper-server (e.g. http://127.0.0.1:8765) that answers /api/asr\n"
           "  --asr-model FILE  a speech model: the backend runs a whisper-server of its own with it for /api/asr;\n"
           "                    without either, /api/asr answers 501 not_available\n"
           "  --asr-wait SECONDS  longest wait of a recognition for its turn (default 6); one whose turn would\n"
           "                    come later is answered 503 at once\n"
           "  --connector-page URL  provider sign-in page connectors start at; without it they answer 503\n"
           "  --public-url URL  where clients reach the service (e.g. https://api.example.com), for the\n"
           "                    assistants' sign-in addresses; default: the address it listens on\n"
           "  --trusted-proxy ADDR  the reverse proxy in front of the service (e.g. 127.0.0.1): for its\n"
           "                   connections the last address of X-Forwarded-For is the client's, for every\n"
           "                   limit kept per address; without it the connection's own address is\n"
           "  --live-port N    port of the live audios channel (WebSocket); 0 (the default) picks a free one\n"
           "  --grant-admin EMAIL  gives the existing account with this e-mail the administrator role\n"
           "                   (repeatable), kept in the database, and exits; an address without an\n"
           "                   account is refused\n"
           "  --admin EMAIL    the same for an account that exists when the service starts; an address\n"
           "                   that signs up later never gets the role\n"
           "On start it prints \"quenvale-backend live on ws://127.0.0.1:PORT/api/audios/live\", then\n"
           "\"quenvale-backend listening on http://127.0.0.1:PORT\".\n";
}
