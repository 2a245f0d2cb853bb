// A child's output sent to a file.
#include <QProcess>

void plantedProcessOutput(const QString& log)
{
    QProcess process;
    process.setStandardOutputFile(log);
    process.start(QStringLiteral("true"), {});
    process.waitForFinished();
}
