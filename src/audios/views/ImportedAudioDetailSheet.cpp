/*
 * Shows one imported voice note as a column of cards that is rebuilt whole whenever something
 * changes. The constructor sets up the modal card and its scrolling body, and from then on the
 * synced signal, the summarizer's changed signal and the original/transcript switch all lead to
 * render(). What is drawn comes from current(), the synced copy once one was found and the opened
 * one before that, while shownCards() decides which cards appear from that item and the
 * summarizer's running and failed items. The small widgets at the top are the pieces render()
 * assembles. Buttons either call back into the sheet or emit a signal to its owner.
 */
#include "audios/views/ImportedAudioDetailSheet.h"

#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudiosSectionRules.h"
#include "audios/views/AudiosSignIn.h"
#include "core/Localization.h"
#include "platform/Text.h"
#include "uikit/KitItemKey.h"
#include "uikit/QVArcSpinner.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVModalCard.h"
#include "uikit/QVTheme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// A card of the sheet, radius 12, filled or stroked by the scheme's rule for its kind.
class DetailCard final : public QWidget {
public:
    // Only prompt is drawn as an outline; the other three are filled.
    enum class Fill { summary, transcript, failure, prompt };
    DetailCard(Fill fill, QWidget* content, QMargins padding = QMargins(16, 16, 16, 16))
        : m_fill(fill)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(padding);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        if (m_fill == Fill::prompt) {
            painter.setPen(QPen(theme.divider(), 1));
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset keeps the 1-wide pen inside the widget: at a width of 100 the
            // path runs from 0.5 to 99.5 and the line covers 0 to 100, where an uninset path would
            // lose half its stroke to clipping.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
            return;
        }
        QColor fill;
        // The summary keeps one tint in both schemes, a little stronger on dark. Failure and
        // transcript look the same on dark and differ only on light, at 0.05 against 0.07.
        if (m_fill == Fill::summary)
            fill = QColor::fromRgbF(0.498f, 0.659f, 0.800f, theme.isDark() ? 0.20f : 0.16f);
        else if (m_fill == Fill::failure)
            fill = theme.isDark() ? theme.settingsCardColor() : theme.textAt(0.05);
        else
            fill = theme.isDark() ? theme.settingsCardColor() : theme.textAt(0.07);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    Fill m_fill;
};

// A symbol on its own, in muted text.
class MutedSymbol final : public QWidget {
public:
    MutedSymbol(QString symbol, double points)
        : m_symbol(std::move(symbol))
        , m_points(points)
    {
        // Leaves about 3 around the symbol on each side: 14 points give a box of 20 by 20.
        setFixedSize(int(points) + 6, int(points) + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        KitPaint::symbol(painter, m_symbol, QRectF(rect()).center(), m_points, theme.textAt(0.64), 1.0);
    }

private:
    QString m_symbol;
    double m_points;
};

// A caps label with a symbol and, at its end, an optional text button in the accent colour: a key laid over the
// button gives it to Tab, Space and Return and to screen readers.
class HeaderRow final : public QWidget {
public:
    HeaderRow(QString symbol, QString label, QString button, std::function<void()> action)
        : m_symbol(std::move(symbol))
        , m_label(std::move(label))
        , m_button(std::move(button))
        , m_action(std::move(action))
    {
        setFixedHeight(18);
        // An empty button text makes the row a plain label: no key is created, m_key stays null
        // and the mouse handlers let clicks through.
        if (!m_button.isEmpty()) {
            m_key = new KitItemKey(QAccessible::Button, KitControl::Arrows::none, this);
            m_key->setItem({ m_button, std::nullopt, 6 });
            connect(m_key, &KitItemKey::activated, this, [this] {
                if (m_action)
                    m_action();
            });
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The button hangs on the right edge, so its key has to move with each change of width.
        if (m_key)
            m_key->setGeometry(buttonRect().toAlignedRect());
    }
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
    // Qt hands mouse events over already accepted, so the label case has to refuse the press
    // explicitly for it to reach the parent.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(!m_button.isEmpty()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Without a button the row is a label: the click belongs to what lies under it.
        event->setAccepted(!m_button.isEmpty());
        // The release point decides: sliding off the button before letting go cancels the click.
        if (!m_button.isEmpty() && m_action && buttonRect().contains(event->position()))
            m_action();
    }

private:
    // The button's area for the mouse and the key: the text's width plus 6 to its left, over the
    // full height. In a row 500 wide a text of 100 gives x = 394 and a width of 106, ending at the
    // right edge. The font must be the one paintEvent() draws the button with, or the area no
    // longer matches the text.
    [[nodiscard]] QRectF buttonRect() const
    {
        const double text = QFontMetricsF(KitPaint::systemFont(12, QFont::Medium)).horizontalAdvance(m_button);
        return { width() - text - 6, 0, text + 6, double(height()) };
    }

    KitItemKey* m_key = nullptr;
    QString m_symbol;
    QString m_label;
    QString m_button;
    std::function<void()> m_action;
};

} // namespace

ImportedAudioDetailSheet::ImportedAudioDetailSheet(
    AudioItemWire opened, std::shared_ptr<AudiosSyncer> syncer, QWidget* parent)
    : QWidget(parent)
    , m_opened(std::move(opened))
    , m_syncer(std::move(syncer))
    , m_signIn(std::make_shared<NullAudiosSignIn>())
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // A limit, not a fixed height: short content keeps the sheet small, and longer content
    // scrolls, without visible bars.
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
    m_card = new QVModalCard({ displayTitle(m_opened), subtitleOf(m_opened),
                                 translate(QStringLiteral("Copia il testo"), QStringLiteral("Copy text")),
                                 translate(QStringLiteral("Chiudi"), QStringLiteral("Close")) },
        600, scroll, this);
    m_card->setOnCancel([this] { Q_EMIT closeRequested(); });
    m_card->setOnConfirm([this] { copyText(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    // Queued, so the rebuild runs later from the event loop and not inside the syncer's own emit.
    // With the sheet as receiver, the connection ends when the sheet is destroyed.
    if (m_syncer)
        connect(
            m_syncer.get(), &AudiosSyncer::synced, this, &ImportedAudioDetailSheet::refreshLive, Qt::QueuedConnection);
    // Fills the body for the first time and picks up a synced copy if there already is one. It has
    // to come after m_card and m_column are set, as it uses both.
    refreshLive();
}

QString ImportedAudioDetailSheet::subtitleOf(const AudioItemWire& item)
{
    return AudiosSectionRules::metaLine(
        QDateTime::fromMSecsSinceEpoch(item.created_at, QTimeZone::utc()), item.duration_sec);
}

// The item's own title wins over the summary's, and a blank one counts as missing: a title of two
// spaces with the summary title "Lunch" gives "Lunch". With neither, a generic name is used.
QString ImportedAudioDetailSheet::displayTitle(const AudioItemWire& item)
{
    for (const auto& candidate : { item.title, item.summary_title })
        if (candidate && !Text::trimWhitespace(*candidate).isEmpty())
            return Text::trimWhitespace(*candidate);
    return translate(QStringLiteral("Audio importato"), QStringLiteral("Imported audio"));
}

// Compared without outer whitespace, so an original that differs from the transcript only by a
// final line break offers no switch.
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

// Only the flag changes; render() redraws from it and shownText() reads it too, so Copy follows
// the switch.
void ImportedAudioDetailSheet::toggleOriginal()
{
    m_showOriginal = !m_showOriginal;
    render();
}

void ImportedAudioDetailSheet::copyText()
{
    Q_EMIT copyRequested(shownText());
}

// Looks the item up by the opened id and keeps its own copy of it. If the list no longer has the
// item, the last copy found stays, so an open sheet does not go blank; without a syncer the opened
// item is simply drawn again.
void ImportedAudioDetailSheet::refreshLive()
{
    if (m_syncer)
        for (const AudioItemWire& item : m_syncer->importedAudios())
            if (item.id == m_opened.id) {
                m_live = item;
                break;
            }
    m_card->setHeader(displayTitle(current()), subtitleOf(current()));
    render();
}

void ImportedAudioDetailSheet::setSummarizer(
    std::shared_ptr<ImportedAudioSummarizer> summarizer, std::shared_ptr<AudiosSignIn> signIn)
{
    // Without this, a replaced summarizer that is still alive elsewhere would keep redrawing the
    // sheet.
    if (m_summarizer)
        disconnect(m_summarizer.get(), nullptr, this, nullptr);
    m_summarizer = std::move(summarizer);
    // m_signIn is never left null, here or in the constructor, because the sign-in button calls it
    // without a check.
    m_signIn = signIn ? std::move(signIn) : std::make_shared<NullAudiosSignIn>();
    if (m_summarizer)
        connect(m_summarizer.get(), &ImportedAudioSummarizer::changed, this, [this] { render(); });
    render();
}

// Sends the newest copy of the item, and does nothing without a summarizer. Progress and failure
// come back through the changed signal, but the summary's text is read from current(), so a new
// one shows once refreshLive() has picked it up.
void ImportedAudioDetailSheet::summarize()
{
    if (m_summarizer)
        m_summarizer->summarizeImportedAudio(current());
}

bool ImportedAudioDetailSheet::isSummarizing() const
{
    return m_summarizer && m_summarizer->running().contains(current().id);
}

std::optional<ImportedAudioAIFailure> ImportedAudioDetailSheet::failure() const
{
    if (m_summarizer)
        if (const auto found = m_summarizer->failures().find(current().id); found != m_summarizer->failures().end())
            return *found;
    return std::nullopt;
}

// Whitespace alone counts as no transcript; in that case neither "Summarize" nor "Summarize again"
// is offered.
bool ImportedAudioDetailSheet::hasTranscript() const
{
    return !Text::trimWhitespace(current().text).isEmpty();
}

// A running summary takes the place of the old one and hides both failure and prompt. Otherwise an
// existing summary stays visible beside a failure: when summarizing again fails, the result is
// summary, failure, transcript. The prompt needs a transcript, a summarizer and neither summary
// nor failure. The transcript card always closes the list.
QStringList ImportedAudioDetailSheet::shownCards() const
{
    const bool running = isSummarizing();
    const bool summary = current().summary && !Text::trimWhitespace(*current().summary).isEmpty();
    QStringList cards;
    if (running)
        cards << QStringLiteral("running");
    else if (summary)
        cards << QStringLiteral("summary");
    if (failure() && !running)
        cards << QStringLiteral("failure");
    else if (!summary && !running && hasTranscript() && m_summarizer)
        cards << QStringLiteral("prompt");
    cards << QStringLiteral("transcript");
    return cards;
}

void ImportedAudioDetailSheet::render()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // Hidden at once: a deferred deletion would still paint until the event loop runs.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deferred because render() can be running from a click on one of these very widgets:
            // the header's switch calls toggleOriginal(), and its handler is still on the call
            // stack.
            widget->deleteLater();
        }
        // takeAt() passes ownership of the layout item to the caller, and deleting that item
        // leaves its widget alone. The closing stretch is an item with no widget.
        delete item;
    }
    const AudioItemWire& item = current();
    const auto text = [](const QString& value, double points) {
        return new KitText(
            value, KitPaint::systemFont(points), [](const QVTheme& t) { return t.text(); }, true);
    };
    const auto row = [](QWidget* content, int spacing) {
        auto* layout = new QHBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        return layout;
    };
    const auto softButton = [this](const QString& label, std::function<void()> action) {
        auto* button = new QVButton(label, { ButtonLook::Style::soft, true, false, false });
        button->setAction(std::move(action));
        // Keeps the button at its own size, so the text beside it gets the remaining width.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return button;
    };
    // Asked once, so the whole pass works from one answer. The blocks below follow the same order
    // as the list.
    const QStringList cards = shownCards();
    if (cards.contains(QStringLiteral("running"))) {
        auto* content = new QWidget;
        QHBoxLayout* line = row(content, 10);
        line->addWidget(new QVArcSpinner(16));
        line->addWidget(new KitText(translate(QStringLiteral("Sto riassumendo…"), QStringLiteral("Summarising…")),
            KitPaint::systemFont(13.5, QFont::Medium), [](const QVTheme& t) { return t.textAt(0.64); }));
        line->addStretch(1);
        m_column->addWidget(new DetailCard(DetailCard::Fill::summary, content));
    }
    if (cards.contains(QStringLiteral("summary"))) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(
            new HeaderRow(QStringLiteral("sparkles"), translate(QStringLiteral("RIASSUNTO"), QStringLiteral("SUMMARY")),
                hasTranscript() && m_summarizer
                    ? translate(QStringLiteral("Riassumi di nuovo"), QStringLiteral("Summarize again"))
                    : QString(),
                [this] { summarize(); }));
        column->addWidget(text(Text::trimWhitespace(item.summary.value_or(QString())), 14));
        m_column->addWidget(new DetailCard(DetailCard::Fill::summary, content));
    }
    if (cards.contains(QStringLiteral("failure"))) {
        // The failure card is listed only when failure() has a value, which is what allows the
        // direct dereference.
        const ImportedAudioAIFailure cause = *failure();
        auto* content = new QWidget;
        QHBoxLayout* line = row(content, 12);
        line->addWidget(new MutedSymbol(QStringLiteral("exclamationmark.circle"), 14));
        line->addWidget(text(ImportedAudioAI::message(cause), 13), 1);
        line->addSpacing(8);
        // Signing in comes before retrying when both would apply. A cause that is neither shows
        // its message with no button.
        if (ImportedAudioAI::needsSignIn(cause))
            line->addWidget(softButton(
                translate(QStringLiteral("Accedi"), QStringLiteral("Sign in")), [this] { m_signIn->openSignIn(); }));
        else if (ImportedAudioAI::isRetryable(cause))
            line->addWidget(
                softButton(translate(QStringLiteral("Riprova"), QStringLiteral("Try again")), [this] { summarize(); }));
        m_column->addWidget(new DetailCard(DetailCard::Fill::failure, content, QMargins(16, 12, 16, 12)));
    }
    if (cards.contains(QStringLiteral("prompt"))) {
        auto* content = new QWidget;
        QHBoxLayout* line = row(content, 12);
        line->addWidget(new KitText(
                            translate(QStringLiteral("Un riassunto breve e un titolo, scritti dall'AI dalla "
                                                     "trascrizione."),
                                QStringLiteral("A short summary and a title, written by AI from the transcript.")),
                            KitPaint::systemFont(13), [](const QVTheme& t) { return t.textAt(0.64); }, true),
            1);
        line->addSpacing(8);
        line->addWidget(
            softButton(translate(QStringLiteral("Riassumi"), QStringLiteral("Summarize")), [this] { summarize(); }));
        m_column->addWidget(new DetailCard(DetailCard::Fill::prompt, content, QMargins(16, 12, 16, 12)));
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Stays empty when the original adds nothing to the transcript, which turns the header into a
    // plain label.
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
    // Takes up any spare height, so the cards stay at the top and are not stretched.
    m_column->addStretch(1);
}
