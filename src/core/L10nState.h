#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <shared_mutex>

// The current UI language, one shared observable object: views connect to langChanged and re-render.
// lang() may be read from any thread; setLang() belongs to the main thread.
class L10nState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(L10nState)
    Q_PROPERTY(QString lang READ lang NOTIFY langChanged)
public:
    // Created on first use from appLanguage as stored ("it" when absent), never released.
    static L10nState& shared();

    [[nodiscard]] QString lang() const;
    void setLang(const QString& code);

Q_SIGNALS:
    void langChanged(const QString& code);

private:
    explicit L10nState(const QString& initial);
    // One of the twelve UI languages is held as its index and read without a lock (translate runs on
    // every thread); any other stored code (-1) is read under the lock.
    std::atomic<int> m_index { -1 };
    mutable std::shared_mutex m_mutex;
    QString m_other;
};
