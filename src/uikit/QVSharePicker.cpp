/*
 * Puts one button in a widget and turns its press into a two-entry menu that hands the current
 * text to the clipboard or to a mail program. setText stores the text and enables the button;
 * press copies that text into the menu entries' handlers, which call the two static functions.
 * Those log the outcome and return it.
 */
#include "uikit/QVSharePicker.h"

#include "core/Localization.h"
#include "platform/Clipboard.h"
#include "platform/Log.h"
#include "uikit/QVActionMenuPanel.h"
#include "uikit/QVButton.h"
#include "uikit/ShareItem.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

// A null clipboard is replaced by Clipboard::makeNull(), because the copy handler dereferences
// m_clipboard without checking it.
QVSharePicker::QVSharePicker(std::shared_ptr<Clipboard> clipboard, const QString& text, const QString& label,
    Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_clipboard(clipboard ? std::move(clipboard) : Clipboard::makeNull())
    , m_button(new QVButton(label, { ButtonLook::Style::share }))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The button was created without a parent; adding it to the layout makes the picker its parent
    // and owner.
    layout->addWidget(m_button);
    m_button->setAction([this] { press(); });
    setText(text);
}

void QVSharePicker::setText(const QString& text)
{
    m_text = text;
    m_button->setEnabled(!text.isEmpty());
}

void QVSharePicker::press()
{
    // press is public, so the disabled button alone does not keep an empty text out.
    if (m_text.isEmpty() || !m_button->isVisible())
        return;
    // The handlers capture this copy, so a setText while the menu is open does not change what it
    // shares.
    const QString text = m_text;
    QVActionMenuItem copy;
    copy.title = translate(QStringLiteral("Copia"), QStringLiteral("Copy"));
    copy.icon = QStringLiteral("doc.on.doc");
    // With qApp as context and captures held by value, the handler does not depend on the picker
    // still existing.
    connect(copy.trigger.get(), &ActionMenuTrigger::triggered, qApp, [clipboard = m_clipboard, text] { copyToClipboard(*clipboard, text); });
    QVActionMenuItem mail;
    mail.title = QStringLiteral("Email");
    mail.icon = QStringLiteral("envelope");
    connect(mail.trigger.get(), &ActionMenuTrigger::triggered, qApp, [text] { openMailDraft(text); });
    QVActionMenuPanel::shared().present({ copy, mail }, m_button, {}, m_scheduler);
}

bool QVSharePicker::copyToClipboard(Clipboard& clipboard, const QString& text)
{
    if (!clipboard.isAvailable() || !clipboard.setText(ShareItem::from(text).text)) {
        qv::log(QStringLiteral("condividi: copia negli appunti non riuscita — ") + clipboard.unavailableReason());
        return false;
    }
    qv::log(QStringLiteral("condividi: copiato negli appunti"));
    return true;
}

bool QVSharePicker::openMailDraft(const QString& text)
{
    const ShareItem item = ShareItem::from(text);
    const QString body = item.isLink ? item.url.toString() : item.text;
    // startDetached reports only that xdg-email was started, so true does not mean a draft was
    // seen to open. If it is absent or cannot start, the mailto: route below is tried.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty()
        && QProcess::startDetached(QStringLiteral("xdg-email"), { QStringLiteral("--body"), body })) {
        qv::log(QStringLiteral("condividi: bozza email aperta con xdg-email"));
        return true;
    }
    if (QDesktopServices::openUrl(item.mailDraft())) {
        qv::log(QStringLiteral("condividi: bozza email aperta (mailto)"));
        return true;
    }
    qv::log(QStringLiteral("condividi: nessun programma di posta per la bozza email"));
    return false;
}
