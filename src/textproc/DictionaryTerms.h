#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class UserDefaults;

// The terms the program knows from the user's, the team's, the pack's and the automatic dictionaries.
// The automatic dictionary and the emerging terms live in the defaults under keys scoped by account.
class DictionaryTerms final {
public:
    DictionaryTerms() = delete;

    // "autoDictionary" for the scope "anon", else "autoDictionary.<scope>".
    static QString scopedKey(const QString& key, const QString& scope);

    static QStringList autoDictionaryTerms(UserDefaults& defaults, const QString& scope);
    static void setAutoDictionaryTerms(UserDefaults& defaults, const QString& scope, const QStringList& terms);
    // Reads, changes and stores the list under the one lock of every writer; returns the stored list.
    static QStringList updateAutoDictionaryTerms(
        UserDefaults& defaults, const QString& scope, const std::function<QStringList(const QStringList&)>& change);
    static QStringList emergingTermList(UserDefaults& defaults, const QString& scope);
    static void setEmergingTermList(UserDefaults& defaults, const QString& scope, const QStringList& terms);

    // Every known term once, in source order; the earliest source decides the written form.
    static QStringList allDictionaryTerms(const QStringList& userTerms, const QStringList& teamTerms,
        const QStringList& packTerms, const QStringList& autoTerms);
    // The automatic terms, lower-cased, that no user, team or pack term equals ignoring case.
    static QSet<QString> knownTermsLowercased(const QStringList& userTerms, const QStringList& teamTerms,
        const QSet<QString>& packLowercased, const QStringList& autoTerms);
};
