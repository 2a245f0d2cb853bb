/*
 * Holds a fixed table that pairs each kind of doubt with an Italian and an English text, and three
 * lookups over it. A reason travels as its Italian text alone, without its kind, so that text
 * doubles as the key: text() hands it out, and isGeneric() and shown() recognise it later by exact
 * comparison. The table is constant, so the lookups share no changing state.
 */
#include "agent/bridge/ConfirmationReasons.h"

#include "core/L10nMark.h"
#include "core/Localization.h"

#include <array>
#include <utility>

namespace ConfirmationReasons {
namespace {
struct Row {
    Kind kind;
    const char* italian;
    const char* english;
};

// The size is part of the type and must grow with the rows. With too large a number the leftover
// rows would be zeroed: kind unknownCommand and null texts, which compare equal to an empty
// reason, so isGeneric() would accept an empty string.
const std::array<Row, 13>& rows()
{
    static const std::array<Row, 13> table { {
        { Kind::unknownCommand, "comando che non è tra quelli sicuramente innocui",
            QV_L10N("a command not known to be harmless") },
        { Kind::wrapper, "fa eseguire un altro comando (env, timeout, flock, xargs…)",
            QV_L10N("runs another command (env, timeout, flock, xargs…)") },
        { Kind::interpreterCode, "esegue codice (python -c, node -e, sh, here-document, script)",
            QV_L10N("runs code (python -c, node -e, sh, here-document, script)") },
        { Kind::builtByShell, "il comando lo costruisce la shell (variabili, glob, graffe, alias, funzioni)",
            QV_L10N("the shell builds the command (variables, globs, braces, aliases, functions)") },
        { Kind::unreadable, "comando che non si riesce a leggere per intero",
            QV_L10N("a command that cannot be read whole") },
        { Kind::git, "comando, opzione o configurazione di git che può eseguire codice o perdere lavoro",
            QV_L10N("a git command, option or setting that can run code or lose work") },
        { Kind::download, "scarica o estrae file fuori dal progetto",
            QV_L10N("downloads or unpacks files outside the project") },
        { Kind::network, "apre un servizio di rete o una shell remota",
            QV_L10N("opens a network listener or a remote shell") },
        { Kind::networkSend, "manda dati o richieste che cambiano qualcosa in rete",
            QV_L10N("sends data or changing requests over the network") },
        { Kind::keyRead, "legge una chiave o un file di credenziali",
            QV_L10N("reads a key or a credentials file") },
        { Kind::outsideProject, "tocca un percorso fuori dal progetto",
            QV_L10N("touches a path outside the project") },
        { Kind::unknownPath, "un percorso nasce da una variabile o da un glob: non si sa quale sia",
            QV_L10N("a path comes from a variable or a glob: nobody knows which it is") },
        { Kind::environment, "cambia una variabile d'ambiente che decide cosa viene eseguito",
            QV_L10N("sets an environment variable that changes what runs") },
    } };
    return table;
}
} // namespace

QString text(Kind kind)
{
    for (const Row& row : rows())
        if (row.kind == kind)
            return QString::fromUtf8(row.italian);
    // Reached when no row carries the kind, for instance an enumerator added without its row; the
    // caller gets a null string.
    return {};
}

// One changed letter, or text added around the reason, makes the match fail, and the reason then
// counts as a destructive rule's.
bool isGeneric(const QString& reason)
{
    return std::any_of(rows().cbegin(), rows().cend(), [&](const Row& row) { return reason == QString::fromUtf8(row.italian); });
}

QString shown(const QString& reason)
{
    for (const Row& row : rows())
        if (reason == QString::fromUtf8(row.italian))
            return translate(reason, QString::fromUtf8(row.english));
    return reason;
}
} // namespace ConfirmationReasons
