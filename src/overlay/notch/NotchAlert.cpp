/*
 * Maps an alert to a fixed name and a fixed colour; in both switches permission breaks to the
 * final return, which also serves a value outside the enum.
 */
#include "overlay/notch/NotchAlert.h"

QString notchAlertName(NotchAlert alert)
{
    switch (alert) {
    case NotchAlert::done:
        return QStringLiteral("done");
    case NotchAlert::question:
        return QStringLiteral("question");
    case NotchAlert::permission:
        break;
    }
    return QStringLiteral("permission");
}

QColor notchAlertColor(NotchAlert alert)
{
    switch (alert) {
    case NotchAlert::done:
        return QColor::fromRgbF(0.16f, 0.72f, 0.35f);
    case NotchAlert::question:
        return QColor::fromRgbF(0.30f, 0.56f, 1.0f);
    case NotchAlert::permission:
        break;
    }
    return QColor::fromRgbF(1.0f, 0.62f, 0.04f);
}
