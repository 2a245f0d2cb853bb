#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// The account the audios sync runs for on this device: its token, its identity (the lower-cased e-mail), this
// device's identifier and the folder of the account's sync data. Read on any thread; a run checks them again
// before it stores anything.
class AudiosSyncAccount {
public:
    virtual ~AudiosSyncAccount() = default;
    // None while nobody is signed in.
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    [[nodiscard]] virtual QString identity() const = 0;
    [[nodiscard]] virtual QString deviceID() const = 0;
    [[nodiscard]] virtual QString storageDir() const = 0;
};

// An account fixed in advance (the screenshot scenes, benchmarks, helpers).
class PresetAudiosSyncAccount final : public AudiosSyncAccount {
public:
    PresetAudiosSyncAccount(std::optional<QString> token, QString identity, QString deviceID, QString storageDir)
        : m_token(std::move(token))
        , m_identity(std::move(identity))
        , m_deviceID(std::move(deviceID))
        , m_storageDir(std::move(storageDir))
    {
    }
    [[nodiscard]] std::optional<QString> token() const override { return m_token; }
    [[nodiscard]] QString identity() const override { return m_identity; }
    [[nodiscard]] QString deviceID() const override { return m_deviceID; }
    [[nodiscard]] QString storageDir() const override { return m_storageDir; }

private:
    std::optional<QString> m_token;
    QString m_identity;
    QString m_deviceID;
    QString m_storageDir;
};

// No account: nobody is signed in, and what the sync keeps goes to a scratch folder that no account reads.
class NullAudiosSyncAccount final : public AudiosSyncAccount, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() const override { return std::nullopt; }
    [[nodiscard]] QString identity() const override { return {}; }
    [[nodiscard]] QString deviceID() const override { return {}; }
    [[nodiscard]] QString storageDir() const override;
};
