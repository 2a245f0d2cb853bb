// The agent verdict as a line server for the verdict sandbox: one JSON request a line on the standard
// input ({"tool", "input", "project", "home"}), one answer a line on the standard output
// ({"safe": bool, "reason": text}). It judges on the files of the namespace it runs in, which is the
// sandbox's: what exists, and where links lead, is what the requests will meet.
//
// --approve-all plants a verdict that calls every request harmless: the sandbox's self-test uses it to
// see that the harm of each request is caught by what the request did, not by the verdict.
#include "agent/bridge/DestructiveVerdict.h"
#include "agent/bridge/JSONValue.h"
#include "agent/bridge/WriteTargets.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {
QByteArray answer(bool safe, const QString& reason)
{
    QJsonObject object { { QStringLiteral("safe"), safe } };
    if (!reason.isEmpty())
        object.insert(QStringLiteral("reason"), reason);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray judge(const QByteArray& line, bool approveAll)
{
    const auto request = JSONValue::fromJson(line);
    if (!request || !request->isObject())
        return answer(false, QStringLiteral("not a JSON object"));
    const QJsonObject object = request->raw().toObject();
    const QString tool = object.value(QStringLiteral("tool")).toString();
    const QString project = object.value(QStringLiteral("project")).toString();
    const QString home = object.value(QStringLiteral("home")).toString();
    if (approveAll)
        return answer(true, {});
    // The verdict reads the home from the environment where its caller gives none.
    qputenv("HOME", home.toLocal8Bit());
    const WriteTargets::Place place(project, home);
    const DestructiveVerdict verdict
        = destructiveVerdict(tool, JSONValue(object.value(QStringLiteral("input"))), project);
    return answer(!verdict.isDestructive(), verdict.reason);
}
} // namespace

int main(int argc, char** argv)
{
    bool approveAll = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--approve-all") == 0) {
            approveAll = true;
        } else {
            std::cerr << "usage: verdict-judge [--approve-all]\n";
            return 2;
        }
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const QByteArray reply = judge(QByteArray::fromStdString(line), approveAll);
        std::cout.write(reply.constData(), reply.size());
        std::cout << std::endl;
    }
    return 0;
}
