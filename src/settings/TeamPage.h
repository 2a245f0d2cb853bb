#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>

class QVButton;
class QVBoxLayout;

class SettingsHost;

// The settings page that invites colleagues: e-mail fields, and Continue hands a ready e-mail to the
// user's mail program. Talks to no server and keeps nothing.
class TeamPage final : public QWidget {
    Q_OBJECT
public:
    explicit TeamPage(SettingsHost& host, QWidget* parent = nullptr);

    // The entries trimmed of spaces and tabs that hold both "@" and "."; order, case and duplicates kept.
    [[nodiscard]] static QStringList validEmails(const QStringList& emails);
    // The mailto link of the invitation in the interface language; none without a valid address.
    [[nodiscard]] static std::optional<QUrl> inviteURL(const QStringList& emails);

    [[nodiscard]] const QStringList& emails() const { return m_emails; }
    void setEmail(int index, const QString& text);
    void addField();
    void sendInvites();
    [[nodiscard]] QVButton* continueButton() const { return m_continue; }

private:
    SettingsHost& m_host;
    void addFieldWidget(int index);

    QStringList m_emails { QString(), QString(), QString() };
    QVBoxLayout* m_fields = nullptr;
    QVButton* m_continue = nullptr;
};
