#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the browser while it lives: takes the http and https pages the desktop is asked to open.
class BrowserStandIn final : public QObject {
    Q_OBJECT
public:
    BrowserStandIn();
    ~BrowserStandIn() override;
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url);
};
