/*
 * Shows confirmations as success toasts in the shared toast center, and clears the system
 * clipboard before putting copied text there.
 */
#include "app/wiring/ProgramDictionaryDesktop.h"

#include "uikit/QVToastCenter.h"

#include <QClipboard>
#include <QGuiApplication>

void ProgramDictionaryDesktop::confirm(const QString& text)
{
    QVToastCenter::shared().showToast(text, QVToastCenter::Kind::success);
}

void ProgramDictionaryDesktop::copy(const QString& text)
{
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(text);
}
