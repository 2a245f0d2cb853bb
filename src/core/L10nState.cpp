/*
 * Holds the interface language so that any thread can read it cheaply. A listed code is published
 * as an atomic index into a fixed table and read without a lock; any other code has index -1 and
 * is read from m_other under the mutex.
 */
#include "core/L10nState.h"

#include "core/SettingsKeys.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <array>
#include <mutex>

namespace {
// Literal strings: copies share static data and touch no reference count.
const std::array<QString, 12>& codes()
{
    static const std::array<QString, 12> list {
        QStringLiteral("it"),
        QStringLiteral("en"),
        QStringLiteral("zh"),
        QStringLiteral("hi"),
        QStringLiteral("es"),
        QStringLiteral("fr"),
        QStringLiteral("ar"),
        QStringLiteral("bn"),
        QStringLiteral("pt"),
        QStringLiteral("ru"),
        QStringLiteral("ur"),
        QStringLiteral("de"),
    };
    return list;
}

int indexOf(const QString& code)
{
    for (int i = 0; i < int(codes().size()); ++i)
        if (codes()[std::size_t(i)] == code)
            return i;
    return -1;
}
} // namespace

L10nState::L10nState(const QString& initial)
{
    m_index.store(indexOf(initial));
    m_other = initial;
}

L10nState& L10nState::shared()
{
    // Never deleted, so it stays usable while the program shuts down.
    static L10nState* state = [] {
        // Not checked against the language list: an unknown code behaves like a language without a table.
        auto* created = new L10nState(readSetting(SettingsKeys::appLanguage));
        if (auto* app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return *state;
}

QString L10nState::lang() const
{
    const int index = m_index.load(std::memory_order_acquire);
    if (index >= 0)
        return codes()[std::size_t(index)];
    // m_other also receives listed codes, so a reader that saw -1 just before a change still gets
    // the current language.
    std::shared_lock lock(m_mutex);
    return m_other;
}

void L10nState::setLang(const QString& code)
{
    if (lang() == code)
        return;
    {
        std::unique_lock lock(m_mutex);
        m_other = code;
        m_index.store(indexOf(code), std::memory_order_release);
    }
    // Emitted after the lock is released, because a directly connected slot may call lang(), which
    // can take the same mutex.
    Q_EMIT langChanged(code);
}
