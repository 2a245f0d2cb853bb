#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Where the program keeps a secret (the account token): an item found by service and account.
// Linux: the desktop's Secret Service when one answers on the session bus, else an owner-only file.
class SecretStore {
public:
    enum class ReadStatus { found, notFound, failed };
    struct ReadResult {
        ReadStatus status = ReadStatus::notFound;
        QByteArray data;
        QString error; // why a read failed
    };

    virtual ~SecretStore() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const { return {}; }
    // For the log: where the secrets are ("Secret Service", the file's folder).
    [[nodiscard]] virtual QString describe() const = 0;
    // May hold the call while the desktop asks the user to unlock the store (an unlock prompt).
    [[nodiscard]] virtual ReadResult read(const QString& service, const QString& account) = 0;
    // The same read without asking the user anything: where it would need an unlock prompt it fails.
    [[nodiscard]] virtual ReadResult readWithoutPrompt(const QString& service, const QString& account)
    {
        return read(service, account);
    }
    // Whether reading (or, with forWriting, writing) the item now needs an unlock prompt; asks the
    // store without prompting. False where the store never prompts.
    [[nodiscard]] virtual bool needsUnlock(const QString& service, const QString& account, bool forWriting)
    {
        (void)service;
        (void)account;
        (void)forWriting;
        return false;
    }
    // Replaces any item of the same service and account; false with *error when refused.
    [[nodiscard]] virtual bool write(
        const QString& service, const QString& account, const QByteArray& data, QString* error)
        = 0;
    // Nothing to remove is not a failure; false only when an item could not be removed.
    virtual bool remove(const QString& service, const QString& account) = 0;

    // Keeps nothing: every read finds no item and every write is refused, with the reason.
    [[nodiscard]] static std::shared_ptr<SecretStore> makeNull();
};
