#pragma once

#include <QObject>
#include <QString>

// Which settings page is wanted: the id last requested, stored as given (it may be an alias or unknown).
// The program's start builds one for the settings window, for the whole run; not kept between runs.
class SettingsNavigator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsNavigator)
public:
    explicit SettingsNavigator(QObject* parent = nullptr);

    [[nodiscard]] const QString& tab() const { return m_tab; }
    void setTab(const QString& tab);

Q_SIGNALS:
    void tabChanged(const QString& tab);

private:
    QString m_tab = QStringLiteral("general");
};
