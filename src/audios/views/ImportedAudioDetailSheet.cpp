#include "audios/views/ImportedAudioDetailSheet.h"

#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudiosSectionRules.h"
#include "core/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVModalCard.h"
#include "uikit/QVTheme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// A card of the sheet: radius 12, padding 16, filled by the scheme's rule.
class DetailCard final : public QWidget {
public:
    enum class Fill { summary, transcript };
    DetailCard(Fill fill, QWidget* content)
        : m_fill(fill)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        QColor fill;
        if (m_fill == Fill::summary)
            fill = QColor::fromRgbF(0.498f, 0.659f, 0.800f, theme.isDark() ? 0.20f : 0.16f);
        else
            fill = theme.isDark() ? theme.settingsCardColor() : theme.textAt(0.07);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    Fill m_fill;
};

// A caps label with a symbol and, at its end, an optional text button in the accent colour.
class HeaderRow final : public QWidget {
public:
    HeaderRow(QString symbol, QString label, QString button, std::function<void()> action)
        : m_symbol(std::move(symbol))
        , m_label(std::move(label))
        , m_button(std::move(button))
        , m_action(std::move(action))
    {
        setFixedHeight(18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QVTheme theme(QVTheme::schemeOf(this));
        KitPaint::symbol(painter, m_symbol, QPointF(7, height() / 2.0), 11, theme.textAt(0.64), 0.7);
        QFont caps = KitPaint::systemFont(11, QFont::DemiBold);
        caps.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        painter.setFont(caps);
        painter.setPen(theme.textAt(0.64));
        painter.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        if (!m_button.isEmpty()) {
            painter.setFont(KitPaint::systemFont(12, QFont::Medium));
            painter.setPen(theme.accent());
            painter.drawText(QRectF(rect()), Qt::AlignVCenter | Qt::AlignRight, m_button);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(!m_button.isEmpty()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_button.isEmpty() && m_action && event->position().x() > width() - 160)
            m_action();
    }

private:
    QString m_symbol;
    QString m_label;
    QString m_button;
    std::function<void()> m_action;
};

} // namespace

ImportedAudioDetailSheet::ImportedAudioDetailSheet(
    AudioItemWire opened, std::shared_ptr<AudiosSyncer> syncer, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_opened(std::move(opened))
    , m_syncer(std::move(syncer))
    , m_onClose(std::move(onClose))
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(440);
    m_body = new QWidget;
    m_body->setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    scroll->setWidget(m_body);
    // The card paints the background; setWidget turns the content's own fill on.
    m_body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_card = new QVModalCard(
        { displayTitle(m_opened),
            AudiosSectionRules::metaLine(
                QDateTime::fromMSecsSinceEpoch(m_opened.created_at, QTimeZone::utc()), m_opened.duration_sec),
            translate(QStringLiteral("Copia il testo"), QStringLiteral("Copy text")),
            translate(QStringLiteral("Chiudi"), QStringLiteral("Close")) },
        600, scroll, this);
    m_card->setOnCancel([this] {
        if (m_onClose)
            m_onClose();
    });
    m_card->setOnConfirm([this] { copyText(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    NotificationCenter::shared().observe(
        AudiosSyncer::syncedNotification, this, [this](const NotificationCenter::Payload&) { refreshLive(); });
    refreshLive();
}

QString ImportedAudioDetailSheet::displayTitle(const AudioItemWire& item)
{
    for (const auto& candidate : { item.title, item.summary_title })
        if (candidate && !Text::trimWhitespace(*candidate).isEmpty())
            return Text::trimWhitespace(*candidate);
    return translate(QStringLiteral("Audio importato"), QStringLiteral("Imported audio"));
}

bool ImportedAudioDetailSheet::hasDistinctOriginal(const AudioItemWire& item)
{
    return item.raw && !Text::trimWhitespace(*item.raw).isEmpty()
        && Text::trimWhitespace(*item.raw) != Text::trimWhitespace(item.text);
}

QString ImportedAudioDetailSheet::shownText() const
{
    const AudioItemWire& item = current();
    return m_showOriginal && item.raw ? *item.raw : item.text;
}

void ImportedAudioDetailSheet::toggleOriginal()
{
    m_showOriginal = !m_showOriginal;
    render();
}

void ImportedAudioDetailSheet::copyText()
{
    if (m_copy)
        m_copy(shownText());
}

void ImportedAudioDetailSheet::refreshLive()
{
    if (m_syncer)
        for (const AudioItemWire& item : m_syncer->importedAudios())
            if (item.id == m_opened.id) {
                m_live = item;
                break;
            }
    render();
}

void ImportedAudioDetailSheet::render()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const AudioItemWire& item = current();
    const auto text = [](const QString& value, double points) {
        return new KitText(
            value, KitPaint::systemFont(points), [](const QVTheme& t) { return t.text(); }, true);
    };
    if (item.summary && !Text::trimWhitespace(*item.summary).isEmpty()) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(new HeaderRow(
            QStringLiteral("sparkles"), translate(QStringLiteral("RIASSUNTO"), QStringLiteral("SUMMARY")), {}, {}));
        column->addWidget(text(Text::trimWhitespace(*item.summary), 14));
        m_column->addWidget(new DetailCard(DetailCard::Fill::summary, content));
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QString button;
    if (hasDistinctOriginal(item))
        button = m_showOriginal ? translate(QStringLiteral("Mostra la trascrizione"), QStringLiteral("Show transcript"))
                                : translate(QStringLiteral("Mostra l'originale"), QStringLiteral("Show original"));
    column->addWidget(new HeaderRow(QStringLiteral("text.alignleft"),
        m_showOriginal ? translate(QStringLiteral("ORIGINALE"), QStringLiteral("ORIGINAL"))
                       : translate(QStringLiteral("TRASCRIZIONE"), QStringLiteral("TRANSCRIPT")),
        button, [this] { toggleOriginal(); }));
    column->addWidget(text(m_showOriginal ? item.raw.value_or(QString()) : item.text, 13.5));
    m_column->addWidget(new DetailCard(DetailCard::Fill::transcript, content));
    m_column->addStretch(1);
}
