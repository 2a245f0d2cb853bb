// The agent cards, the notch card and the hint cards at their own size in each of the twelve languages: no
// text cut by its box, none over another.
#include "agent/hud/AgentHUDScenes.h"
#include "core/Localization.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/TextFit.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>

TEST(AgentCardsFit, EveryCardInEveryLanguage)
{
    const QString keep = qEnvironmentVariable("QV_KEEP_SHOTS");
    QStringList faults;
    for (const QString& code : supportedLanguageCodes()) {
        setAppLanguage(code);
        QCoreApplication::processEvents();
        for (const UIShots::Scene& scene : AgentHUDScenes::scenes(UserDefaults::standard(), Scheduler::main())) {
            std::unique_ptr<QWidget> view(scene.build(ColorScheme::light));
            view->show();
            QCoreApplication::processEvents();
            for (const TextFit::Fault& fault : TextFit::check(view.get()))
                faults << code + QLatin1Char(' ') + scene.name() + QStringLiteral(": ") + TextFit::describe({ fault });
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                view->grab().save(
                    keep + QLatin1Char('/') + code + QLatin1Char('-') + scene.name() + QStringLiteral(".png"));
            }
        }
    }
    setAppLanguage(QStringLiteral("it"));
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts do not fit:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}
