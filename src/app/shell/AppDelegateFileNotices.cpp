/*
 * Turns storage faults into sentences in the interface language and hands them to the user. A
 * damaged or unreadable file is reported while the program runs, through showStatusWarning and
 * also a UnaskedNotice window; what a quit could not save goes through showStatusWarning alone.
 * The two running notices first check a set of what was already told, kept in memory, so a restart
 * tells it again. The messages get the store's wording from storeName, and causes come from
 * FileFault. Nothing here touches the files themselves.
 */
#include "app/shell/AppDelegate.h"

#include "app/shell/UnaskedNotice.h"
#include "core/L10nMark.h"
#include "core/Localization.h"
#include "platform/Log.h"
#include "platform/UnsavedFallback.h"

// The notices about the user's files: a damaged file set aside, a file that cannot be read, what a quit could not
// save.

void AppDelegate::showSetAside(const QString& store, const QString& path, const QString& copy)
{
    // Keyed by the copy, not by the damaged file: if the same file is damaged again and set aside
    // under another name, the user hears of the new copy too.
    if (m_setAsideShown.contains(copy))
        return;
    m_setAsideShown.insert(copy);
    // Settings and history have sentences of their own, since the Italian verb and participle must
    // agree with the noun. Other stores follow a colon, where no agreement is needed: "sync-queue"
    // gives "Damaged data set aside: the sessions waiting to sync".
    QString text;
    if (store == QLatin1String("settings"))
        text = translate(QStringLiteral("Le impostazioni erano danneggiate e sono state messe da parte"),
            QStringLiteral("The settings were damaged and have been set aside"));
    else if (store == QLatin1String("history"))
        text = translate(QStringLiteral("La cronologia conteneva dati danneggiati, messi da parte"),
            QStringLiteral("The history held damaged data, which has been set aside"));
    else
        text = translate(QStringLiteral("Dati danneggiati messi da parte: %1").arg(storeName(store)),
            QStringLiteral("Damaged data set aside: %1").arg(storeName(store)));
    // Both values go into one arg call, which fills the places in a single pass. With chained
    // calls, a path that itself contains "%2" would have the copy's path put inside it.
    const QString details = translate(
        QStringLiteral("Quenvale non riusciva a leggere %1 e riparte senza quei dati. Una copia è in %2.")
            .arg(path, copy),
        QStringLiteral("Quenvale could not read %1 and goes on without that data. A copy is in %2.").arg(path, copy));
    qv::log(QStringLiteral("avviso file messo da parte: %1 -> %2").arg(path, copy));
    // Where the other warnings go, and in a window that keeps the path to read: opened at a quiet moment and
    // without taking the focus from the application in use.
    showStatusWarning(text, text + QLatin1Char('\n') + details, WarningReach::notificationToo);
    UnaskedNotice::present(QStringLiteral("qvSetAsideAlert"), text, details, { QStringLiteral("OK") });
}

void AppDelegate::showUnreadable(const QString& store, const QString& path, int code)
{
    // Keyed by path alone: a second failure on the same file stays silent for the rest of the run,
    // even with a different code or store.
    if (m_unreadableShown.contains(path))
        return;
    m_unreadableShown.insert(path);
    const QString name = storeName(store);
    const QString text = translate(QStringLiteral("Quenvale non riesce a leggere %1").arg(name),
        QStringLiteral("Quenvale cannot read %1").arg(name));
    // code is an errno value. Only its kind matters from here on: it picks both the cause and the
    // remedy, so the two must keep testing for the same kind.
    const FileFault::Kind kind = FileFault::ofErrno(code);
    // A denied file gets wording about reading, written here. Every other kind falls back to the
    // general clause, whatever ofErrno told apart.
    const QString cause = kind == FileFault::Kind::denied
        ? translate(QStringLiteral("nessun permesso di leggerlo"), QStringLiteral("no permission to read it"))
        : FileFault::clause(FileFault::Kind::other);
    // What to do: a file another user left (one start with sudo) goes back to this user, and one whose mode
    // shuts its owner out opens to them again.
    const QString command = QStringLiteral("sudo chown $(id -un): \"%1\" && chmod u+rw \"%1\"").arg(path);
    // In the suggested command the user's own shell expands $(id -un) before sudo starts, so it
    // names the user and not root. The chmod needs no sudo because the file belongs to the user by
    // then. Both %1 places take the same path.
    const QString remedy = kind == FileFault::Kind::denied
        ? translate(
            QStringLiteral("Per rimediare, restituisci il file al tuo utente, per esempio con: %1").arg(command),
            QStringLiteral("To fix it, give the file back to your user, for example with: %1").arg(command))
        : translate(QStringLiteral("Controlla il file e riavvia Quenvale."),
            QStringLiteral("Check the file and restart Quenvale."));
    // The history keeps what is dictated meanwhile aside, past a quit; the other stores only while the program runs.
    const QString kept = store == QLatin1String("history")
        ? translate(
            QStringLiteral("Quenvale non riesce a leggere %1 (%2). Lascia il file com'è e tiene da parte le tue "
                           "dettature finché può aggiungerle.")
                .arg(path, cause),
            QStringLiteral("Quenvale cannot read %1 (%2). It leaves the file as it is and keeps your dictations "
                           "aside until it can add them to it.")
                .arg(path, cause))
        : translate(QStringLiteral("Quenvale non riesce a leggere %1 (%2). Lascia il file com'è e tiene le "
                                   "modifiche solo finché è aperto.")
                        .arg(path, cause),
            QStringLiteral("Quenvale cannot read %1 (%2). It leaves the file as it is and keeps your "
                           "changes only while it runs.")
                .arg(path, cause));
    // Joined with + and not through another arg call, because both halves already hold the path
    // and a percent sign in it must stay as it is.
    const QString details = kept + QLatin1Char(' ') + remedy;
    qv::log(QStringLiteral("avviso file illeggibile: %1").arg(path));
    // The headline is repeated inside the message because showStatusWarning only logs its title.
    // It comes first because the tooltip keeps just the first 120 characters.
    showStatusWarning(text, text + QLatin1Char('\n') + details, WarningReach::notificationToo);
    UnaskedNotice::present(QStringLiteral("qvUnreadableAlert"), text, details, { QStringLiteral("OK") });
}

QString AppDelegate::storeName(const QString& store)
{
    // Each store as UnsavedWrites names it, in the words the message puts it in.
    const struct {
        // The key is compared with the store's name exactly, case included. A store added
        // elsewhere needs a row here, or its messages speak only of "the data".
        const char* store;
        QString italian;
        QString english;
    } names[] = {
        { "history", QStringLiteral("la cronologia delle dettature"),
            QV_L10N(QStringLiteral("the dictation history")) },
        { "settings", QStringLiteral("le impostazioni"), QV_L10N(QStringLiteral("the settings")) },
        { "sync-queue", QStringLiteral("le sessioni da sincronizzare"),
            QV_L10N(QStringLiteral("the sessions waiting to sync")) },
        { "audios-sync", QStringLiteral("i vocali sincronizzati"), QV_L10N(QStringLiteral("the synced voice notes")) },
        { "statistics", QStringLiteral("le statistiche d'uso"), QV_L10N(QStringLiteral("the usage statistics")) },
        { "reward-log", QStringLiteral("il registro delle correzioni"),
            QV_L10N(QStringLiteral("the log of your corrections")) },
        { "snippets", QStringLiteral("gli snippet vocali"), QV_L10N(QStringLiteral("the voice snippets")) },
        { "learned-corrections", QStringLiteral("le correzioni imparate"),
            QV_L10N(QStringLiteral("the learned corrections")) },
        { "style-pack", QStringLiteral("il pacchetto di stile"), QV_L10N(QStringLiteral("the style package")) },
        { "dictation-audio", QStringLiteral("l'audio di una dettatura"),
            QV_L10N(QStringLiteral("the audio of a dictation")) },
    };
    // The fallback for a name not in the table, so a message never has a gap where the store
    // should be.
    QString name = translate(QStringLiteral("i dati"), QStringLiteral("the data"));
    for (const auto& row : names)
        if (store == QLatin1String(row.store))
            name = translate(row.italian, row.english);
    return name;
}

QString AppDelegate::unsavedWriteMessage(const QString& store, const QString& path, FileFault::Kind fault)
{
    const QString name = storeName(store);
    // The system's words for the cause are in the log (UnsavedWrites wrote them there).
    const QString cause = FileFault::clause(fault);
    // Only builds the text; showing it is up to the caller. Being static, it needs no delegate.
    return translate(QStringLiteral("Quenvale non riesce a salvare %1 in %2 (%3): restano in memoria e vengono salvati "
                                    "appena il disco lo permette.")
                         .arg(name, path, cause),
        QStringLiteral("Quenvale cannot save %1 in %2 (%3): kept in memory and saved as soon as the disk allows.")
            .arg(name, path, cause));
}

void AppDelegate::tellUnsavedAtQuit(const std::vector<UnsavedWrites::Unsaved>& unsaved)
{
    // A quit that saved everything passes an empty list and must raise no warning.
    if (unsaved.empty())
        return;
    // Said in a notification: the windows are closing. Each store once, with where its data waits.
    QStringList lines;
    for (const UnsavedWrites::Unsaved& entry : unsaved) {
        const QString name = storeName(entry.store);
        const QString cause = FileFault::clause(FileFault::ofErrno(entry.code));
        // keptAside decides between two very different messages: the data waits in the fallback
        // folder for the next start, or it is lost. The folder is named only in the first case,
        // since otherwise no copy exists there.
        lines << (entry.keptAside
                ? translate(QStringLiteral("Non salvato alla chiusura: %1 in %2 (%3). Una copia è in %4 e Quenvale la "
                                           "salva al prossimo avvio.")
                                .arg(name, entry.path, cause, UnsavedFallback::folder()),
                    QStringLiteral("Not saved at quit: %1 in %2 (%3). A copy is in %4 and Quenvale saves it at the "
                                   "next start.")
                        .arg(name, entry.path, cause, UnsavedFallback::folder()))
                : translate(
                    QStringLiteral("Non salvato alla chiusura e perso: %1 in %2 (%3).").arg(name, entry.path, cause),
                    QStringLiteral("Not saved at quit and lost: %1 in %2 (%3).").arg(name, entry.path, cause)));
    }
    // One call for all entries, since each showStatusWarning replaces the tooltip of the one
    // before. Two failed stores, one kept and one lost, give one notification of two lines. The
    // tooltip may cut the text after the first, so the notification is what carries the whole
    // list.
    showStatusWarning(translate(QStringLiteral("Salvataggio non riuscito"), QStringLiteral("Not saved")),
        lines.join(QLatin1Char('\n')), WarningReach::notificationToo);
}
