// QSettings writes its file itself.
#include <QSettings>

void plantedSettings(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("planted"), true);
}
