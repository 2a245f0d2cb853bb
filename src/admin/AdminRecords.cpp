/*
 * Turns the JSON bodies of the admin endpoints into typed records. Each decoder clears *error,
 * parses the body with document() and reads it through a Fields reader; nested readers get the
 * same error pointer, so a failure at any depth is seen by all of them. A failed read doesn't
 * leave the decoder: later reads give empty values and keep the first message, and finished()
 * drops the half-filled record at the end. An empty *error is therefore the one sign of success,
 * and the pointer must not be null.
 */
#include "admin/AdminRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <functional>

namespace {

// Reads one object's fields by name; the first failure is kept in *error and makes every later read fail.
class Fields {
public:
    // Converts just this object's own keys; objects nested in it keep theirs until a reader is
    // made for them with the flag set again. If two keys convert to the same name, as generated_at
    // and generatedAt do, the one iterated last wins.
    Fields(const QJsonObject& object, bool convertKeys, QString path, QString* error)
        : m_path(std::move(path))
        , m_error(error)
    {
        if (!convertKeys) {
            m_object = object;
            return;
        }
        for (auto it = object.begin(); it != object.end(); ++it)
            m_object.insert(AdminDecode::camelCaseKey(it.key()), it.value());
    }

    // The message doubles as the failure flag, so whatever reports an error must write a text that
    // isn't empty.
    [[nodiscard]] bool failed() const { return !m_error->isEmpty(); }

    QString text(const char* key) { return required(key, "testo", &QJsonValue::isString).toString(); }
    std::optional<QString> optionalText(const char* key)
    {
        // None stands both for an absent field and for one of the wrong type; the second has also
        // set *error, which fails the whole answer later.
        const QJsonValue value = optional(key, "testo", &QJsonValue::isString);
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    qint64 integer(const char* key) { return required(key, "intero", &isInteger).toInteger(); }
    std::optional<qint64> optionalInteger(const char* key)
    {
        const QJsonValue value = optional(key, "intero", &isInteger);
        return isInteger(value) ? std::optional<qint64>(value.toInteger()) : std::nullopt;
    }
    double number(const char* key) { return required(key, "numero", &QJsonValue::isDouble).toDouble(); }
    std::optional<double> optionalNumber(const char* key)
    {
        const QJsonValue value = optional(key, "numero", &QJsonValue::isDouble);
        return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
    }
    bool boolean(const char* key) { return required(key, "booleano", &QJsonValue::isBool).toBool(); }
    QJsonArray array(const char* key) { return required(key, "array", &QJsonValue::isArray).toArray(); }
    std::optional<QJsonObject> optionalObject(const char* key)
    {
        const QJsonValue value = optional(key, "oggetto", &QJsonValue::isObject);
        return value.isObject() ? std::optional<QJsonObject>(value.toObject()) : std::nullopt;
    }
    QJsonObject object(const char* key) { return required(key, "oggetto", &QJsonValue::isObject).toObject(); }

    // Each element of an array field as an object; a non-object element fails.
    template <class T> QList<T> list(const char* key, const std::function<T(Fields&)>& read, bool convertKeys)
    {
        QList<T> result;
        const QJsonArray values = array(key);
        // After a failure array() gives an empty array, so the loop doesn't start; a failure
        // inside an element ends it before the next one is read.
        for (qsizetype i = 0; i < values.size() && !failed(); ++i) {
            // The path grows with the nesting: a third user without an e-mail is reported as
            // "users[2].email: chiave mancante".
            const QString where = m_path + QLatin1String(key) + QStringLiteral("[%1].").arg(i);
            // The prefix ends in a dot for the field names to follow; it is cut here because the
            // element itself is at fault, as in "users[2]: oggetto atteso".
            if (!values[i].isObject()) {
                *m_error = where.chopped(1) + QStringLiteral(": oggetto atteso");
                break;
            }
            Fields element(values[i].toObject(), convertKeys, where, m_error);
            T value = read(element);
            result.append(std::move(value));
        }
        return result;
    }

    [[nodiscard]] QString path() const { return m_path; }

private:
    // JSON has one number type, so 3 and 3.0 pass while 3.5 fails. The bound lies just under 2^53
    // (about 9.007e15), below which a double holds each whole number exactly, so the later
    // toInteger() loses nothing.
    static bool isInteger(const QJsonValue& value)
    {
        if (!value.isDouble())
            return false;
        const double number = value.toDouble();
        return std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9.0e15;
    }

    QJsonValue required(const char* key, const char* type, const std::function<bool(const QJsonValue&)>& accepts)
    {
        // Returning here keeps the first message; without it a later missing key would overwrite
        // the real cause.
        if (failed())
            return {};
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined())
            *m_error = m_path + QLatin1String(key) + QStringLiteral(": chiave mancante");
        else if (value.isNull())
            *m_error = m_path + QLatin1String(key) + QStringLiteral(": valore nullo");
        else if (!accepts(value))
            *m_error = m_path + QLatin1String(key) + QStringLiteral(": %1 atteso").arg(QLatin1String(type));
        // On failure the null value makes the callers' conversions give an empty string, 0, false
        // or an empty container.
        return failed() ? QJsonValue() : value;
    }

    // Absent and null both pass without an error, but a value of the wrong type fails just as in
    // required().
    QJsonValue optional(const char* key, const char* type, const std::function<bool(const QJsonValue&)>& accepts)
    {
        if (failed())
            return {};
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return {};
        if (!accepts(value)) {
            *m_error = m_path + QLatin1String(key) + QStringLiteral(": %1 atteso").arg(QLatin1String(type));
            return {};
        }
        return value;
    }

    // Holds the keys already converted where that was asked for, so lookups use the camelCase
    // names.
    QJsonObject m_object;
    // Empty for the top object, otherwise ending in a dot, so that a key can be appended directly.
    QString m_path;
    // Not owned, and shared with the nested readers; it must outlive them.
    QString* m_error;
};

// A valid body whose root is an array or a plain value is refused too, since the decoders read
// named fields.
std::optional<QJsonObject> document(const QByteArray& body, QString* error)
{
    QJsonParseError parse;
    const QJsonDocument json = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = QStringLiteral("JSON non valido: ") + parse.errorString();
        return std::nullopt;
    }
    if (!json.isObject()) {
        *error = QStringLiteral("oggetto JSON atteso");
        return std::nullopt;
    }
    return json.object();
}

// After a failure the value is partly defaults, so it is discarded rather than handed out.
template <class T> std::optional<T> finished(T value, const QString* error)
{
    return error->isEmpty() ? std::optional<T>(std::move(value)) : std::nullopt;
}

// Reads by camelCase names, so its list must be read with key conversion on. The id, the e-mail
// and the three activity figures are required, even when they are 0; the rest may be missing.
AdminUserRow userRow(Fields& f)
{
    AdminUserRow row;
    row.id = f.text("id");
    row.name = f.optionalText("name");
    row.email = f.text("email");
    row.createdAt = f.optionalNumber("createdAt");
    row.lastSeenAt = f.optionalNumber("lastSeenAt");
    row.lastVersion = f.optionalText("lastVersion");
    row.lastPlatform = f.optionalText("lastPlatform");
    row.dictationsTotal = f.integer("dictationsTotal");
    row.secondsTotal = f.integer("secondsTotal");
    row.daysActive = f.integer("daysActive");
    row.lastPingDay = f.optionalText("lastPingDay");
    row.topPercent = f.optionalInteger("topPercent");
    return row;
}

AdminInsights::TermPair termPair(Fields& f)
{
    AdminInsights::TermPair pair;
    pair.from = f.text("from");
    pair.to = f.text("to");
    pair.count = f.integer("count");
    pair.users = f.integer("users");
    return pair;
}

} // namespace

// Splits the part between the outer underscores into words, lowers the first and capitalises the
// others: "_last_seen_at_" gives "_lastSeenAt_" and "p50_seconds" gives "p50Seconds".
QString AdminDecode::camelCaseKey(const QString& key)
{
    // Needed to keep the capitals of a key that is already camelCase, since the word step below
    // lowers them: "userID_x" becomes "useridX".
    if (!key.contains(u'_'))
        return key;
    qsizetype start = 0;
    while (start < key.size() && key[start] == u'_')
        ++start;
    qsizetype end = key.size();
    while (end > start && key[end - 1] == u'_')
        --end;
    // A key made up of underscores has no words; it is returned unchanged.
    if (start == end)
        return key;
    // Skipping empty parts makes a run of underscores count as one: "a__b" gives "aB".
    const QStringList words = key.mid(start, end - start).split(u'_', Qt::SkipEmptyParts);
    QString result = key.left(start);
    for (qsizetype i = 0; i < words.size(); ++i)
        result += i == 0 ? words[i].toLower() : words[i].left(1).toUpper() + words[i].mid(1).toLower();
    return result + key.mid(end);
}

std::optional<AdminOverviewResponse> AdminDecode::overview(const QByteArray& body, QString* error)
{
    error->clear();
    const auto object = document(body, error);
    if (!object)
        return std::nullopt;
    Fields f(*object, true, {}, error);
    AdminOverviewResponse response;
    response.users = f.list<AdminUserRow>("users", userRow, true);
    response.count = f.integer("count");
    // A missing or null usage is accepted, but once the object is there all four figures are
    // required. Braces evaluate from left to right, so the first missing figure is the one
    // reported.
    if (const auto usage = f.optionalObject("usage")) {
        Fields u(*usage, true, QStringLiteral("usage."), error);
        response.usage = AdminUsage { u.integer("activeUsers"), u.integer("p50Seconds"), u.integer("p90Seconds"),
            u.integer("p99Seconds") };
    }
    response.generatedAt = f.number("generatedAt");
    return finished(std::move(response), error);
}

std::optional<AdminInsights> AdminDecode::insights(const QByteArray& body, QString* error)
{
    error->clear();
    const auto object = document(body, error);
    if (!object)
        return std::nullopt;
    Fields f(*object, false, {}, error);
    AdminInsights insights;
    {
        // If totals is missing, object() gives an empty object and the shared error is already
        // set, so these reads do nothing and the message still names totals.
        Fields t(f.object("totals"), false, QStringLiteral("totals."), error);
        insights.totals.sessions = t.integer("sessions");
        insights.totals.withReward = t.integer("withReward");
        insights.totals.avgEditRatio = t.optionalNumber("avgEditRatio");
        insights.totals.rewardReadablePct = t.integer("rewardReadablePct");
    }
    insights.byVersion = f.list<AdminInsights::VersionStat>(
        "byVersion",
        [](Fields& v) {
            AdminInsights::VersionStat stat;
            stat.version = v.text("version");
            stat.sessions = v.integer("sessions");
            // Required here, while an app's average may be absent: a version without one fails the
            // whole answer.
            stat.avgEditRatio = v.number("avgEditRatio");
            return stat;
        },
        false);
    insights.byApp = f.list<AdminInsights::AppStat>(
        "byApp",
        [](Fields& a) {
            AdminInsights::AppStat stat;
            stat.app = a.text("app");
            stat.sessions = a.integer("sessions");
            stat.readablePct = a.integer("readablePct");
            stat.avgEditRatio = a.optionalNumber("avgEditRatio");
            return stat;
        },
        false);
    insights.problematicTerms = f.list<AdminInsights::TermPair>("problematicTerms", termPair, false);
    insights.userFixes = f.list<AdminInsights::TermPair>("userFixes", termPair, false);
    return finished(std::move(insights), error);
}

std::optional<AdminUserSessionsResponse> AdminDecode::userSessions(const QByteArray& body, QString* error)
{
    error->clear();
    const auto object = document(body, error);
    if (!object)
        return std::nullopt;
    Fields f(*object, true, {}, error);
    AdminUserSessionsResponse response;
    response.userId = f.text("userId");
    response.count = f.integer("count");
    // Required, so an answer that leaves consent out fails instead of passing as a refusal.
    response.consent = f.boolean("consent");
    // Each field of a session is optional, so an empty object still decodes to a session without
    // values.
    response.sessions = f.list<AdminSession>(
        "sessions",
        [](Fields& s) {
            AdminSession session;
            session.ts = s.optionalText("ts");
            session.raw = s.optionalText("raw");
            session.finalText = s.optionalText("final");
            session.app = s.optionalText("app");
            session.appVersion = s.optionalText("appVersion");
            session.editRatio = s.optionalNumber("editRatio");
            session.corrected = s.optionalText("corrected");
            return session;
        },
        true);
    return finished(std::move(response), error);
}
