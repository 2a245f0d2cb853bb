#include "uikit/QVPanelRow.h"

#include "core/Localization.h"
#include "core/L10nState.h"
#include "uikit/KitControl.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/PanelMetrics.h"
#include "uikit/QVTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
class RowIcon final : public QWidget {
public:
    explicit RowIcon(const QString& name)
        : m_name(name)
    {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        KitPaint::symbol(
            painter, m_name, QRectF(rect()).center(), 13, QVTheme(QVTheme::schemeOf(this)).textAt(0.64), 0.4);
    }

private:
    QString m_name;
};
} // namespace

QString QVPanelRow::learnMoreTail(const Texts& texts)
{
    if (texts.caption.isEmpty() || !texts.learnMore)
        return {};
    return translate(QStringLiteral("Scopri di più →"), QStringLiteral("Learn more →"));
}

QVPanelRow::QVPanelRow(const Texts& texts, QWidget* control, QWidget* parent)
    : QWidget(parent)
    , m_texts(texts)
{
    using namespace PanelMetrics;
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(int(rowPaddingH), int(rowPaddingV), int(rowPaddingH), int(rowPaddingV));
    m_row->setSpacing(int(rowSpacing));
    m_text = new QVBoxLayout;
    auto* text = m_text;
    text->setSpacing(int(rowTextSpacing));
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(int(rowIconSpacing));
    if (!texts.icon.isEmpty())
        titleLine->addWidget(new RowIcon(texts.icon));
    m_title = new KitText(
        texts.title, KitPaint::systemFont(rowTitlePoints, QFont::Medium), [](const QVTheme& t) { return t.text(); });
    titleLine->addWidget(m_title);
    titleLine->addStretch(1);
    text->addLayout(titleLine);
    // The caption is always there, hidden while empty, so that a row can gain one later.
    m_caption = new KitText(
        texts.caption, KitPaint::systemFont(captionPoints), [](const QVTheme& t) { return t.textAt(0.64); }, true);
    m_caption->setEmphasisedTail(learnMoreTail(texts));
    m_caption->setVisible(!texts.caption.isEmpty());
    text->addWidget(m_caption);
    m_row->addLayout(text, 1);
    if (control)
        setControl(control);
    // Queued: the row's own control may be the language picker that changed it.
    connect(&L10nState::shared(), &L10nState::langChanged, this, &QVPanelRow::languageChanged, Qt::QueuedConnection);
}

void QVPanelRow::setControl(QWidget* control)
{
    using namespace PanelMetrics;
    m_control = control;
    // A control that keeps clear room around its shape (the switch's press halo, the swatches' rings)
    // says so; the row's padding and spacing are measured to the shape, so that room is taken out of
    // them and given back to the texts.
    const int room = control->property(overhangProperty).toInt();
    m_row->setContentsMargins(
        int(rowPaddingH), int(rowPaddingV) - room, int(rowPaddingH) - room, int(rowPaddingV) - room);
    m_row->setSpacing(int(rowSpacing) - room);
    m_text->setContentsMargins(0, room, 0, room);
    m_row->addWidget(control, 0, Qt::AlignVCenter);
    KitAccessibility::nameFromLabel(control, m_texts.title);
}

void QVPanelRow::setTitle(const QString& title)
{
    m_texts.title = title;
    m_title->setText(title);
    KitAccessibility::nameFromLabel(m_control, title);
}

void QVPanelRow::setCaption(const QString& caption)
{
    m_texts.caption = caption;
    m_caption->setText(caption);
    m_caption->setEmphasisedTail(learnMoreTail(m_texts));
    m_caption->setVisible(!caption.isEmpty());
}

QString QVPanelRow::title() const
{
    return m_title->text();
}

QString QVPanelRow::caption() const
{
    return m_caption->isVisibleTo(this) ? m_caption->text() : QString();
}

QString QVPanelRow::shownLearnMore() const
{
    return m_caption->isVisibleTo(this) ? m_caption->emphasisedTail() : QString();
}

void QVPanelRow::languageChanged()
{
    m_caption->setEmphasisedTail(learnMoreTail(m_texts));
}
