#include "app/AppInfo.h"
#include "platform/Log.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenvale"));
    QApplication::setQuitOnLastWindowClosed(false);
    qv::log(QStringLiteral("avvio Quenvale ") + appVersion());
    return app.exec();
}
