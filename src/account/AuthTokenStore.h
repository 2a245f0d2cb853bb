#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DispatchQueue;
class SecretStore;
class UserDefaults;

// The account's bearer token behind a memory cache and its lock, so the many readers (main thread,
// pipeline queue, sync queues) do not ask the secret store on every request. The store is asked
// outside the lock. Without a persistent store the token lives in memory until the process ends.
// The main thread never waits long on the store (the Secret Service may hold a call for an unlock
// prompt): there a read the store does not answer at once answers "none" and the token arrives in the
// background, and a removal runs in the background. Saving waits for the store: it is called off the
// main thread.
class AuthTokenStore final : public QObject {
    Q_OBJECT
public:
    // Opens the persistent store on first need (it may ask the session bus, so never at construction).
    using Opener = std::function<std::shared_ptr<SecretStore>()>;
    static inline const QString service = QStringLiteral("com.orlenz.wordfallen");
    static inline const QString account = QStringLiteral("authToken");

    // What the keyring is doing for the token, for the pages that must say why a sign-in waits.
    enum class KeyringState {
        ready,
        waitingForUnlock, // an unlock prompt is open
        stayedLocked, // the last prompt was dismissed or failed: the stored token could not be read
        keptOutside, // the last prompt was dismissed or failed: the saved token went to the file behind it
    };

    explicit AuthTokenStore(Opener opener = {});
    ~AuthTokenStore() override;
    Q_DISABLE_COPY_MOVE(AuthTokenStore)

    // The process-wide store: memory only until the program installs its opener, or when
    // QUENVALE_REAL_KEYCHAIN is "1" exactly, the owner-only file of the data folder.
    static AuthTokenStore& shared();
    // The program's start: its token outlives the process in the store this opener gives.
    void setOpener(Opener opener);

    [[nodiscard]] std::optional<QString> authToken();
    // False when the store refused the token; the cache then says "no token", so every reader sees
    // signed out until the next successful save.
    [[nodiscard]] bool saveAuthToken(const QString& token);
    void deleteAuthToken();
    [[nodiscard]] bool usesRealKeychain() const;
    [[nodiscard]] KeyringState keyringState() const;

    // Waits until the background work of the store has run (tests).
    void drain();

Q_SIGNALS:
    // At every change of the state, on the store's queue.
    void keyringStateChanged(AuthTokenStore::KeyringState state);

private:
    enum class Cache { notLoaded, loadedWithoutToken, loadedWithToken };
    std::shared_ptr<SecretStore> persistentStore();
    std::optional<QString> load();
    void setState(KeyringState state);

    mutable std::mutex m_lock; // guards the cache only
    Cache m_cache = Cache::notLoaded;
    QString m_token;
    KeyringState m_state = KeyringState::ready;
    bool m_readMayPrompt = true; // the run's first read is the action that may prompt

    mutable std::mutex m_storeLock; // guards the opener and the opened store
    Opener m_opener;
    std::shared_ptr<SecretStore> m_store;

    // Every call on the persistent store runs here, in order (a removal before a later save).
    std::unique_ptr<DispatchQueue> m_storeQueue;
};

// The shared store's operations, as every backend client reads them.
[[nodiscard]] std::optional<QString> authToken();
[[nodiscard]] bool saveAuthToken(const QString& token);
void deleteAuthToken();
[[nodiscard]] bool usesRealKeychain();

// Records the signed-in account's id and e-mail; an id that belongs to another e-mail is removed.
void storeAccountIdentity(const QString& id, const QString& email, UserDefaults& defaults);
