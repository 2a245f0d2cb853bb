// Every request path the program's clients send is one the backend serves: the client code is read for
// its request paths, and each is asked of the real backend, where an unknown path answers 404 whatever
// the method while a served one answers something else (401 without a token, 400 for an empty body).
#include "BackendCalls.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

// Paths some clients build from a base and a name of their own; the names as those clients append them.
const QMap<QString, QStringList>& composedPaths()
{
    static const QMap<QString, QStringList> table {
        { QStringLiteral("api/auth"),
            { QStringLiteral("signup"), QStringLiteral("login"), QStringLiteral("me"), QStringLiteral("logout"),
                QStringLiteral("account"), QStringLiteral("profile") } },
        { QStringLiteral("/api/team"),
            { QString(), QStringLiteral("join"), QStringLiteral("leave"), QStringLiteral("terms") } },
        { QStringLiteral("/api/connectors/"), { QStringLiteral("x1/start"), QStringLiteral("x1") } },
        // A connected app's id, as the MCP status lists it.
        { QStringLiteral("/api/mcp/tokens/"), { QStringLiteral("0123456789abcdef") } },
    };
    return table;
}

// The path literals of the program's source, as written.
QSet<QString> requestPathsInSource()
{
    static const QRegularExpression literal(QStringLiteral(R"re("(/?api/[A-Za-z0-9_./%-]*|/mcp)")re"));
    QSet<QString> paths;
    QDirIterator files(qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/src"),
        { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QStringLiteral("//")))
                continue; // a comment names a path, it sends nothing
            for (auto match = literal.globalMatch(line); match.hasNext();)
                paths.insert(match.next().captured(1));
        }
    }
    return paths;
}

QString joined(QString base, const QString& name)
{
    if (name.isEmpty())
        return base;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name;
}

TEST(ClientRoutes, EveryPathTheProgramRequestsIsServedByTheBackend)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QSet<QString> found = requestPathsInSource();
    ASSERT_GT(found.size(), 20) << "the scan found almost nothing: is QV_SOURCE_DIR the checkout?";
    for (auto it = composedPaths().begin(); it != composedPaths().end(); ++it)
        EXPECT_TRUE(found.contains(it.key())) << it.key().toStdString() << " is no longer in the client code";

    QStringList requests;
    for (QString path : found) {
        // The live channel is a WebSocket on a port of its own; its own tests reach it there.
        if (path == QStringLiteral("/api/audios/live"))
            continue;
        if (composedPaths().contains(path)) {
            for (const QString& name : composedPaths().value(path))
                requests.append(joined(path, name));
            continue;
        }
        path.replace(QStringLiteral("%1"), QStringLiteral("x1"));
        requests.append(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    }
    for (QString path : std::as_const(requests)) {
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QLatin1Char('/'));
        SCOPED_TRACE(path.toStdString());
        QList<int> answers;
        for (const QByteArray& method : { QByteArray("GET"), QByteArray("POST"), QByteArray("DELETE") })
            answers.append(
                backendCall(backend, method, path, method == "POST" ? QByteArray("{}") : QByteArray()).status);
        EXPECT_TRUE(answers.count(404) < answers.size())
            << "the backend has no route for it (GET, POST, DELETE all answer 404)";
    }
}

} // namespace
