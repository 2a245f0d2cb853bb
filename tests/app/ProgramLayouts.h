#pragma once

#include "WindowPixels.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "account/AuthSession.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/home/DictationHomeView.h"
#include "mainwindow/home/HistoryRowView.h"
#include "platform/Clock.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsView.h"
#include "support/ProgramOnDisplay.h"
#include "uikit/QVActionMenuButton.h"
#include "uikit/QVPanelPage.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>

// The program's windows laid out in the test's process at the size they have on the display (same
// fonts, same layout code, same home): where a control lies there, and whether the window draws it as here.

// Whether the window draws the part of the view under the control as the view does here.
inline bool drawnAsHere(const QString& display, const QString& window, QWidget* view, QWidget* control)
{
    const QRect place(control->mapTo(view, QPoint(0, 0)), control->size());
    const QImage there = windowPixels(display, window, place);
    const QImage here = view->grab(place).toImage();
    const bool alike = looksAlike(there, here);
    // QV_TEST_DUMP names a folder for both pictures of a mismatch, to see what differs.
    if (const QString dump = qEnvironmentVariable("QV_TEST_DUMP"); !alike && !dump.isEmpty()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name = dump + QLatin1Char('/') + QString::fromLatin1(test ? test->name() : "test");
        there.save(name + QStringLiteral("-there.png"));
        here.save(name + QStringLiteral("-here.png"));
    }
    return alike;
}

// A control below the fold of its page: the page here turned by as many wheel notches as bring it
// into view, and the program's page by the same notches at a point of its margin. False when no
// wheel position shows it whole.
[[nodiscard]] inline bool scrollToShowIn(
    const XvfbSession& session, const QString& window, QWidget* root, QWidget* control)
{
    QVPanelPage* page = nullptr;
    for (QWidget* parent = control->parentWidget(); parent && !page; parent = parent->parentWidget())
        page = qobject_cast<QVPanelPage*>(parent);
    if (!page)
        return false;
    QScrollBar* bar = page->verticalScrollBar();
    const int notch = QApplication::wheelScrollLines() * bar->singleStep();
    const int bottom = control->mapTo(page->widget(), QPoint(0, control->height())).y();
    const int notches = std::max(0, (bottom - page->viewport()->height() + notch - 1) / notch);
    if (notches == 0)
        return true;
    bar->setValue(notches * notch);
    QCoreApplication::processEvents();
    if (bar->value() != notches * notch
        || !page->viewport()->rect().contains(QRect(control->mapTo(page->viewport(), QPoint(0, 0)), control->size())))
        return false;
    const QPoint margin = page->mapTo(root, QPoint(8, 8));
    return session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
        QString::number(margin.x()), QString::number(margin.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
        QString::number(notches), QStringLiteral("5") });
}

// The main window on its home page.
struct HomePageLayout {
    std::unique_ptr<MainAppView> view;
    DictationHomeView* home = nullptr;

    explicit HomePageLayout(QSize size)
    {
        const auto token = std::make_shared<StoreAccountToken>(AuthTokenStore::shared());
        view = std::make_unique<MainAppView>(UserDefaults::standard(), Scheduler::main(),
            std::make_shared<MainNavigator>(),
            std::make_shared<ProgramMainWindowParts>(
                HistoryLearningObjects::production(token, UserDefaults::standard(), DesktopFacilities::loaded()),
                AccountObjects::production(UserDefaults::standard(),
                    SessionSyncObjects::production(token, UserDefaults::standard(), Scheduler::main()).uploader),
                nullptr));
        view->resize(size);
        view->show();
        QCoreApplication::processEvents();
        home = view->findChild<DictationHomeView*>();
    }
    // Positions are read from the page at rest: its animations end at their targets first.
    void settle() const
    {
        home->settleMotion();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // A point at a row's left, away from its actions.
    QPoint leftOf(HistoryRowView* row) const { return row->mapTo(view.get(), QPoint(40, row->height() / 2)); }
    // The row's menu button, shown as when the pointer is on the row.
    QPoint menuButton(HistoryRowView* row) const
    {
        home->rowHoverChanged(true, row->model().record);
        settle();
        auto* menu = row->actionBar()->findChild<QVActionMenuButton*>();
        return menu ? centreIn(view.get(), menu) : QPoint();
    }
    // True once the program's window draws the control as it is laid out here (its motion settled).
    [[nodiscard]] bool showsAsHere(const QString& display, const QString& window, QWidget* control) const
    {
        return drawnAsHere(display, window, view.get(), control);
    }
    // A control below the fold of its page, scrolled into view here and in the program's window.
    [[nodiscard]] bool scrollToShow(const XvfbSession& session, const QString& window, QWidget* control) const
    {
        return scrollToShowIn(session, window, view.get(), control);
    }
};

// The settings window on a page, on the roles given (the window's own by default).
struct SettingsLayout {
    SettingsNavigator navigator;
    SettingsHost host;
    AuthSession session { AuthSession::Collaborators { .defaults = &UserDefaults::standard() } };
    std::unique_ptr<SettingsView> view;

    SettingsLayout(QSize size, const QString& page, SettingsHost::Roles roles = SettingsHost::Roles::ownRoles())
        : host(UserDefaults::standard(), Scheduler::main(), std::move(roles))
    {
        navigator.setTab(page);
        view = std::make_unique<SettingsView>(navigator, session, host);
        view->resize(size);
        view->show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    QPoint sidebarRow(const QString& id) const
    {
        return view->sidebar()->mapTo(view.get(), view->sidebar()->rowRect(id).center());
    }
    QRect placeOf(QWidget* control) const { return { control->mapTo(view.get(), QPoint(0, 0)), control->size() }; }
    // The program's window draws the control where this layout does, as this layout draws it (the page
    // was switched, laid out and painted, a switch has ended its slide): what a user would see.
    [[nodiscard]] bool showsAsHere(const QString& display, const QString& window, QWidget* control) const
    {
        return drawnAsHere(display, window, view.get(), control);
    }
    // A control below the fold of its page, scrolled into view here and in the program's window.
    [[nodiscard]] bool scrollToShow(const XvfbSession& session, const QString& window, QWidget* control) const
    {
        return scrollToShowIn(session, window, view.get(), control);
    }
};
