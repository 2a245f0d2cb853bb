#include "onboarding/OnboardingScenes.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/NotchedScreen.h"
#include "uikit/InterfaceDirection.h"

#include "onboarding/ModelDownloadNotice.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingKit.h"
#include "uikit/QVBrandLogo.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/PanelsGallery.h"
#include "onboarding/QVPickerRows.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <memory>

namespace OnboardingScenes {

namespace {
QString stepName(OnboardingFlow::Step step)
{
    static const char* names[]
        = { "signUp", "chooseHome", "nameSurvey", "controlData", "trustPrivacy", "shortcutPick", "testMic", "done" };
    return QString::fromLatin1(names[int(step)]);
}

QWidget* kit()
{
    auto* box = new QWidget;
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, QVOnbPalette::cream());
    box->setPalette(palette);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new QVBrandLogo(30, [](const QVTheme&) { return true; }));
    column->addWidget(new QVOnbStepper(OnboardingFlow::stepperTitles(), 1, 0.5));
    auto* pills = new QHBoxLayout;
    pills->addWidget(new QVOnbPillButton(QStringLiteral("Solid"), QVOnbPillButton::Kind::solid, 14));
    pills->addWidget(new QVOnbPillButton(QStringLiteral("Soft"), QVOnbPillButton::Kind::soft, 14));
    pills->addWidget(new QVOnbPillButton(QStringLiteral("Quiet"), QVOnbPillButton::Kind::quiet, 14));
    pills->addWidget(new QVOnbBackLink({}));
    pills->addStretch(1);
    column->addLayout(pills);
    auto* enabled = new QVOnbPrimaryButton(QStringLiteral("Continue"), {});
    auto* disabled = new QVOnbPrimaryButton(QStringLiteral("Continue"), {});
    disabled->setEnabled(false);
    column->addWidget(enabled);
    column->addWidget(disabled);
    auto* chips = new FlowChips(OnboardingFlow::discoverySources(), {});
    chips->setSelected({ OnboardingFlow::discoverySources().first().first });
    column->addWidget(chips);
    column->addWidget(new QVDictationShowcase, 0, Qt::AlignLeft);
    column->addStretch(1);
    return box;
}

// The picker rows on values of their own, as the appearance page binds them to the defaults.
QWidget* homeRow(const UserDefaults& defaults, const NotchedScreen& screens, Scheduler& scheduler)
{
    return new QVHomeSelectorRow(defaults, std::make_shared<QVHeldPickerValue<QString>>(QStringLiteral("bar")),
        std::make_shared<QVHeldPickerValue<QString>>(QStringLiteral("#78a0c8")), screens, scheduler);
}

QWidget* themeRow(ColorScheme scheme)
{
    return new QVThemeSelectorRow(std::make_shared<QVHeldPickerValue<bool>>(scheme == ColorScheme::dark), {});
}
// The appearance page's two rows, home then theme, on the surface's rounded card at the top of the window's
// background: the bar home in the darkest colour, the theme tile of the scheme lit.
class AppearanceRows final : public QWidget {
public:
    AppearanceRows(ColorScheme scheme, const UserDefaults& defaults, const NotchedScreen& screens, Scheduler& scheduler)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The rows read in the direction the settings window would give them.
        setLayoutDirection(interfaceDirection());
        m_card = new QWidget(this);
        auto* rows = new QVBoxLayout(m_card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        rows->addWidget(
            new QVHomeSelectorRow(defaults, std::make_shared<QVHeldPickerValue<QString>>(QStringLiteral("bar")),
                std::make_shared<QVHeldPickerValue<QString>>(QStringLiteral("#141516")), screens, scheduler));
        rows->addWidget(
            new QVThemeSelectorRow(std::make_shared<QVHeldPickerValue<bool>>(scheme == ColorScheme::dark), {}));
    }

protected:
    // The card keeps the rows' own heights at the scene's width: what the scene's height cannot hold is cut
    // at its bottom edge, as a page longer than its window is, never squeezed.
    void resizeEvent(QResizeEvent*) override
    {
        const int width = this->width() - 2 * margin;
        const QLayout* rows = m_card->layout();
        m_card->setGeometry(margin, margin, width,
            rows->hasHeightForWidth() ? rows->totalHeightForWidth(width) : rows->totalSizeHint().height());
    }

    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), theme.windowBackground());
        QPainterPath card;
        card.addRoundedRect(QRectF(m_card->geometry()), 18, 18);
        painter.fillPath(card, theme.surface());
    }

private:
    static constexpr int margin = 20;
    QWidget* m_card = nullptr;
};
} // namespace

QList<UIShots::Scene> scenes(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<const NotchedScreen> screens)
{
    if (!screens)
        screens = std::make_shared<NullNotchedScreen>();
    QList<UIShots::Scene> list;
    // Each step as a user who picks the onboarding up again sees it: in the interface language they chose.
    for (const OnboardingFlow::Step step : OnboardingFlow::allSteps())
        list.append(
            { QStringLiteral("onboarding-") + stepName(step), 1200, 786, [step, &defaults, &scheduler](ColorScheme) {
                 return new OnboardingView(OnboardingHost::makeNull(defaults, scheduler), {}, step, false, true);
             } });
    // Room for every language's chips: a shorter scene squeezes the column, its rows drawn over one another.
    list.append({ QStringLiteral("onboarding-kit"), 640, 660, [](ColorScheme) { return kit(); } });
    for (const auto kind : { ModelDownloadNotice::Shown::Kind::progress, ModelDownloadNotice::Shown::Kind::failure })
        list.append({ kind == ModelDownloadNotice::Shown::Kind::failure ? QStringLiteral("model-download-failed")
                                                                        : QStringLiteral("model-download-progress"),
            620, 160, [kind](ColorScheme) {
                auto* notice = new ModelDownloadNotice(nullptr);
                notice->setLayoutDirection(interfaceDirection());
                notice->present({ kind, 42 });
                return UIShots::padded(notice, 16);
            } });
    list.append({ QStringLiteral("picker-home-row"), 640, 480,
        [&defaults, screens, &scheduler](ColorScheme) { return homeRow(defaults, *screens, scheduler); } });
    list.append({ QStringLiteral("picker-theme-row"), 640, 400, [](ColorScheme scheme) { return themeRow(scheme); } });
    list.append({ QStringLiteral("settings-appearance-tema"), 650, 640,
        [&defaults, screens, &scheduler](
            ColorScheme scheme) -> QWidget* { return new AppearanceRows(scheme, defaults, *screens, scheduler); } });
    for (const auto& entry : QVPanelsPreview::entries(defaults))
        list.append({ QStringLiteral("panels-") + entry.id, 1180, 800,
            [id = entry.id, screens, &defaults, &scheduler](ColorScheme scheme) {
                return new QVPanelsPreview(id, scheme == ColorScheme::dark, defaults, scheduler, screens);
            } });
    return list;
}

} // namespace OnboardingScenes
