#pragma once

#include "core/SlotInventory.h"
#include "account/AuthError.h"
#include "account/AuthUser.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AccountAudiosSync;
class AccountSyncedData;
class AuthTokenStore;
class DispatchQueue;
class SessionSyncUploader;
class UserDefaults;

// The account as the rest of the program sees it: who is signed in, whether an account operation
// runs, and every change of the signed-in account. Main thread only; the requests run on its worker
// queue and their results come back to the main thread.
class AuthSession final : public QObject {
    Q_OBJECT
public:
    enum class WelcomeKind { newUser, returning };

    // What the session needs of the rest of the program; tests give their own. Empty ones get the program's
    // token store, the account service's base, and the Null synced data; the settings store is required.
    struct Collaborators {
        AuthTokenStore* tokens = nullptr;
        UserDefaults* defaults = nullptr;
        QUrl authBase; // the account service's base (AuthClient::baseURL), a value fixed for the run
        std::shared_ptr<AccountSyncedData> syncedData;
        // The program's token store and account service, and the given settings store; the synced data deletes the
        // account's synced sessions through this uploader, and stops and pushes the audios sync (none: the Null one)
        // around a change of account.
        [[nodiscard]] static Collaborators production(UserDefaults& defaults,
            std::shared_ptr<SessionSyncUploader> uploader, std::shared_ptr<AccountAudiosSync> audios);
        // Every slot, for the production-wiring check (authBase is a value, not a slot).
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    explicit AuthSession(Collaborators collaborators, QObject* parent = nullptr);
    ~AuthSession() override;
    // Its collaborators, a Null one counted as empty.
    [[nodiscard]] SlotInventory slotInventory() const { return m_c.slotInventory(); }
    [[nodiscard]] const Collaborators& collaborators() const { return m_c; }

    [[nodiscard]] const std::optional<AuthUser>& user() const { return m_user; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    [[nodiscard]] std::optional<WelcomeKind> welcomeKind() const { return m_welcomeKind; }
    // What the desktop's keyring is doing with the sign-in, in the UI language: why the sign-in waits
    // (an unlock prompt is open) or what became of it after a prompt was dismissed; none otherwise.
    [[nodiscard]] std::optional<QString> keyringNotice() const;

    // Reads the token off the main thread, restores, then calls done on the main thread.
    void restoreAtLaunch(std::function<void()> done);
    void restore(const std::optional<QString>& token);
    // The browser sign-in's return; done (main thread) says whether it completed. When the token could
    // not be saved nothing changes but errorMessage, which says so.
    void completeSignIn(const QString& token, const QString& email, std::function<void(bool)> done = {});
    // The browser sign-in's return: trades the page's code, with the state and verifier of the sign-in this
    // program started, for the token, then completes as above. done (main thread) says whether it completed; a
    // refused code leaves the session as it was and errorMessage says why.
    void completeBrowserSignIn(
        const QString& code, const QString& state, const QString& verifier, std::function<void(bool)> done = {});
    void logIn(WelcomeKind kind, const QString& email, const QString& password, std::function<void(bool)> done = {});
    void signUp(WelcomeKind kind, const QString& email, const QString& password, std::function<void(bool)> done = {});
    void fetchMe(std::function<void()> done = {});
    void signOut(std::function<void()> done = {});
    void deleteAccount(std::function<void(bool)> done = {});
    void applyUser(const AuthUser& user);
    void clearLocalSession();

    // The first name to greet the user with, or none.
    [[nodiscard]] std::optional<QString> firstName() const;
    // Stores a first name the user typed and, when signed in, sends the full name; done on the main thread.
    void saveName(const QString& firstName, std::function<void()> done = {});

    // Waits until the worker has run everything submitted so far (tests).
    void drainWorker();

Q_SIGNALS:
    void userChanged();
    void busyChanged();
    void errorMessageChanged();
    void welcomeKindChanged();
    void keyringNoticeChanged();
    // Any change a view should re-read for (also the stored first name).
    void changed();
    // The signed-in account changed (signed in, restored, signed out): what is kept per account follows it.
    void accountChanged();
    // The user signed out (after accountChanged): the shell shows the sign-in.
    void loggedOut();

private:
    enum class CredentialsKind { login, signup };
    void submitCredentials(CredentialsKind kind, WelcomeKind welcome, const QString& email, const QString& password,
        std::function<void(bool)> done);
    // GET me with this token, then apply, sign out on 401, or keep the state; a reply that arrives
    // after the stored token changed belongs to another session and is dropped.
    void refreshUser(const QString& token, std::function<void()> done);
    void setBusy(bool busy);
    void setErrorMessage(const std::optional<QString>& message);
    void setWelcomeKind(WelcomeKind kind);
    void setUser(const std::optional<AuthUser>& user);
    // Saves the token of a sign-in off the main thread, then calls then on the main thread; when the
    // store refused it the message is set first.
    void saveSignInToken(const QString& token, std::function<void(bool saved)> then);

    Collaborators m_c;
    std::unique_ptr<DispatchQueue> m_worker;
    std::optional<AuthUser> m_user;
    bool m_busy = false;
    std::optional<QString> m_errorMessage;
    std::optional<WelcomeKind> m_welcomeKind;
    int m_keyringState = 0; // AuthTokenStore::KeyringState, as the store last reported it
};
