#pragma once

#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"

#include <QObject>

#include <functional>
#include <utility>

// The change of one declared key, heard with its new value read through its declaration. The store
// announces every write by the name it was stored under; only the settings layer compares names: a
// per-account key is heard under the current account's name, and also when the signed-in identity changes
// (its value is then another account's). The handler runs in context's thread (Qt's connection rules); the
// connection ends with context.
template <typename T, typename Handler>
QMetaObject::Connection onSettingChanged(UserDefaults& defaults, const StoredSetting<T>& setting,
    const QObject* context, Handler handler, Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        &defaults, &UserDefaults::changed, context,
        [&defaults, setting, handler = std::move(handler)](const QString& stored) {
            if (setting.isStoredAs(defaults, stored))
                handler(readSetting(defaults, setting));
        },
        type);
}

// Any setting's change, for what follows several declared keys at once (a layout read from a handful of them): the
// handler is not told which, and reads the keys it needs typed. Same threading and end as onSettingChanged.
QMetaObject::Connection onAnySettingChanged(UserDefaults& defaults, const QObject* context,
    std::function<void()> handler, Qt::ConnectionType type = Qt::AutoConnection);

// The account switch (UserDefaults::accountSwitched): what is kept per account has followed the signed-in account,
// and a per-account key now reads the new account's value. Without a context the handler runs on the switching
// thread until the connection is ended; the other form hears the standard store (as readSetting(setting) reads it).
QMetaObject::Connection onAccountSwitched(UserDefaults& defaults, const QObject* context,
    std::function<void()> handler, Qt::ConnectionType type = Qt::AutoConnection);
QMetaObject::Connection onAccountSwitched(
    const QObject* context, std::function<void()> handler, Qt::ConnectionType type = Qt::AutoConnection);

template <typename T, typename Handler>
QMetaObject::Connection onSettingChanged(UserDefaults& defaults, const Setting<T>& setting, const QObject* context,
    Handler handler, Qt::ConnectionType type = Qt::AutoConnection)
{
    return onSettingChanged(defaults, StoredSetting<T>(setting), context, std::move(handler), type);
}
