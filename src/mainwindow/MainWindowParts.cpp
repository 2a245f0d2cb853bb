/*
 * Answers the window's requests for parts when the program gives none. Each request for a widget
 * is logged and returns nullptr, so there is nothing to place or own; the request for screens
 * returns a shared object, without a log line.
 */
#include "mainwindow/MainWindowParts.h"

#include "platform/Log.h"

QWidget* NullMainWindowParts::page(MainSection section, std::shared_ptr<MainSectionRouting>, QWidget*)
{
    qv::log(QStringLiteral("finestra principale: nessuna pagina per la sezione ") + MainSections::rawValue(section)
        + QStringLiteral(" in questa build"));
    return nullptr;
}

QWidget* NullMainWindowParts::assistant(std::shared_ptr<MainNavigator>, QWidget*)
{
    qv::log(QStringLiteral("finestra principale: assistente non disponibile in questa build"));
    return nullptr;
}

QWidget* NullMainWindowParts::modelDownloadNotice(QWidget*)
{
    qv::log(QStringLiteral("finestra principale: nessun avviso dei download dei modelli in questa build"));
    return nullptr;
}

std::shared_ptr<const NotchedScreen> NullMainWindowParts::notchedScreen() const
{
    return m_screens;
}
