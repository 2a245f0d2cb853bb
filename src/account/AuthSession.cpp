/*
 * Keeps the signed-in account on the main thread while the blocking requests and token writes run
 * on one worker queue. An operation copies what it needs, goes to the worker, and comes back
 * through onMain, where a QPointer tells whether the session still exists. Sign-ins meet in
 * saveSignInToken and applyUser, which save the token before the user is shown; refreshUser then
 * replaces that user with the service's answer. Sign-out, a finished deletion and a 401 meet in
 * clearLocalSession. State is changed through setters that store first and signal afterwards, so a
 * slot reads the new value.
 */
#include "account/AuthSession.h"

#include "core/SettingsKeys.h"

#include "account/AccountNames.h"
#include "account/ProgramAccountSyncedData.h"
#include "account/AuthClient.h"
#include "account/AuthTokenStore.h"
#include "core/AccountScope.h"
#include "core/Localization.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QPointer>

AuthSession::Collaborators AuthSession::Collaborators::production(
    UserDefaults& defaults, std::shared_ptr<SessionSyncUploader> uploader, std::shared_ptr<AccountAudiosSync> audios)
{
    Collaborators c;
    c.tokens = &AuthTokenStore::shared();
    c.defaults = &defaults;
    c.authBase = AuthClient::baseURL();
    c.syncedData = std::make_shared<ProgramAccountSyncedData>(std::move(uploader), std::move(audios));
    // The inventory reads the members, so the check comes after they are all set.
    SlotAudit::check(c.slotInventory());
    return c;
}

SlotInventory AuthSession::Collaborators::slotInventory() const
{
    // A structured binding of every member: a member added to the collaborators must be named here.
    const auto& [tokens, defaults, authBase, syncedData] = *this;
    return SlotInventory("AuthSession::Collaborators")
        .slot("tokens", tokens)
        .slot("defaults", defaults)
        .role("syncedData", syncedData);
}

// Fills the empty collaborators so that later code can use them without a test. The settings store
// gets no substitute: defaults must be given, because it is dereferenced throughout.
AuthSession::AuthSession(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , m_c(std::move(collaborators))
    , m_worker(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.auth")))
{
    // Must come before the keyring state is read and the signal connected below, as both use this
    // pointer.
    if (!m_c.tokens)
        m_c.tokens = &AuthTokenStore::shared();
    if (m_c.authBase.isEmpty())
        m_c.authBase = AuthClient::baseURL();
    if (!m_c.syncedData)
        m_c.syncedData = std::make_shared<NullAccountSyncedData>();
    QPointer<AuthSession> self(this);
    m_keyringState = int(m_c.tokens->keyringState()); // a prompt may have opened before the session
    // Heard on the store's queue, handled on the main thread.
    QObject::connect(
        m_c.tokens, &AuthTokenStore::keyringStateChanged, this,
        [self](AuthTokenStore::KeyringState state) {
            // The lambda runs on the thread that emitted, so the session's fields are touched only
            // after this hop. A state equal to the one held, such as the one read at construction,
            // raises no signal.
            onMain([self, state] {
                if (!self || self->m_keyringState == int(state))
                    return;
                self->m_keyringState = int(state);
                Q_EMIT self->keyringNoticeChanged();
                Q_EMIT self->changed();
            });
        },
        Qt::DirectConnection);
}

std::optional<QString> AuthSession::keyringNotice() const
{
    // The state is held as an int because the header only forward-declares AuthTokenStore and
    // cannot name its nested enum; the cast turns it back.
    switch (AuthTokenStore::KeyringState(m_keyringState)) {
    case AuthTokenStore::KeyringState::ready:
        return std::nullopt;
    case AuthTokenStore::KeyringState::waitingForUnlock:
        return translate(QStringLiteral("Il portachiavi del desktop chiede la sua password per custodire il tuo "
                                        "accesso: rispondi alla sua finestra per proseguire."),
            QStringLiteral("Your desktop's keyring is asking for its password to keep your sign-in safe: answer its "
                           "window to go on."));
    case AuthTokenStore::KeyringState::stayedLocked:
        return translate(QStringLiteral("Il portachiavi è rimasto bloccato, quindi il tuo accesso salvato non si può "
                                        "leggere. Accedi di nuovo per proseguire."),
            QStringLiteral("The keyring stayed locked, so your saved sign-in could not be read. Sign in again to go "
                           "on."));
    case AuthTokenStore::KeyringState::keptOutside:
        return translate(QStringLiteral("Il portachiavi è rimasto bloccato: il tuo accesso è custodito in un file "
                                        "riservato al tuo utente."),
            QStringLiteral("The keyring stayed locked: your sign-in is kept in a file only your user can read."));
    }
    return std::nullopt;
}

AuthSession::~AuthSession() = default;

void AuthSession::drainWorker()
{
    // An empty job run with sync returns once the jobs queued before it have run. It does not
    // itself wait for what those jobs handed to onMain.
    m_worker->sync([] {});
}

void AuthSession::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    Q_EMIT changed();
}

void AuthSession::setErrorMessage(const std::optional<QString>& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
    Q_EMIT changed();
}

void AuthSession::setWelcomeKind(WelcomeKind kind)
{
    if (m_welcomeKind == kind)
        return;
    m_welcomeKind = kind;
    Q_EMIT welcomeKindChanged();
    Q_EMIT changed();
}

void AuthSession::setUser(const std::optional<AuthUser>& user)
{
    // No comparison here, unlike the other setters: setting an equal user still signals.
    m_user = user;
    Q_EMIT userChanged();
    Q_EMIT changed();
}

// Makes this user the signed-in account, in settings and in memory. The id and email are stored
// first, so the name steps and the slots of accountChanged find the new identity. An empty id
// leaves the stored one in place, unless the given email differs from the stored one and neither
// is blank.
void AuthSession::applyUser(const AuthUser& user)
{
    storeAccountIdentity(user.id, user.email, *m_c.defaults);
    AccountNames::migrateAccountNamesToScope(*m_c.defaults);
    setUser(user);
    AccountNames::seedAccountNamesFromProfile(user.name, *m_c.defaults);
    Q_EMIT accountChanged();
}

// Ends the session on this computer without asking the service. The synced data hears of the
// switch first, while the token and the stored identity are still those of the old account;
// accountChanged and loggedOut come last, when nothing of it is left to read here.
void AuthSession::clearLocalSession()
{
    m_c.syncedData->beginIdentitySwitch();
    // The store forgets its cached token at once and queues the removal from the secret store. A
    // GET me reply still under way then finds no matching token and is dropped by refreshUser.
    m_c.tokens->deleteAuthToken();
    removeSetting(*m_c.defaults, SettingsKeys::authEmail);
    removeSetting(*m_c.defaults, SettingsKeys::authUserId);
    AccountNames::forgetSignedOutNames(*m_c.defaults);
    setUser(std::nullopt);
    Q_EMIT accountChanged();
    Q_EMIT loggedOut();
}

void AuthSession::restoreAtLaunch(std::function<void()> done)
{
    QPointer<AuthSession> self(this);
    AuthTokenStore* tokens = m_c.tokens;
    m_worker->async([self, tokens, done = std::move(done)] {
        // The first query of the secret store happens here, off the main thread.
        const std::optional<QString> token = tokens->authToken();
        onMain([self, token, done] {
            if (self)
                self->restore(token);
            // Outside the test of self, so the launch goes on even when the session is gone or no
            // token was found.
            if (done)
                done();
        });
    });
}

void AuthSession::restore(const std::optional<QString>& token)
{
    if (!token)
        return;
    // The stored email gives a user to show before the service answers. setUser is enough, as the
    // settings already hold this identity, but it does not emit accountChanged, hence the line
    // below.
    setUser(AuthUser::provisional(readSetting(*m_c.defaults, SettingsKeys::authEmail)));
    Q_EMIT accountChanged();
    // No callback is passed: restoreAtLaunch calls its done without waiting for this reply.
    refreshUser(*token, {});
}

void AuthSession::refreshUser(const QString& token, std::function<void()> done)
{
    QPointer<AuthSession> self(this);
    const QUrl base = m_c.authBase;
    m_worker->async([self, base, token, done = std::move(done)] {
        const AuthOutcome<AuthUser> outcome = AuthClient::me(base, token);
        onMain([self, token, outcome, done] {
            if (self) {
                // Compares with the token stored now, not the one stored when the request left. If
                // A was sent and B has since signed in, A's reply must neither overwrite B's user
                // nor, on a 401, sign B out. No token at all also counts as different.
                if (self->m_c.tokens->authToken() != token) {
                    qv::log(QStringLiteral("login: risposta di GET me scartata, l'account è cambiato nel frattempo"));
                } else if (outcome.ok()) {
                    self->applyUser(*outcome.value);
                } else if (isUnauthorized(*outcome.failure)) {
                    qv::log(QStringLiteral("login: token non più valido (401), uscita locale"));
                    self->clearLocalSession();
                } else {
                    // Being offline or a server fault is no reason to sign out: the user shown
                    // stays, and the failure goes to the log without an error message.
                    qv::log(QStringLiteral("login: aggiornamento dell'utente non riuscito (%1)")
                                .arg(describe(*outcome.failure)));
                }
            }
            // Runs on each outcome, even a dropped reply or a destroyed session. submitCredentials
            // relies on it to end its busy state.
            if (done)
                done();
        });
    });
}

void AuthSession::saveSignInToken(const QString& token, std::function<void(bool saved)> then)
{
    // On the worker: the secret store may hold the call for an unlock prompt.
    QPointer<AuthSession> self(this);
    // The pointer is copied here so that the worker never reads the session's members. The store
    // must therefore outlive the queued job.
    AuthTokenStore* tokens = m_c.tokens;
    m_worker->async([self, tokens, token, then = std::move(then)] {
        const bool saved = tokens->saveAuthToken(token);
        onMain([self, saved, then] {
            if (!self)
                return;
            if (!saved) {
                // Signing in without a stored token would look signed in while every request finds none.
                qv::log(QStringLiteral("login: accesso annullato, il token non è stato salvato"));
                self->setErrorMessage(describe(AuthTokenSaveError {}));
            }
            // Not reached when the session is gone, so the callbacks passed in use self without
            // testing it. On a refusal the message is already set by now.
            then(saved);
        });
    });
}

void AuthSession::completeSignIn(const QString& token, const QString& email, std::function<void(bool)> done)
{
    // Announced before the new token replaces the old one.
    m_c.syncedData->beginIdentitySwitch();
    QPointer<AuthSession> self(this);
    saveSignInToken(token, [self, token, email, done = std::move(done)](bool saved) {
        if (saved) {
            self->setErrorMessage(std::nullopt);
            // Read before the flag is written below; the other way round, a first sign-in would be
            // welcomed as returning.
            self->setWelcomeKind(readSetting(*self->m_c.defaults, SettingsKeys::hasAuthedBefore)
                    ? WelcomeKind::returning
                    : WelcomeKind::newUser);
            // Only the email is known here, so a provisional user stands in until the refresh
            // below brings the full one. done does not wait for that refresh.
            self->applyUser(AuthUser::provisional(email));
            writeSetting(*self->m_c.defaults, SettingsKeys::hasAuthedBefore, true);
            self->refreshUser(token, {});
        }
        if (done)
            done(saved);
    });
}

void AuthSession::completeBrowserSignIn(
    const QString& code, const QString& state, const QString& verifier, std::function<void(bool)> done)
{
    QPointer<AuthSession> self(this);
    const QUrl base = m_c.authBase;
    m_worker->async([self, base, code, state, verifier, done = std::move(done)] {
        const auto outcome = AuthClient::exchangeSignInCode(base, code, state, verifier);
        onMain([self, outcome, done] {
            if (!self)
                return;
            // A refused code returns before completeSignIn, so the identity switch is not
            // announced and the current account stays.
            if (!outcome.ok()) {
                self->setErrorMessage(describe(*outcome.failure));
                if (done)
                    done(false);
                return;
            }
            // Only the token and the email of the reply are used; the rest of the user comes from
            // the GET me that completeSignIn starts.
            self->completeSignIn(outcome.value->token, outcome.value->user.email, done);
        });
    });
}

// The caller chooses the welcome kind here, while completeSignIn derives it from hasAuthedBefore.
void AuthSession::logIn(WelcomeKind kind, const QString& email, const QString& password, std::function<void(bool)> done)
{
    submitCredentials(CredentialsKind::login, kind, email, password, std::move(done));
}

void AuthSession::signUp(
    WelcomeKind kind, const QString& email, const QString& password, std::function<void(bool)> done)
{
    submitCredentials(CredentialsKind::signup, kind, email, password, std::move(done));
}

// The shared path of login and sign-up. Busy lasts over three trips to the worker: the credentials
// request, the token save and GET me. Each way out with a living session has to go through finish,
// or busy would stay on.
void AuthSession::submitCredentials(CredentialsKind kind, WelcomeKind welcome, const QString& email,
    const QString& password, std::function<void(bool)> done)
{
    setBusy(true);
    setErrorMessage(std::nullopt);
    QPointer<AuthSession> self(this);
    const QUrl base = m_c.authBase;
    m_worker->async([self, kind, welcome, base, email, password, done = std::move(done)] {
        const auto outcome = kind == CredentialsKind::login ? AuthClient::login(base, email, password)
                                                            : AuthClient::signup(base, email, password);
        onMain([self, welcome, outcome, done] {
            if (!self)
                return;
            // Busy is cleared before done runs, so the callback finds the session idle and may
            // start another operation.
            const auto finish = [self, done](bool ok) {
                if (self)
                    self->setBusy(false);
                if (done)
                    done(ok);
            };
            if (!outcome.ok()) {
                self->setErrorMessage(describe(*outcome.failure));
                finish(false);
                return;
            }
            // Placed after the failure test: a wrong password does not disturb the synced data of
            // the current account.
            self->m_c.syncedData->beginIdentitySwitch();
            const AuthUser user = outcome.value->user;
            self->saveSignInToken(outcome.value->token, [self, welcome, user, finish](bool saved) {
                if (!saved) {
                    finish(false);
                    return;
                }
                self->setWelcomeKind(welcome);
                self->applyUser(user);
                writeSetting(*self->m_c.defaults, SettingsKeys::hasAuthedBefore, true);
                // fetchMe reports that it ended, not that it succeeded, so a network failure there
                // still finishes with true: the token is saved and the user already applied.
                self->fetchMe([finish] { finish(true); });
            });
        });
    });
}

void AuthSession::fetchMe(std::function<void()> done)
{
    const std::optional<QString> token = m_c.tokens->authToken();
    if (!token) {
        if (done)
            done();
        return;
    }
    refreshUser(*token, std::move(done));
}

// Pushes the synced data, tells the service, then clears the local session. The token stays stored
// until that last step, because the logout request needs it.
void AuthSession::signOut(std::function<void()> done)
{
    setBusy(true);
    setErrorMessage(std::nullopt);
    QPointer<AuthSession> self(this);
    auto afterAudios = [self, done = std::move(done)] {
        if (!self)
            return;
        const auto finish = [self, done] {
            if (!self)
                return;
            self->clearLocalSession();
            self->setBusy(false);
            if (done)
                done();
        };
        // Read after the push rather than at the start, so logout uses the token stored at that
        // moment. Without one the request is skipped and the local sign-out still happens.
        const std::optional<QString> token = self->m_c.tokens->authToken();
        if (!token) {
            finish();
            return;
        }
        const QUrl base = self->m_c.authBase;
        self->m_worker->async([base, token, finish] {
            const AuthOutcome<AuthDone> outcome = AuthClient::logout(base, *token);
            // A failed logout is only logged: the user asked to leave, so finish runs even when
            // the service cannot be reached.
            if (!outcome.ok())
                qv::log(QStringLiteral("login: uscita dal server non riuscita (%1), uscita locale comunque")
                            .arg(describe(*outcome.failure)));
            onMain(finish);
        });
    };
    m_c.syncedData->pushBeforeSignOut(std::move(afterAudios));
}

void AuthSession::deleteAccount(std::function<void(bool)> done)
{
    setBusy(true);
    setErrorMessage(std::nullopt);
    // Taken once and used for both the synced data and the account, so the two deletions concern
    // the same account. Without a token done gets false and no error message is set.
    const std::optional<QString> token = m_c.tokens->authToken();
    if (!token) {
        setBusy(false);
        if (done)
            done(false);
        return;
    }
    QPointer<AuthSession> self(this);
    // Handed to deleteServerData as its continuation: the account is deleted after that step,
    // since its token is what the step works with.
    auto deleteAccountItself = [self, token = *token, done] {
        if (!self)
            return;
        const QUrl base = self->m_c.authBase;
        self->m_worker->async([self, base, token, done] {
            const AuthOutcome<AuthDone> outcome = AuthClient::deleteAccount(base, token);
            onMain([self, outcome, done] {
                if (!self)
                    return;
                // Unlike sign-out, a failure keeps the local session, so the user is still signed
                // in and can try again.
                if (outcome.ok())
                    self->clearLocalSession();
                else
                    self->setErrorMessage(translate(QStringLiteral("Eliminazione non riuscita. Riprova."),
                        QStringLiteral("Deletion failed. Try again.")));
                self->setBusy(false);
                if (done)
                    done(outcome.ok());
            });
        });
    };
    m_c.syncedData->deleteServerData(*token, std::move(deleteAccountItself));
}

// Gives deriveFirstName its three sources: the stored first name, the profile's name and the
// email. Without a user the last two are none and an empty string.
std::optional<QString> AuthSession::firstName() const
{
    return AccountNames::deriveFirstName(readSetting(*m_c.defaults, SettingsKeys::accountFirstName),
        m_user ? m_user->name : std::nullopt, m_user ? m_user->email : QString());
}

void AuthSession::saveName(const QString& firstName, std::function<void()> done)
{
    const QString trimmed = firstName.trimmed();
    if (trimmed.isEmpty()) {
        if (done)
            done();
        return;
    }
    // Stored and announced before the service is asked, so the new name shows at once and also
    // holds without a token or a connection.
    writeSetting(*m_c.defaults, SettingsKeys::accountFirstName, trimmed);
    Q_EMIT changed();
    const std::optional<QString> token = m_c.tokens->authToken();
    if (!token) {
        if (done)
            done();
        return;
    }
    // The service takes one full name: " Mia " typed with "Neri" stored sends "Mia Neri", and with
    // no last name just "Mia".
    const QString last = readSetting(*m_c.defaults, SettingsKeys::accountLastName);
    const QString full = last.isEmpty() ? trimmed : trimmed + QLatin1Char(' ') + last;
    const QUrl base = m_c.authBase;
    // The result is dropped, so done means that the request ended, not that the service accepted
    // the name. The job uses copies alone and does not need the session to be alive.
    m_worker->async([base, full, token = *token, done] {
        (void)AuthClient::updateProfile(base, full, std::nullopt, token);
        if (done)
            onMain(done);
    });
}
