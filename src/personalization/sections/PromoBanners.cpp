/*
 * Lays out a promotional banner, with a styled title, a paragraph, a block of samples and a
 * floating close button over a painted backdrop, and makes its snippet and dictionary variants. A
 * factory creates an empty samples widget, gives it to the banner, then fills it, because the
 * handlers inside need the banner to exist. Clicks leave as the banner's own signals: it neither
 * closes itself nor stores a word or snippet, so its user must connect to them.
 */
#include "personalization/sections/PromoBanners.h"

#include "core/Localization.h"
#include "personalization/sections/SectionParts.h"
#include "uikit/DisplayFonts.h"
#include "uikit/InterfaceDirection.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"

#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Near-black, about 20, 21, 22 out of 255, for text on the light chips; kCream, about 244, 240,
// 231, fills the add buttons.
const QColor kInk = QColor::fromRgbF(0.078f, 0.082f, 0.086f);
const QColor kCream = QColor::fromRgbF(0.957f, 0.941f, 0.906f);

// Joins the three title parts with nothing between them, so the spaces belong to the texts: "The
// stuff ", "you" and " shouldn’t have to re-type." A translation must keep its own spaces at the
// joins.
QString titleHtml(const SectionPromoBanner::Frame& frame)
{
    // Just the family names go into the HTML. The size and letter spacing come from the font the
    // constructor sets on the label.
    const QString plain = displayTitleFont(30).family();
    const QString italic = displayItalicFont(30).family();
    const auto span = [](const QString& family, const QString& text, bool isItalic) {
        // Escaping makes a < or & in a title show as itself. Passing the three strings to one
        // arg() call replaces the markers in a single pass, so a %1 inside a title is left as it
        // is.
        return QStringLiteral("<span style=\"font-family:'%1';%2\">%3</span>")
            .arg(family, isItalic ? QStringLiteral("font-style:italic;") : QString(), text.toHtmlEscaped());
    };
    // The paragraph takes the interface language's direction, not its first word's: an Arabic title may
    // start with the program's Latin name.
    const QString dir = interfaceDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
    return QStringLiteral("<div dir=\"%1\">").arg(dir) + span(plain, frame.title1, false)
        + span(italic, frame.titleItalic, true) + span(plain, frame.title3, false) + QStringLiteral("</div>");
}

// A plain button around a row: the whole rectangle takes the click, Space and Return; the chips it holds only show.
class ClickRow final : public KitControl {
public:
    explicit ClickRow(std::function<void()> action)
        : KitControl(QAccessible::Button)
        , m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }
    void press() override { m_action(); }

protected:
    // The click counts on release, and a release outside the row does nothing, so a press can be
    // called off by dragging away.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()))
            press();
    }
    // The row paints no background of its own, so the banner's backdrop shows between its chips.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), 12));
    }

private:
    std::function<void()> m_action;
};
} // namespace

// samples goes into the column and so becomes the banner's child, deleted with it. It may still be
// empty here, as the factories fill it afterwards. The frame is copied because paintEvent needs
// its illustration and veil values later.
SectionPromoBanner::SectionPromoBanner(const Frame& frame, QWidget* samples, QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
{
    // Its texts are in the interface language of its making: it reads in that language's direction.
    setLayoutDirection(interfaceDirection());
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(28, 28, 28, 28);
    m_column->setSpacing(16);
    auto* title = new QLabel(titleHtml(frame));
    // Styled words, no links: nothing in it to click.
    title->setTextInteractionFlags(Qt::NoTextInteraction);
    // An italic word that starts a wrapped line leans past the line's start: room for its slant.
    title->setContentsMargins(4, 0, 4, 0);
    title->setTextFormat(Qt::RichText);
    title->setWordWrap(true);
    QFont titleFont = displayTitleFont(30);
    // The spacing is in pixels and negative: it draws the large letters 0.9 closer together.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.9);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The room kept for the close button, on the trailing side, mirrors with the layout.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->addWidget(title, 1);
    // With the column's margin of 28, the title label ends 68 from the trailing edge. The close
    // box starts 18 from that edge, so it has 50 of width before it meets the title.
    titleRow->addSpacing(40);
    m_column->addLayout(titleRow);
    // The kit's text keeps room for its lines' ink (a right-to-left line's last letter sweeps out past its end);
    // its height follows its width, not its narrowest form. No maximum width: a wrapping text under one is
    // measured at the full width and comes out cut. The gap on its trailing side mirrors with the layout.
    auto* paragraph = new KitText(
        frame.paragraph, KitPaint::systemFont(15), [](const QVTheme&) { return QColor(255, 255, 255, 230); }, true);
    paragraph->setMinimumSize(1, 1);
    auto* paragraphRow = new QHBoxLayout;
    paragraphRow->setSpacing(0);
    paragraphRow->addWidget(paragraph, 1);
    paragraphRow->addSpacing(40);
    m_column->addLayout(paragraphRow);
    m_column->addWidget(samples);

    auto* close = new InkSymbolButton(
        QStringLiteral("xmark"), 12, [](const QVTheme&) { return QColor(255, 255, 255, 230); }, this);
    // The box is a child of the banner but not in the column, so it floats over the content and
    // takes no row of its own. m_close holds the box, not the button, so moving it moves both.
    auto* closeBox = new RoundedBox(
        close, 7, 13, [](const QVTheme&) { return QColor(255, 255, 255, 46); }, {}, 1, this);
    close->setAccessibleName(translate(QStringLiteral("Chiudi"), QStringLiteral("Close")));
    connect(close, &InkSymbolButton::triggered, this, &SectionPromoBanner::closeRequested);
    m_close = closeBox;
    // No layout sizes the box, so it takes its size here; resizeEvent needs that width to place
    // it.
    m_close->adjustSize();
}

// Reports which of the banner's signals have a listener at the moment of the call, so it tells
// something useful only after the user has made the connections. The two picked signals share one
// entry, since the snippet banner emits snippetPicked and the dictionary banner wordPicked: a
// listener on either fills it.
SlotInventory SectionPromoBanner::slotInventory() const
{
    const auto heard = [this](const QMetaMethod& signal) { return isSignalConnected(signal); };
    return SlotInventory("SectionPromoBanner")
        .slot("closeRequested", heard(QMetaMethod::fromSignal(&SectionPromoBanner::closeRequested)))
        .slot("addRequested", heard(QMetaMethod::fromSignal(&SectionPromoBanner::addRequested)))
        .slot("picked",
            heard(QMetaMethod::fromSignal(&SectionPromoBanner::wordPicked))
                || heard(QMetaMethod::fromSignal(&SectionPromoBanner::snippetPicked)));
}

// The wrapping title and paragraph make the height depend on the width. The layout takes off its
// own margins, so pass the whole banner's width: 860 leaves 804 for the column and 764 for the
// paragraph beside its gap of 40.
int SectionPromoBanner::heightForWidth(int width) const
{
    return m_column->heightForWidth(width);
}

void SectionPromoBanner::resizeEvent(QResizeEvent*)
{
    // Top right, or top left when the banner reads from the right.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // At a width of 860 with a box 30 wide, the left edge lands at 860 - 18 - 30 = 812; read from
    // the right, it is 18.
    m_close->move(rtl ? 18 : width() - 18 - m_close->width(), 18);
    // The column's widgets are siblings of the box, so it is raised to stay visible and clickable
    // where they overlap.
    m_close->raise();
}

void SectionPromoBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two colours are the same for both banners; the illustration and the veil's two values
    // come from the frame.
    paintBannerBackdrop(painter, QRectF(rect()),
        { m_frame.illustration, QColor::fromRgbF(0.169f, 0.180f, 0.165f), QColor::fromRgbF(0.290f, 0.275f, 0.251f),
            m_frame.veilStart, m_frame.veilEnd, false });
}

// Built anew at each call, so the texts follow the language in force then. The list order is the
// order of the rows.
QList<SnippetExample> snippetPromoExamples()
{
    return {
        { translate(QStringLiteral("il mio LinkedIn"), QStringLiteral("my LinkedIn")),
            QStringLiteral("https://profili.example/in/il-tuo-nome") },
        { translate(QStringLiteral("prompt riscrittura"), QStringLiteral("rewrite prompt")),
            translate(QStringLiteral("Riscrivi questo testo in modo più conciso…"),
                QStringLiteral("Rewrite this to be more concise…")) },
        { translate(QStringLiteral("email di presentazione"), QStringLiteral("intro email")),
            translate(QStringLiteral("Ciao, mi farebbe piacere trovare un momento per parlarne…"),
                QStringLiteral("Hey, would love to find some time to chat later…")) },
    };
}

SectionPromoBanner* makeSnippetPromoBanner()
{
    const SectionPromoBanner::Frame frame { translate(QStringLiteral("Ciò che "), QStringLiteral("The stuff ")),
        translate(QStringLiteral("tu"), QStringLiteral("you")),
        translate(QStringLiteral(" non dovresti riscrivere."), QStringLiteral(" shouldn’t have to re-type.")),
        translate(
            QStringLiteral("Salva il testo che digiti spesso — un’email, una presentazione, un prompt — poi pronuncia "
                           "una parola per inserirlo all’istante."),
            QStringLiteral(
                "Save text you type often — an email, intro, or prompt — then say a word to drop it in instantly.")),
        QStringLiteral("ill-desk"), 0.58, 0.28 };
    auto* samples = new QWidget;
    // The banner comes before the rows because their actions capture it. The plain pointer stays
    // valid for them: the rows sit inside samples, which the banner owns.
    auto* banner = new SectionPromoBanner(frame, samples);
    auto* column = new QVBoxLayout(samples);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(10);
    const QColor chipFill(255, 255, 255, 199);
    for (const SnippetExample& example : snippetPromoExamples()) {
        // example is captured by value: the list is a temporary that ends with the loop, while the
        // row's action runs much later.
        auto* row = new ClickRow([banner, example] { Q_EMIT banner->snippetPicked(example.name, example.text); });
        row->setToolTip(translate(QStringLiteral("Usa questo esempio"), QStringLiteral("Use this example")));
        // Gives a screen reader the row as one button, such as “rewrite prompt”, the arrow and the
        // full text, even where the chip on screen cuts that text short.
        row->setAccessibleName(QStringLiteral("“") + example.name + QStringLiteral("” ") + onwardArrow()
            + QLatin1Char(' ') + example.text);
        row->setAccessibleDescription(row->toolTip());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        QFont italic = KitPaint::systemFont(15);
        italic.setItalic(true);
        auto* name = new ChipButton(QStringLiteral("“") + example.name + QStringLiteral("”"), italic, kInk, chipFill);
        // A chip is itself a button and would take the click. Letting the mouse through hands it
        // to the row, and refusing focus leaves the row as the single Tab stop. The text chip
        // below needs the same pair.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->setFocusPolicy(Qt::NoFocus);
        line->addWidget(name);
        auto* arrow = new QLabel(onwardArrow());
        arrow->setFont(KitPaint::systemFont(13, QFont::DemiBold));
        arrow->setStyleSheet(QStringLiteral("color: rgba(255,255,255,217); background: transparent;"));
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(arrow);
        auto* text = new ChipButton(example.text, KitPaint::systemFont(15), kInk, chipFill);
        text->setMaximumTextWidth(360);
        // The example's text is elided: in a narrow window it gives up more of its words, so the row fits.
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->setFocusPolicy(Qt::NoFocus);
        line->addWidget(text);
        // Spare width goes after the chips, which keeps them together at the row's start.
        line->addStretch(1);
        column->addWidget(row);
    }
    auto* add = new ChipButton(translate(QStringLiteral("Aggiungi nuovo snippet"), QStringLiteral("Add new snippet")),
        KitPaint::systemFont(15, QFont::Medium), kInk, kCream);
    QObject::connect(add, &ChipButton::triggered, banner, &SectionPromoBanner::addRequested);
    // Adds 4 to the column's spacing of 10, setting the button a little apart from the examples.
    column->addSpacing(4);
    // The alignment keeps the button at its own width instead of filling the column. Qt mirrors
    // AlignLeft in a right-to-left layout, so it stays on the leading side.
    column->addWidget(add, 0, Qt::AlignLeft);
    return banner;
}

// chips are the words offered, shown in the given order after the add button. An empty list leaves
// that button alone, and a repeated word gets a chip for each occurrence.
SectionPromoBanner* makeDictionaryPromoBanner(const QStringList& chips)
{
    const SectionPromoBanner::Frame frame { translate(
                                                QStringLiteral("Quenvale scrive "), QStringLiteral("Quenvale writes ")),
        translate(QStringLiteral("come te"), QStringLiteral("the way you do")), QStringLiteral("."),
        translate(
            QStringLiteral("Quenvale impara le tue parole e i tuoi nomi — da solo o a mano. Aggiungi nomi propri, "
                           "gergo aziendale, clienti o termini tecnici: li scriverà esattamente così. Condividili "
                           "con i colleghi dalla scheda Team."),
            QStringLiteral(
                "Quenvale learns your unique words and names — automatically or manually. Add personal terms, "
                "company jargon, client names or industry-specific lingo: it will write them exactly like "
                "this. Share them with your colleagues from the Team tab.")),
        QStringLiteral("ill-cafe"), 0.62, 0.3 };
    auto* samples = new QWidget;
    auto* banner = new SectionPromoBanner(frame, samples);
    auto* wrap = new QVWrap(10, samples);
    auto* add = new ChipButton(translate(QStringLiteral("Aggiungi parola"), QStringLiteral("Add new word")),
        KitPaint::systemFont(15, QFont::Medium), kInk, kCream);
    QObject::connect(add, &ChipButton::triggered, banner, &SectionPromoBanner::addRequested);
    wrap->addWidget(add);
    for (const QString& word : chips) {
        auto* chip = new ChipButton(word, KitPaint::systemFont(15), kInk, QColor(255, 255, 255, 184));
        chip->setToolTip(translate(QStringLiteral("Aggiungi «") + word + QStringLiteral("» al dizionario"),
            QStringLiteral("Add “") + word + QStringLiteral("” to the dictionary")));
        // word is copied because the handler outlives the loop. With banner as the context object,
        // the connection ends when the banner is destroyed. The click just announces the word;
        // adding it is up to the listener.
        QObject::connect(chip, &ChipButton::triggered, banner, [banner, word] { Q_EMIT banner->wordPicked(word); });
        wrap->addWidget(chip);
    }
    return banner;
}
