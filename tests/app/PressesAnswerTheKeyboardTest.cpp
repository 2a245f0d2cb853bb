// Every control that answers a mouse press answers the keyboard and a screen reader too, in every rendered window
// and page of the program; and the check finds a widget that does not.
#include "account/AuthTokenStore.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "assistant/AssistantScenes.h"
#include "core/Localization.h"
#include "insights/InsightsScenes.h"
#include "mainwindow/MainWindowScenes.h"
#include "onboarding/OnboardingScenes.h"
#include "platform/Clock.h"
#include "settings/SettingsScenes.h"
#include "support/PressWithoutKeyboard.h"
#include "uikit/KitControl.h"
#include "uikit/KitItemKey.h"
#include "uikit/PressCatcher.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A painted button that only the mouse can press: the fault the check is there to find.
class MouseOnlyButton final : public QWidget {
public:
    int presses = 0;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()))
            ++presses;
    }
};

// The same drawn by the kit's way: the keyboard and a screen reader reach it.
class KitButton final : public KitControl {
public:
    KitButton()
        : KitControl(QAccessible::Button)
    {
    }
    void press() override { }
    [[nodiscard]] QString ownText() const override { return QStringLiteral("Share"); }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// A view that paints two items and lays a key over each.
class PaintedItems final : public QWidget {
public:
    explicit PaintedItems(bool keys)
    {
        if (!keys)
            return;
        for (int i = 0; i < 2; ++i) {
            auto* key = new KitItemKey(QAccessible::PageTab, KitControl::Arrows::horizontal, this);
            key->setItem({ QStringLiteral("Item %1").arg(i), false, 8 });
            key->setGeometry(i * 50, 0, 50, 20);
        }
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// A dimmed layer that swallows clicks.
class Dimmer final : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

std::unique_ptr<QWidget> holding(QWidget* child)
{
    auto holder = std::make_unique<QWidget>();
    (new QVBoxLayout(holder.get()))->addWidget(child);
    holder->resize(300, 200);
    holder->show();
    QCoreApplication::processEvents();
    return holder;
}

// The check against planted widgets: each fault found, each sound widget passed, and a press probe that presses
// nothing.
TEST(PressesAnswerTheKeyboard, TheCheckFindsAPlantedMouseOnlyWidgetAndPassesSoundOnes)
{
    struct Row {
        const char* name;
        std::function<QWidget*()> make;
        bool fault;
    };
    const Row rows[] = {
        { "a painted button only the mouse presses", [] { return new MouseOnlyButton; }, true },
        { "the same with focus but no name",
            [] {
                auto* button = new MouseOnlyButton;
                button->setFocusPolicy(Qt::StrongFocus);
                return button;
            },
            true },
        { "the same with a name but no Tab stop",
            [] {
                auto* button = new MouseOnlyButton;
                button->setFocusPolicy(Qt::ClickFocus);
                button->setAccessibleName(QStringLiteral("Share"));
                return button;
            },
            true },
        { "a kit control", [] { return new KitButton; }, false },
        { "a painted view without keys over its items", [] { return new PaintedItems(false); }, true },
        { "a painted view with keys over its items", [] { return new PaintedItems(true); }, false },
        { "a dimmer not marked as one", [] { return new Dimmer; }, true },
        { "a dimmer marked as one",
            [] {
                auto* dimmer = new Dimmer;
                PressCatcher::mark(dimmer);
                return dimmer;
            },
            false },
        { "a plain container", [] { return new QWidget; }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = row.make();
        const auto holder = holding(widget);
        const QStringList faults = PressWithoutKeyboard::faults(holder.get());
        EXPECT_EQ(!faults.isEmpty(), row.fault) << faults.join(QLatin1Char('\n')).toStdString();
        if (auto* button = dynamic_cast<MouseOnlyButton*>(widget)) {
            EXPECT_EQ(button->presses, 0) << "the probe pressed the button";
        }
    }
}

// Every scene of the main window (its pages and the assistant over it), the settings window, the insights window and
// the onboarding: none holds a widget that handles presses without the keyboard's way in.
TEST(PressesAnswerTheKeyboard, EveryRenderedWindowAndPage)
{
    setAppLanguage(QStringLiteral("en"));
    const std::shared_ptr<const AccountObjects> account = AccountObjects::production(UserDefaults::standard(),
        SessionSyncObjects::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .uploader);
    const QList<UIShots::Scene> scenes
        = MainWindowScenes::scenes(UserDefaults::standard(),
              std::make_shared<ProgramMainWindowParts>(
                  HistoryLearningObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                      UserDefaults::standard(), DesktopFacilities::loaded()),
                  account, nullptr))
        + AssistantScenes::scenes(Scheduler::main())
        + SettingsScenes::scenes(UserDefaults::standard(), Scheduler::main(), *account->session, nullptr)
        + InsightsScenes::scenes() + OnboardingScenes::scenes(UserDefaults::standard(), Scheduler::main(), nullptr);
    QStringList faults;
    for (const UIShots::Scene& scene : scenes) {
        std::unique_ptr<QWidget> view(scene.build(ColorScheme::light));
        view->resize(int(scene.width()), int(scene.height()));
        view->show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        for (const QString& fault : PressWithoutKeyboard::faults(view.get()))
            faults << scene.name() + QStringLiteral(": ") + fault;
    }
    setAppLanguage(QStringLiteral("it"));
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " widgets handle presses without the keyboard:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
