/*
 * A widget that shows one of two faces depending on whether the session is signed in, and keeps
 * the state that must outlast a face: the two names, the armed deletion, the last messages and the
 * save in progress. That state sits in plain members, while the controls of a face are held
 * through guarded pointers, so a face can be destroyed without leaving dangling handles. The host
 * and the session are held by reference and must outlive the page.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "uikit/KitText.h"
#include "uikit/KitTextField.h"
#include "uikit/QVButton.h"

class AuthSession;
class QTimer;
class QVBoxLayout;

class SettingsHost;

// The account: the sign-in form while signed out; the profile, sign-out and the two-click deletion while
// signed in.
class AccountPage final : public QWidget {
    Q_OBJECT
public:
    AccountPage(SettingsHost& host, AuthSession& session, QWidget* parent = nullptr);
    ~AccountPage() override;

    void loadNames();
    void save();
    void deleteTapped();
    [[nodiscard]] bool deleteArmed() const { return m_deleteConfirm; }
    // With no message set this answers a null QString, so a caller tests isEmpty() rather than
    // looking for a separate "no message" state.
    [[nodiscard]] QString deleteMessage() const { return m_deleteMsg.value_or(QString()); }
    [[nodiscard]] QString saveStatusText() const;

    // For tests and the renderer: the fields of the face shown.
    [[nodiscard]] KitTextField* firstNameField() const { return m_firstField; }
    [[nodiscard]] KitTextField* lastNameField() const { return m_lastField; }
    [[nodiscard]] KitTextField* emailField() const { return m_emailField; }
    [[nodiscard]] KitTextField* passwordField() const { return m_passwordField; }
    [[nodiscard]] QVButton* signInButton() const { return m_signIn; }

private:
    SettingsHost& m_host;
    void rebuild();
    void updateState();
    [[nodiscard]] QWidget* signedOutFace();
    [[nodiscard]] QWidget* signedInFace();
    void armDelete();
    void performDelete();
    void disarmDelete();

    AuthSession& m_session;
    QVBoxLayout* m_layout;
    QWidget* m_page = nullptr;
    QString m_firstName;
    QString m_lastName;
    bool m_deleteConfirm = false;
    // Has no initialiser, like m_layout, so the constructor must set it before anything uses it.
    QTimer* m_deleteTimer;
    std::optional<QString> m_deleteMsg;
    bool m_saving = false;
    struct SaveStatus {
        QString text;
        bool ok = false;
    };
    std::optional<SaveStatus> m_saveStatus;

    // These handles do not own their widgets: a QPointer turns null when its widget is destroyed.
    // The accessors above pass that null on, so a caller must check it.
    QPointer<KitTextField> m_firstField;
    QPointer<KitTextField> m_lastField;
    QPointer<KitTextField> m_emailField;
    QPointer<KitTextField> m_passwordField;
    QPointer<QVButton> m_signIn;
    QPointer<QVButton> m_signUp;
    QPointer<QVButton> m_signOut;
    QPointer<QVButton> m_delete;
    QPointer<QVButton> m_save;
    QPointer<KitText> m_error;
    QPointer<KitText> m_keyring; // why the sign-in waits on the desktop's keyring, or what became of it
    QPointer<KitText> m_deleteLine;
    QPointer<KitText> m_saveLine;
    QPointer<QWidget> m_busy;
    QPointer<QWidget> m_savingMark;
    QPointer<QWidget> m_avatar;
};
