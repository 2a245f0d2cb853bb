#include "settings/ShortcutsSheet.h"

#include "core/Localization.h"
#include "platform/UserDefaults.h"
#include "settings/QVKeyChips.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsWidgets.h"
#include "settings/ShortcutRecorder.h"
#include "uikit/KitPaint.h"
#include "uikit/QVIconButton.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVMenuField.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

// A symbol that runs an action on a click: the close mark of the header, and the pencil that starts and
// stops the recording (on a 30 x 30 chip).
class SymbolButton final : public QWidget {
public:
    SymbolButton(QString symbol, double points, int side, bool chip, std::function<void()> action)
        : m_symbol(std::move(symbol))
        , m_points(points)
        , m_chip(chip)
        , m_action(std::move(action))
    {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        if (m_chip) {
            p.setPen(Qt::NoPen);
            p.setBrush(settingsChipColor(theme.scheme));
            p.drawPath(KitPaint::rounded(QRectF(rect()), 9));
        }
        KitPaint::symbol(p, m_symbol, QRectF(rect()).center(), m_points, theme.textAt(0.64), 0.55);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (m_action)
            m_action();
    }

private:
    QString m_symbol;
    double m_points;
    bool m_chip;
    std::function<void()> m_action;
};

QWidget* modeCard()
{
    auto* card = new FilledBox([](const QVTheme& t) { return settingsFieldColor(t.scheme); }, 14);
    return card;
}

QWidget* titled(const QString& title, const QString& detail)
{
    auto* box = new QWidget;
    auto* layout = column(box, 4);
    layout->addWidget(text(title, 14, QFont::DemiBold));
    layout->addWidget(quietText(detail, 12, true));
    return box;
}

} // namespace

ShortcutsSheet::ShortcutsSheet(std::function<void()> close, std::function<void()> hotkeyChanged, QWidget* parent)
    : QWidget(parent)
    , m_close(std::move(close))
    , m_model(UserDefaults::standard(), std::move(hotkeyChanged))
{
    setFixedSize(640, 520);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = column(this, 0);

    auto* header = new QWidget;
    auto* headerRow = row(header, 12);
    headerRow->setContentsMargins(26, 24, 26, 18);
    auto* titles = new QWidget;
    auto* titleColumn = column(titles, 5);
    titleColumn->addWidget(
        text(translate(QStringLiteral("Scorciatoie"), QStringLiteral("Shortcuts")), 19, QFont::DemiBold));
    titleColumn->addWidget(quietText(translate(QStringLiteral("Scegli le scorciatoie con cui usare Quenvale."),
                                         QStringLiteral("Choose your preferred shortcuts for using Quenvale.")),
        12.5));
    headerRow->addWidget(titles, 1);
    headerRow->addWidget(
        new SymbolButton(QStringLiteral("xmark"), 13, 22, false, [this] { m_close(); }), 0, Qt::AlignTop);
    layout->addWidget(header);

    // The two cards always fit the sheet: they sit in a plain column, no scrolling needed.
    auto* body = new QWidget;
    m_cards = column(body, 12);
    m_cards->setContentsMargins(26, 0, 26, 20);
    layout->addWidget(body, 1);

    auto* footer = new QWidget;
    m_footer = footer;
    auto* footerRow = row(footer, 10);
    footerRow->setContentsMargins(26, 18, 26, 18);
    footerRow->addWidget(softButton(
        translate(QStringLiteral("Ripristina i valori predefiniti"), QStringLiteral("Reset to default")), [this] {
            m_model.resetToDefaults();
            refresh();
        }));
    footerRow->addStretch(1);
    footerRow->addWidget(darkButton(translate(QStringLiteral("Fatto"), QStringLiteral("Done")), [this] { m_close(); }));
    layout->addWidget(footer);
    refresh();
}

void ShortcutsSheet::refresh()
{
    // A rebuild one turn later when called from inside a card's own event.
    while (auto* item = m_cards->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_recorder = nullptr;
    m_cards->addWidget(pushToTalkCard());
    m_cards->addWidget(handsFreeCard());
    m_cards->addStretch(1);
}

QWidget* ShortcutsSheet::pushToTalkCard()
{
    auto* card = modeCard();
    auto* layout = column(card, 12);
    layout->setContentsMargins(18, 16, 18, 16);
    auto* top = new QWidget;
    auto* topRow = row(top, 14);
    topRow->addWidget(titled(translate(QStringLiteral("Tieni premuto e detta"), QStringLiteral("Push to talk")),
                          translate(QStringLiteral("Tieni premuto per dire qualcosa di breve."),
                              QStringLiteral("Hold to say something short."))),
        1);
    topRow->addSpacing(12);
    if (m_model.editing()) {
        // Recording starts at once when editing starts; after a refused key the recorder shows its label
        // until a click on it records anew.
        const bool autostart = std::exchange(m_startRecording, false);
        auto* recorder = new ShortcutRecorder(
            m_model.recorderLabel(), true, autostart, [this](int keyCode, quint64 flags, const QString& label) {
                m_model.recordCustom(keyCode, flags, label);
                // The recorder reports from inside its own event: the card is rebuilt after it returns.
                QTimer::singleShot(0, this, [this] { refresh(); });
            });
        m_recorder = recorder;
        topRow->addWidget(recorder);
    } else {
        topRow->addWidget(new QVKeyChips(m_model.currentTokens()));
    }
    topRow->addSpacing(-6);
    auto* pencil = new SymbolButton(QStringLiteral("pencil"), 12, 30, true, [this] {
        toggleEditing();
    });
    pencil->setToolTip(
        translate(QStringLiteral("Registra una nuova combinazione"), QStringLiteral("Record a new combination")));
    topRow->addWidget(pencil);
    layout->addWidget(top);

    if (m_model.rejected())
        layout->addWidget(dangerText(*m_model.rejected(), 11));
    auto* presets = new QWidget;
    auto* presetRow = row(presets, 10);
    presetRow->addWidget(quietText(translate(QStringLiteral("Preset rapidi"), QStringLiteral("Quick presets")), 12));
    auto* menu = new QVMenuField(m_model.presetOptions(), m_model.hotkeyPreset());
    connect(menu, &QVMenuField::picked, this, [this](const QVariant& value) {
        m_model.choosePreset(value.toString());
        QTimer::singleShot(0, this, [this] { refresh(); });
    });
    presetRow->addWidget(menu);
    presetRow->addStretch(1);
    layout->addWidget(presets);
    return card;
}

QWidget* ShortcutsSheet::handsFreeCard()
{
    auto* card = modeCard();
    auto* layout = row(card, 14);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->addWidget(titled(translate(QStringLiteral("Mani libere"), QStringLiteral("Hands-free mode")),
                          translate(QStringLiteral("Con l'interruttore acceso: tieni premuto per dettare, un tocco "
                                                   "singolo detta a mani libere."),
                              QStringLiteral("With this on: hold to dictate, a single tap dictates hands-free."))),
        1);
    layout->addSpacing(12);
    QVM3Switch::Options options;
    options.showsIcons = true;
    options.pill = true;
    auto* toggle = new QVM3Switch(m_model.holdOptionToDictate(), options);
    connect(toggle, &QVM3Switch::toggled, this, [this](bool on) { m_model.setHoldOptionToDictate(on); });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return card;
}

void ShortcutsSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QVTheme theme(QVTheme::schemeOf(this));
    p.fillRect(rect(), settingsWindowColor(theme.scheme));
    // The footer's hairline.
    if (m_footer)
        p.fillRect(QRectF(0, m_footer->geometry().top(), width(), 1), theme.divider());
}

void ShortcutsSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShortcutsSheet::toggleEditing()
{
    m_model.toggleEditing();
    m_startRecording = bool(m_model.editing());
    QTimer::singleShot(0, this, [this] { refresh(); });
}
