/*
 * Shows the snippets page and runs the sheet that adds a snippet. The model holds the data, and
 * rebuild() throws the page's body away and makes it again from the model's list after an account
 * switch, a save, a removal or the closing of the banner. The New button, the banner's add and its
 * examples all lead to openEditor(), which keeps the draft in m_newTrigger and m_newText while the
 * user types. confirmEditor() saves that draft and closes the sheet. Rebuilds that follow a click
 * wait for the event loop, so that the click's handler has returned first.
 */
#include "personalization/sections/SnippetsSectionView.h"

#include "core/SettingChanges.h"
#include "core/AccountScope.h"
#include "core/Localization.h"
#include "personalization/sections/PromoBanners.h"
#include "personalization/sections/SectionParts.h"
#include "platform/UserDefaults.h"
#include "uikit/blocks/MainPageHeader.h"
#include "uikit/blocks/MainSectionScroll.h"
#include "uikit/blocks/SheetOverlay.h"
#include "uikit/InterfaceDirection.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/KitTextField.h"
#include "uikit/QVButton.h"
#include "uikit/QVModalCard.h"
#include "uikit/QVToastCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kCounterRed = QColor::fromRgbF(0.898f, 0.282f, 0.302f);

// One line of secondary text cut at the end to the width it gets, in the scheme it is drawn in.
class ElidedText final : public QWidget {
public:
    ElidedText(const QString& text, const QFont& font)
        : m_text(text)
        , m_font(font)
    {
        // Ignoring the width hint keeps a long text from widening its row; it takes what the
        // layout has left.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(font).height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(QVTheme(QVTheme::schemeOf(this)).textAt(0.64));
        painter.drawText(
            rect(), Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QFont m_font;
};

// The expansion box: a plain editor on the surface colour inside a rounded outline, with its placeholder.
class TextBox final : public QWidget {
public:
    TextBox(const QString& text, std::function<void(const QString&)> changed)
    {
        setFixedHeight(190);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        m_editor = new QPlainTextEdit(text);
        m_editor->setFrameStyle(QFrame::NoFrame);
        m_editor->setFont(KitPaint::systemFont(13.5));
        m_editor->setPlaceholderText(translate(
            QStringLiteral("Testo da inserire quando lo pronunci"), QStringLiteral("Text to insert when you say it")));
        // The editor draws no background of its own, so that the surface painted by paintEvent()
        // shows through.
        m_editor->viewport()->setAutoFillBackground(false);
        m_editor->setStyleSheet(QStringLiteral("background: transparent;"));
        layout->addWidget(m_editor);
        // Connected once the starting text is in place, so changed hears only later edits.
        QObject::connect(
            m_editor, &QPlainTextEdit::textChanged, this, [this, changed] { changed(m_editor->toPlainText()); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of the 1.5 stroke, so that the outline is not cut at the widget's edge.
        const QPainterPath shape = KitPaint::rounded(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12);
        KitPaint::fillAndStroke(painter, shape, theme.surface(), theme.textAt(0.75), 1.5);
        // The editor takes its colours from a palette, so they are set again at each paint to
        // follow a change of scheme.
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Text, theme.text());
        palette.setColor(QPalette::PlaceholderText, theme.textAt(0.4));
        m_editor->setPalette(palette);
    }

private:
    QPlainTextEdit* m_editor;
};
} // namespace

SnippetsSectionView::SnippetsSectionView(UserDefaults& defaults, std::optional<QList<SnippetsModel::Pair>> demoSnippets,
    QWidget* parent, std::function<QString()> path)
    : QWidget(parent)
    , m_model(defaults, std::move(demoSnippets), std::move(path))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new MainSectionScroll(this);
    layout->addWidget(m_scroll);
    auto* add = new QVButton(
        translate(QStringLiteral("Nuovo"), QStringLiteral("New")), { ButtonLook::Style::primary, false, false, false });
    // Opens with the draft as it stands, which is empty after a cancel or a confirm.
    add->setAction([this] { openEditor(m_newTrigger, m_newText); });
    m_scroll->addBlock(
        new MainPageHeader(translate(QStringLiteral("Snippet"), QStringLiteral("Snippets")), false, add));
    // The body is a widget of its own so that rebuild() can empty it without touching the header
    // or the scroll area.
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(MainSectionScroll::spacing);
    m_scroll->addBlock(m_body);
    onAccountSwitched(
        defaults, this,
        [this] {
            // load() asks for the path again, so by default this reads the file of the account now
            // signed in. The connection is queued, so it runs after the code that announced the
            // switch has returned.
            m_model.load();
            rebuild();
        },
        Qt::QueuedConnection);
    m_model.load();
    rebuild();
}

QWidget* SnippetsSectionView::sheet() const
{
    return m_sheet ? m_sheet->sheet() : nullptr;
}

void SnippetsSectionView::rebuild()
{
    // Deleting a layout item leaves its widget alive, so the two are freed apart. The widget goes
    // through deleteLater() because one of its handlers may still be running.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (m_showBanner) {
        SectionPromoBanner* banner = makeSnippetPromoBanner();
        connect(banner, &SectionPromoBanner::addRequested, this, [this] { openEditor({}, {}); });
        connect(banner, &SectionPromoBanner::snippetPicked, this,
            [this](const QString& trigger, const QString& text) { openEditor(trigger, text); });
        connect(banner, &SectionPromoBanner::closeRequested, this, [this] {
            m_showBanner = false;
            // The banner is still sending this signal, so it must not be replaced until the
            // handler is done.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        m_bodyLayout->addWidget(banner);
    }
    const auto& snippets = m_model.snippets();
    if (snippets.isEmpty()) {
        auto* empty = new KitText(
            translate(QStringLiteral("Nessuno snippet ancora. Creane uno con «Nuovo»."),
                QStringLiteral("No snippets yet. Create one with \"New\".")),
            KitPaint::systemFont(13), [](const QVTheme& t) { return t.textAt(0.64); }, true);
        empty->setContentsMargins(0, 30, 0, 30);
        m_bodyLayout->addWidget(empty);
        return;
    }
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const SnippetsModel::Pair& pair : snippets) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 14, 4, 14);
        line->setSpacing(10);
        line->addWidget(new KitText(
            pair.trigger, KitPaint::systemFont(14, QFont::Medium), [](const QVTheme& t) { return t.text(); }));
        line->addWidget(
            new KitText(onwardArrow(), KitPaint::systemFont(11), [](const QVTheme& t) { return t.textAt(0.4); }));
        // Line breaks become spaces in this copy only, to fit one row; the stored text keeps them.
        QString oneLine = pair.text;
        oneLine.replace(u'\n', u' ');
        line->addWidget(new ElidedText(oneLine, KitPaint::systemFont(14)), 1);
        auto* remove = new InkSymbolButton(
            QStringLiteral("xmark.circle.fill"), 15, [](const QVTheme& t) { return t.textAt(0.4); });
        // A copy for the handler to keep: pair refers into the model's list, which remove()
        // replaces when it loads again.
        const QString trigger = pair.trigger;
        remove->setAccessibleName(translate(QStringLiteral("Rimuovi"), QStringLiteral("Remove")));
        remove->setLabelText(trigger);
        connect(remove, &InkSymbolButton::triggered, this, [this, trigger] {
            // The body is rebuilt after an error as well, since the model has loaded its list
            // again either way.
            if (const auto error = m_model.remove(trigger))
                QVToastCenter::shared().showToast(*error, QVToastCenter::Kind::off);
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        line->addWidget(remove);
        column->addWidget(row);
    }
    m_bodyLayout->addWidget(list);
}

void SnippetsSectionView::openEditor(const QString& trigger, const QString& text)
{
    // closeEditor() must leave the draft alone: the New button passes m_newTrigger and m_newText
    // themselves by reference, and clearing them here would empty the arguments before they are
    // used.
    closeEditor();
    m_newTrigger = trigger;
    m_newText = text;
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* field = new KitTextField(FieldLook::Kind::modal,
        translate(QStringLiteral("Nome (es. «mia email»)"), QStringLiteral("Name (e.g. \"my email\")")));
    field->setText(trigger);
    field->setFocusWhenShown(true);
    column->addWidget(field);
    auto* counter = new KitText(QString(), KitPaint::systemFont(11.5), [](const QVTheme& t) { return t.textAt(0.4); });
    auto* card
        = new QVModalCard({ translate(QStringLiteral("Aggiungi snippet"), QStringLiteral("Add snippet")), QString(),
                              translate(QStringLiteral("Aggiungi snippet"), QStringLiteral("Add snippet")),
                              translate(QStringLiteral("Annulla"), QStringLiteral("Cancel")) },
            560, form);
    // Reads the draft from the members and not from the widgets, so each edit handler must store
    // its value before it calls this.
    const auto refresh = [this, card, counter] {
        const qsizetype count = SnippetsModel::characterCount(m_newText);
        // The 4000 shown is written out apart from snippetTextLimit, so the two must change
        // together.
        counter->setText(QString::number(count) + QStringLiteral("/4000"));
        // At 4000 the counter stays grey and the snippet can be saved; at 4001 it turns red and
        // the confirm button is disabled.
        const bool over = count > SnippetsModel::snippetTextLimit;
        counter->setInk([over](const QVTheme& t) { return over ? kCounterRed : t.textAt(0.4); });
        card->setConfirmDisabled(!SnippetsModel::canSave(m_newTrigger, m_newText));
    };
    auto* box = new TextBox(text, [this, refresh](const QString& value) {
        m_newText = value;
        refresh();
    });
    column->addWidget(box);
    column->addWidget(counter, 0, Qt::AlignRight);
    // The card is the context object, so the connection ends with it and refresh is not run from
    // here on a card that is gone.
    connect(field, &QLineEdit::textChanged, card, [this, refresh](const QString& value) {
        m_newTrigger = value;
        refresh();
    });
    // Setting the starting texts called neither handler, so the counter and the button get their
    // first state here.
    refresh();
    card->setOnCancel([this] {
        // The sheet is only marked for deletion, so the card that runs this callback still exists
        // while the draft is cleared.
        closeEditor();
        m_newTrigger.clear();
        m_newText.clear();
    });
    card->setOnConfirm([this] { confirmEditor(); });
    m_sheet = new SheetOverlay(card, this);
    m_sheet->show();
}

void SnippetsSectionView::confirmEditor()
{
    // Checked again here, so that saving does not rest on the button's state alone.
    if (!SnippetsModel::canSave(m_newTrigger, m_newText))
        return;
    // The sheet closes after an error too: a change the disk refused is already in the model's
    // list, and the rebuild below shows it.
    if (const auto error = m_model.save(m_newTrigger, m_newText))
        QVToastCenter::shared().showToast(*error, QVToastCenter::Kind::off);
    m_newTrigger.clear();
    m_newText.clear();
    closeEditor();
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void SnippetsSectionView::closeEditor()
{
    // Cancel and confirm come from the card inside this sheet, so it cannot be deleted on the
    // spot. The pointer is cleared at once, which makes a second call do nothing and lets sheet()
    // return null.
    if (m_sheet)
        m_sheet->deleteLater();
    m_sheet = nullptr;
}
