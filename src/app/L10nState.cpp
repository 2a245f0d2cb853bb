/*
 * Keeps the current language code behind a reader-writer lock and signals its changes; setLang()
 * does not write the stored setting.
 */
#include "app/L10nState.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <mutex>

L10nState::L10nState(QString initial)
    : m_lang(std::move(initial))
{
}

L10nState& L10nState::shared()
{
    static L10nState* state = [] {
        // Not checked against the language list: an unknown code behaves like a language without a table.
        auto* created = new L10nState(
            UserDefaults::standard().stringValue(QStringLiteral("appLanguage")).value_or(QStringLiteral("it")));
        // The first use may come from another thread, but the object should belong to the
        // application's thread.
        if (auto* app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return *state;
}

QString L10nState::lang() const
{
    std::shared_lock lock(m_mutex);
    return m_lang;
}

void L10nState::setLang(const QString& code)
{
    {
        std::unique_lock lock(m_mutex);
        if (m_lang == code)
            return;
        m_lang = code;
    }
    // Emitted after the lock is released, because a directly connected slot calling lang() would
    // otherwise deadlock.
    Q_EMIT langChanged(code);
}
