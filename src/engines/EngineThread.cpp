#include "engines/EngineThread.h"

#include "platform/DispatchQueue.h"

std::unique_ptr<ChildProcess> EngineThread::spawn(const ChildProcess::Options& options, QString* error)
{
    // Never destroyed: its thread must outlive every server it started, up to the end of the process.
    static DispatchQueue* queue = new DispatchQueue(QStringLiteral("quenvale.engine-servers"));
    std::unique_ptr<ChildProcess> child;
    QString reason;
    queue->sync([&] { child = ChildProcess::spawn(options, &reason); });
    if (!child && error)
        *error = reason;
    return child;
}
