#include "assistant/AssistantChatPanel.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "mainwindow/MainNavigator.h"
#include "platform/Clock.h"
#include "uikit/KitPaint.h"
#include "uikit/PressCatcher.h"
#include "uikit/QVHeroMessage.h"
#include "uikit/QVMascot.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCardWidth = 560;
constexpr int kCardHeight = 470;
constexpr int kCardInset = 22;
constexpr double kCardRadius = 18;

QColor rgb(quint32 value, double alpha = 1)
{
    QColor c = QColor::fromRgb(QRgb(value));
    c.setAlphaF(float(alpha));
    return c;
}

// A plain button that draws its own face.
class PaintedButton final : public QAbstractButton {
public:
    using Painter = std::function<void(QPainter&, const QRectF&, bool enabled)>;
    PaintedButton(QSize size, Painter painter, QWidget* parent)
        : QAbstractButton(parent)
        , m_size(size)
        , m_painter(std::move(painter))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(size);
    }
    [[nodiscard]] QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_painter(p, QRectF(rect()), isEnabled());
    }

private:
    QSize m_size;
    Painter m_painter;
};

// A text button of the proposal card ("Applica", "Annulla").
PaintedButton* textButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, text) + QSize(2, 4);
    return new PaintedButton(
        size,
        [text, font, color](QPainter& p, const QRectF& r, bool) {
            p.setFont(font);
            p.setPen(color);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
        },
        parent);
}

void drawWand(QPainter& p, QPointF c, double s, const QColor& color)
{
    QPen pen(color, s * 0.16, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(c + QPointF(-s * 0.45, s * 0.45), c + QPointF(s * 0.2, -s * 0.2));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const auto star = [&](QPointF at, double r) {
        QPainterPath path;
        path.moveTo(at + QPointF(0, -r));
        path.quadTo(at, at + QPointF(r, 0));
        path.quadTo(at, at + QPointF(0, r));
        path.quadTo(at, at + QPointF(-r, 0));
        path.quadTo(at, at + QPointF(0, -r));
        p.drawPath(path);
    };
    star(c + QPointF(s * 0.35, -s * 0.4), s * 0.28);
    star(c + QPointF(-s * 0.25, -s * 0.45), s * 0.16);
    star(c + QPointF(s * 0.45, s * 0.2), s * 0.16);
}

void drawCheckCircle(QPainter& p, QPointF c, double s, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, s / 2, s / 2);
    QPen pen(Qt::white, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(c + QPointF(-s * 0.22, 0));
    tick.lineTo(c + QPointF(-s * 0.05, s * 0.17));
    tick.lineTo(c + QPointF(s * 0.24, -s * 0.17));
    p.drawPath(tick);
}

// The mark of a result line whose change was not made: an exclamation mark in a filled circle.
void drawFailureCircle(QPainter& p, QPointF c, double s, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, s / 2, s / 2);
    QPen pen(Qt::white, s * 0.13, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(c + QPointF(0, -s * 0.24), c + QPointF(0, s * 0.04));
    p.drawPoint(c + QPointF(0, s * 0.22));
}

void drawArrowUp(QPainter& p, QPointF c, double s, const QColor& color)
{
    QPen pen(color, s * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(c + QPointF(0, s * 0.45), c + QPointF(0, -s * 0.45));
    p.drawLine(c + QPointF(-s * 0.38, -s * 0.07), c + QPointF(0, -s * 0.45));
    p.drawLine(c + QPointF(s * 0.38, -s * 0.07), c + QPointF(0, -s * 0.45));
}

QLabel* wrappingLabel(
    const QString& text, double points, const QColor& color, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Room for the ink some scripts draw past their first and last letter's advance.
    label->setContentsMargins(2, 0, 2, 0);
    label->setFont(KitPaint::systemFont(points));
    label->setAlignment(alignment | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The rounded card of pending proposals.
class ProposalCard final : public QWidget {
public:
    ProposalCard(const QColor& surface, QWidget* parent)
        : QWidget(parent)
        , m_surface(surface)
    {
        setMaximumWidth(380);
        setObjectName(QStringLiteral("proposalCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(KitPaint::rounded(QRectF(rect()), 15), m_surface);
    }

private:
    QColor m_surface;
};

// A small widget that paints with a function.
class PaintedBox final : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    PaintedBox(Painter painter, QWidget* parent)
        : QWidget(parent)
        , m_painter(std::move(painter))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_painter(p, QRectF(rect()));
    }

private:
    Painter m_painter;
};

// The three dots of a reply being written, redrawn every 0.05 s.
class TypingBubble final : public QWidget {
public:
    TypingBubble(const AssistantChatColors& colors, QWidget* parent)
        : QWidget(parent)
        , m_colors(colors)
    {
        setFixedSize(13 + 6 * 3 + 4 * 2 + 13 + 6, 11 + 6 + 11);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer->start(50);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bubble(6, 0, width() - 6, height());
        p.fillPath(QVBubbleShape::path(bubble, false, true, 17), m_colors.surface);
        const double t = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        for (int i = 0; i < 3; ++i) {
            const bool lit = TypingDot::active(t, i);
            QColor dot = m_colors.secondaryText;
            dot.setAlphaF(dot.alphaF() * (lit ? 1.0f : 0.45f));
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            p.drawEllipse(QRectF(6 + 13 + i * 10, 11 - (lit ? 1.5 : 0), 6, 6));
        }
    }

private:
    AssistantChatColors m_colors;
};

} // namespace

AssistantChatColors AssistantChatColors::of(ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    AssistantChatColors c;
    c.panelGround = dark ? rgb(0x1C1C1E) : QColor(Qt::white);
    c.inputBarGround = dark ? rgb(0x2C2C2E) : rgb(0xF7F7F8);
    c.surface = dark ? rgb(0x3B3B3D) : rgb(0xE9E9EB);
    c.hairline = dark ? rgb(0xFFFFFF, 0.12) : rgb(0x000000, 0.10);
    c.secondaryText = dark ? rgb(0xFFFFFF, 0.55) : rgb(0x000000, 0.45);
    c.primaryText = dark ? QColor(Qt::white) : rgb(0x1C1C1E);
    c.backdrop = dark ? rgb(0x000000, 0.28) : rgb(0x000000, 0.12);
    c.cardShadow = dark ? rgb(0x000000, 0.55) : rgb(0x000000, 0.22);
    c.accent = dark ? rgb(0x0A84FF) : rgb(0x007AFF);
    c.success = dark ? rgb(0x30D158) : rgb(0x34C759);
    c.failure = dark ? rgb(0xFF453A) : rgb(0xFF3B30);
    return c;
}

QPainterPath QVBubbleShape::path(const QRectF& rect, bool fromUser, bool tail, double radius)
{
    const double c = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path = KitPaint::rounded(rect, c);
    if (!tail)
        return path;
    const double x0 = fromUser ? rect.right() : rect.left();
    const double s = fromUser ? -1 : 1;
    const double bottom = rect.bottom();
    QPainterPath t;
    t.moveTo(x0 + s * c, bottom);
    t.quadTo(QPointF(x0 + s * 1, bottom), QPointF(x0 - s * 5.5, bottom));
    t.quadTo(QPointF(x0 + s * 1.5, bottom - 3), QPointF(x0 + s * 4, bottom - 8));
    t.quadTo(QPointF(x0 + s * 4, bottom), QPointF(x0 + s * c, bottom));
    t.closeSubpath();
    return path.united(t);
}

bool TypingDot::active(double t, int index)
{
    const double phase = std::fmod(t * 1.6 - index * 0.18, 1.2);
    return phase >= 0 && phase < 0.4;
}

AssistantChatPanel::AssistantChatPanel(
    std::function<void()> onClose, AssistantChatModel::Dependencies dependencies, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_onClose(std::move(onClose))
    , m_scheduler(scheduler)
    , m_model(new AssistantChatModel(std::move(dependencies), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(12, 34, 12, 14);
    m_rows->setSpacing(3);
    m_scroll->setWidget(m_list);
    // setWidget turns the list's own background on: the panel's ground shows through instead.
    m_list->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_inputBar = new PaintedBox(
        [this](QPainter& p, const QRectF& r) {
            const AssistantChatColors c = colors();
            // The card's bottom corners are rounded: the bar's ground follows them.
            p.save();
            p.setClipPath(KitPaint::rounded(r.adjusted(0, -18, 0, 0), 18));
            p.fillRect(r, c.inputBarGround);
            p.restore();
            p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), c.hairline);
        },
        this);
    auto* bar = new QHBoxLayout(m_inputBar);
    bar->setContentsMargins(12, 10, 12, 10);
    bar->setSpacing(8);
    auto* field = new PaintedBox(
        [this](QPainter& p, const QRectF& r) {
            const AssistantChatColors c = colors();
            KitPaint::fillAndStroke(
                p, KitPaint::capsule(r.adjusted(0.5, 0.5, -0.5, -0.5)), c.panelGround, c.hairline, 1);
        },
        m_inputBar);
    auto* fieldLayout = new QHBoxLayout(field);
    fieldLayout->setContentsMargins(12, 7, 12, 7);
    m_input = new QLineEdit(field);
    m_input->setFrame(false);
    m_input->setFont(KitPaint::systemFont(13));
    m_input->setAttribute(Qt::WA_MacShowFocusRect, false);
    fieldLayout->addWidget(m_input);
    bar->addWidget(field, 1);
    m_send = new PaintedButton(
        QSize(26, 26),
        [this](QPainter& p, const QRectF& r, bool) {
            const AssistantChatColors c = colors();
            QColor fill = canSend() ? c.accent : c.secondaryText;
            if (!canSend())
                fill.setAlphaF(fill.alphaF() * 0.35f);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(r);
            drawArrowUp(p, r.center(), 12, Qt::white);
        },
        m_inputBar);
    bar->addWidget(m_send);
    column->addWidget(m_inputBar);

    m_close = new PaintedButton(
        QSize(24, 24),
        [this](QPainter& p, const QRectF& r, bool) {
            const AssistantChatColors c = colors();
            p.setPen(Qt::NoPen);
            p.setBrush(c.surface);
            p.drawEllipse(r);
            KitPaint::symbol(p, QStringLiteral("xmark"), r.center(), 11, c.secondaryText, 0.8);
        },
        this);
    m_close->setToolTip(translate(QStringLiteral("Chiudi"), QStringLiteral("Close")));

    connect(static_cast<QAbstractButton*>(m_send), &QAbstractButton::clicked, this, &AssistantChatPanel::submit);
    connect(m_input, &QLineEdit::returnPressed, this, &AssistantChatPanel::submit);
    connect(m_input, &QLineEdit::textChanged, m_send, qOverload<>(&QWidget::update));
    connect(static_cast<QAbstractButton*>(m_close), &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    connect(m_model, &AssistantChatModel::messagesChanged, this, &AssistantChatPanel::rebuild);
    connect(m_model, &AssistantChatModel::busyChanged, this, [this] {
        rebuild();
        m_send->update();
    });
    connect(&L10nState::shared(), &L10nState::langChanged, this, &AssistantChatPanel::rebuild);
    rebuild();
    QTimer::singleShot(0, m_input, [input = m_input] { input->setFocus(); });
}

AssistantChatColors AssistantChatPanel::colors() const
{
    return AssistantChatColors::of(QVTheme::schemeOf(this));
}

bool AssistantChatPanel::canSend() const
{
    return !m_input->text().trimmed().isEmpty() && !m_model->busy();
}

void AssistantChatPanel::submit()
{
    if (!canSend())
        return;
    m_model->send(m_input->text());
    m_input->clear();
}

QStringList AssistantChatPanel::rowKinds() const
{
    return m_rowKinds;
}

QWidget* AssistantChatPanel::messageRow(const AssistantMessage& message, QWidget* parent)
{
    const AssistantChatColors c = colors();
    if (message.role == AssistantMessage::Role::system) {
        auto* row = new QWidget(parent);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(6);
        column->addWidget(new QVMascot(QVMascotPose::errore, 62, {}, row), 0, Qt::AlignHCenter);
        column->addWidget(wrappingLabel(message.text, 11, c.secondaryText, row, Qt::AlignHCenter));
        return row;
    }
    const bool user = message.role == AssistantMessage::Role::user;
    const QVChatVoice voice = user
        ? QVChatVoice { translate(QStringLiteral("Tu"), QStringLiteral("You")), 0xF1DBFC, 0xE8CDF8 }
        : QVChatVoice { QStringLiteral("Quenvale"), 0x7FA8CC, 0x8FC6E6 };
    auto* hero = new QVHeroMessage(
        voice, message.text, 88.0, c.primaryText, true, 17, false, nullptr, Clock::system(), m_scheduler);
    if (user) {
        hero->setParent(parent);
        return hero;
    }
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(6);
    hero->setParent(row);
    stack->addWidget(hero);
    if (!message.pending.isEmpty()) {
        auto* card = new ProposalCard(c.surface, row);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(11, 11, 11, 11);
        cardColumn->setSpacing(9);
        for (const AssistantAction& action : message.pending) {
            auto* proposal = new QHBoxLayout;
            proposal->setSpacing(7);
            auto* wand = new PaintedBox(
                [accent = c.accent](QPainter& p, const QRectF& r) { drawWand(p, r.center(), 10, accent); }, card);
            wand->setFixedSize(12, 14);
            proposal->addWidget(wand, 0, Qt::AlignTop);
            proposal->addWidget(wrappingLabel(action.summary(), 12, c.primaryText, card), 1);
            cardColumn->addLayout(proposal);
        }
        auto* separator
            = new PaintedBox([hairline = c.hairline](QPainter& p, const QRectF& r) { p.fillRect(r, hairline); }, card);
        separator->setFixedHeight(1);
        cardColumn->addWidget(separator);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(14);
        auto* apply = textButton(translate(QStringLiteral("Applica"), QStringLiteral("Apply")),
            KitPaint::systemFont(12, QFont::DemiBold), c.accent, card);
        auto* cancel = textButton(translate(QStringLiteral("Annulla"), QStringLiteral("Cancel")),
            KitPaint::systemFont(12), c.secondaryText, card);
        const QUuid id = message.id;
        connect(apply, &QAbstractButton::clicked, this, [this, id] { m_model->applyPending(id); });
        connect(cancel, &QAbstractButton::clicked, this, [this, id] { m_model->cancelPending(id); });
        buttons->addWidget(apply);
        buttons->addWidget(cancel);
        buttons->addStretch(1);
        cardColumn->addLayout(buttons);
        // A row of its own with the room beside it: a column would ask the card's lines for their height at
        // the column's width, wider than the card, and cut the lines that wrap.
        auto* cardLine = new QHBoxLayout;
        cardLine->addWidget(card, 1);
        cardLine->addStretch(0);
        stack->addLayout(cardLine);
    }
    for (const AssistantActionResult& done : message.done) {
        auto* result = new QHBoxLayout;
        result->setContentsMargins(4, 0, 0, 0);
        result->setSpacing(5);
        auto* mark = new PaintedBox(
            [succeeded = done.succeeded, success = c.success, failure = c.failure](QPainter& p, const QRectF& r) {
                if (succeeded)
                    drawCheckCircle(p, r.center(), 10, success);
                else
                    drawFailureCircle(p, r.center(), 10, failure);
            },
            row);
        mark->setObjectName(done.succeeded ? QStringLiteral("resultDone") : QStringLiteral("resultFailed"));
        mark->setFixedSize(12, 12);
        result->addWidget(mark, 0, Qt::AlignVCenter);
        result->addWidget(wrappingLabel(done.line, 11, c.secondaryText, row), 1);
        stack->addLayout(result);
    }
    line->addLayout(stack, 1);
    line->addSpacing(56);
    return row;
}

void AssistantChatPanel::rebuild()
{
    // The rows take the scheme's fixed colours when they are made: they are made again when it changes.
    const AssistantChatColors c = colors();
    m_builtScheme = QVTheme::schemeOf(this);
    QPalette palette = m_input->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, c.primaryText);
    palette.setColor(QPalette::PlaceholderText, c.secondaryText);
    m_input->setPalette(palette);
    m_input->setPlaceholderText(translate(QStringLiteral("Messaggio"), QStringLiteral("Message")));
    m_input->setAccessibleName(m_input->placeholderText());
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rowKinds.clear();
    const QList<AssistantMessage>& messages = m_model->messages();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (i >= 1 && messages[i - 1].role != messages[i].role)
            m_rows->addSpacing(9);
        m_rows->addWidget(messageRow(messages[i], m_list));
        m_rowKinds.append(rawValue(messages[i].role));
    }
    if (m_model->busy()) {
        auto* typing = new QWidget(m_list);
        auto* line = new QHBoxLayout(typing);
        line->setContentsMargins(0, 0, 56, 0);
        line->addWidget(new TypingBubble(colors(), typing));
        line->addStretch(1);
        m_rows->addWidget(typing);
        m_rowKinds.append(QStringLiteral("typing"));
    }
    if (messages.size() <= 1) {
        m_rows->addSpacing(4);
        m_rows->addWidget(new QVMascot(QVMascotPose::ascolta, 96, {}, m_list), 0, Qt::AlignLeft);
        m_rowKinds.append(QStringLiteral("mascot"));
    }
    m_rows->addStretch(1);
    m_send->update();
    scrollToEnd();
}

void AssistantChatPanel::scrollToEnd()
{
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->maximum());
        animation->setDuration(200);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(
            animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void AssistantChatPanel::paintEvent(QPaintEvent*)
{
    if (QVTheme::schemeOf(this) != m_builtScheme)
        QTimer::singleShot(0, this, &AssistantChatPanel::rebuild);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(KitPaint::rounded(QRectF(rect()), 18), colors().panelGround);
}

void AssistantChatPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // In the top corner the reading ends at, clear of the assistant's chips on the side it starts from.
    const QRect corner(width() - 12 - m_close->width(), 10, m_close->width(), m_close->height());
    m_close->move(QStyle::visualRect(layoutDirection(), rect(), corner).topLeft());
    m_close->raise();
}

void AssistantChatPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_onClose) {
        m_onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

AssistantOverlay::AssistantOverlay(
    QWidget* parent, bool appeared, AssistantChatModel::Dependencies dependencies, Scheduler& scheduler)
    : QWidget(parent)
    , m_panel(new AssistantChatPanel([this] { close(); }, std::move(dependencies), scheduler, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // A click beside the card closes it, as Escape does: the layer itself is nothing to reach.
    PressCatcher::mark(this);
    auto* effect = new QGraphicsOpacityEffect(m_panel);
    m_panel->setGraphicsEffect(effect);
    if (appeared) {
        setAppearance(1);
        return;
    }
    setAppearance(0);
    // A spring of 0.34 s with little bounce: an ease that settles without overshoot.
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(340);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(
        animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setAppearance(v.toDouble()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

AssistantOverlay* AssistantOverlay::overMainWindow(
    std::shared_ptr<MainNavigator> navigator, QWidget* parent, UserDefaults& defaults, Scheduler& scheduler)
{
    AssistantChatModel::Dependencies dependencies = AssistantChatModel::production(navigator, defaults);
    return overMainWindow(std::move(navigator), parent, std::move(dependencies), scheduler);
}

AssistantOverlay* AssistantOverlay::overMainWindow(std::shared_ptr<MainNavigator> navigator, QWidget* parent,
    AssistantChatModel::Dependencies dependencies, Scheduler& scheduler)
{
    auto* overlay = new AssistantOverlay(parent, false, std::move(dependencies), scheduler);
    MainNavigator* window = navigator.get();
    connect(overlay, &AssistantOverlay::closed, window, [window] { window->setAssistantOpen(false); });
    return overlay;
}

QSize AssistantOverlay::sizeHint() const
{
    // The backdrop fills the whole window; the host bounds this to its size.
    return { QWIDGETSIZE_MAX, QWIDGETSIZE_MAX };
}

QRect AssistantOverlay::cardRect() const
{
    const double scale = 0.96 + 0.04 * m_appearance;
    // In a window smaller than the card (a small screen, a large scale) the card takes the room there is; its
    // conversation scrolls.
    const int w = int(std::lround(std::min<double>(kCardWidth, std::max(0, width() - 2 * kCardInset)) * scale));
    const int h = int(std::lround(std::min<double>(kCardHeight, std::max(0, height() - 2 * kCardInset)) * scale));
    return { width() - kCardInset - w, height() - kCardInset - h, w, h };
}

void AssistantOverlay::setAppearance(double value)
{
    m_appearance = value;
    // The fade applies only while the card comes and goes: a settled card draws without the effect,
    // which would redraw it through an offscreen buffer.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_panel->graphicsEffect())) {
        effect->setOpacity(value);
        effect->setEnabled(value < 1);
    }
    m_panel->setGeometry(cardRect());
    QPainterPath clip = KitPaint::rounded(QRectF(0, 0, m_panel->width(), m_panel->height()), kCardRadius);
    m_panel->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    update();
}

void AssistantOverlay::close()
{
    if (m_closing)
        return;
    m_closing = true;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(m_appearance);
    animation->setEndValue(0.0);
    animation->setDuration(160);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(
        animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setAppearance(v.toDouble()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(160, this, [this] { Q_EMIT closed(); });
}

void AssistantOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AssistantChatColors c = AssistantChatColors::of(QVTheme::schemeOf(this));
    QColor backdrop = c.backdrop;
    backdrop.setAlphaF(float(backdrop.alphaF() * m_appearance));
    p.fillRect(rect(), backdrop);
    const QRectF card = QRectF(cardRect());
    QColor shadow = c.cardShadow;
    shadow.setAlphaF(float(shadow.alphaF() * m_appearance));
    KitPaint::shadow(p, KitPaint::rounded(card, kCardRadius), shadow, 34, QPointF(0, 16));
    p.fillPath(KitPaint::rounded(card, kCardRadius), c.panelGround);
    QColor hairline = c.hairline;
    p.setPen(QPen(hairline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(KitPaint::rounded(card.adjusted(-0.5, -0.5, 0.5, 0.5), kCardRadius));
}

void AssistantOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setAppearance(m_appearance);
}

void AssistantOverlay::mousePressEvent(QMouseEvent* event)
{
    if (!cardRect().contains(event->position().toPoint()))
        close();
}

void AssistantOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
