#pragma once

#include "platform/SpellChecker.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

class Hunspell;

// Hunspell with the dictionaries of a folder (by default /usr/share/hunspell). Each dictionary is loaded on
// first use and kept; one lock serialises every check, since a Hunspell handle is not thread-safe.
class HunspellSpellChecker final : public SpellChecker {
public:
    explicit HunspellSpellChecker(QString folder = QStringLiteral("/usr/share/hunspell"));
    ~HunspellSpellChecker() override;
    Q_DISABLE_COPY_MOVE(HunspellSpellChecker)

    bool isAvailable() const override;
    QString unavailableReason() const override;
    QStringList availableLanguages() const override;
    bool isCorrect(const QString& word, const QString& language) override;

private:
    QString m_folder;
    QStringList m_languages;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<Hunspell>> m_loaded;
};

// Installs Hunspell as the shared spell checker, or the Null one (with a log line) when no dictionary exists.
void installSpellChecker();
