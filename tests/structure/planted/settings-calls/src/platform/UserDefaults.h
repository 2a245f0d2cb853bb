#pragma once
// The planted tree's settings store: reads by the key's text, writes by name only for the layer.
#include <QString>
#include <QVariantMap>

class UserDefaults {
public:
    bool contains(const QString& key) const;
    bool boolValue(const QString& key) const;
    QString stringValue(const QString& key) const;
    void changed(const QString& key);

private:
    friend class UserDefaultsByName;
    bool set(const QString& key, const QVariant& value);
    QVariantMap m_values;
};
