/*
 * Lets the user write rules and an opening line for each category, has a transform rewrite the
 * opening on a background queue, and saves the result as a pack file. The editors write into
 * m_draft, and refresh() carries the state back to the widgets through one stored function per
 * category. Work on the queue uses copies and returns to the main thread before it touches the
 * sheet. Exporting takes a snapshot of the draft first and writes it once the save panel has given
 * a path.
 */
#include "personalization/sections/StylePackCreator.h"

#include "core/Localization.h"
#include "core/StyleTone.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Text.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/KitTextField.h"
#include "uikit/QVButton.h"
#include "uikit/QVModalCard.h"
#include "uikit/QVToastCenter.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Created at first use and shared by all sheets, so a rewrite still running when its sheet closes
// keeps a valid queue under it.
DispatchQueue& generationQueue()
{
    static DispatchQueue queue(QStringLiteral("quenvale.style-pack-creator"));
    return queue;
}

// A plain editor on the window background inside a rounded outline of the stroke colour.
class EditorBox final : public QWidget {
public:
    // The starting text is set before the signal is connected, so it isn't reported as a change.
    // Later changes are reported whether they come from typing or from setText().
    EditorBox(int height, const QString& text, std::function<void(const QString&)> changed)
    {
        setFixedHeight(height);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        m_editor = new QPlainTextEdit(text);
        m_editor->setFrameStyle(QFrame::NoFrame);
        m_editor->setFont(KitPaint::systemFont(13));
        m_editor->setStyleSheet(QStringLiteral("background: transparent;"));
        layout->addWidget(m_editor);
        QObject::connect(
            m_editor, &QPlainTextEdit::textChanged, this, [this, changed] { changed(m_editor->toPlainText()); });
    }
    void setText(const QString& text)
    {
        // Equal text is left alone because setPlainText moves the cursor to the start and clears
        // the undo history. refresh() calls this often, for instance at each key typed in a rules
        // box, and the check also keeps an unchanged default opening from being reported as an
        // edit.
        if (m_editor->toPlainText() != text)
            m_editor->setPlainText(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the one-pixel outline inside the widget: at a height of 70
        // its path runs from 0.5 to 69.5, so the stroke covers 0 to 70 without being clipped.
        KitPaint::fillAndStroke(painter, KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10),
            theme.background(), theme.stroke(), 1);
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Text, theme.text());
        m_editor->setPalette(palette);
    }

private:
    QPlainTextEdit* m_editor;
};

QString heading(StyleCategory category)
{
    switch (category) {
    case StyleCategory::personal:
        return QStringLiteral("Messaggi personali");
    case StyleCategory::work:
        return QStringLiteral("Messaggi di lavoro");
    case StyleCategory::email:
        return QStringLiteral("Email");
    case StyleCategory::other:
        return QStringLiteral("Altro");
    }
    // Reached only by a value outside the four enumerators. With no default in the switch,
    // compilers can warn when a new category has no heading.
    return {};
}
} // namespace

// The order matters at the end: refresh() uses m_note, m_card and the functions that
// categorySection() stores, so it can run only after all of them exist. A missing transform is
// replaced by one that logs and returns nothing, so generateOpening() can call m_transform without
// testing it.
StylePackCreator::StylePackCreator(std::function<void()> onClose, Transform transform, QWidget* parent)
    : QWidget(parent)
    , m_onClose(std::move(onClose))
    , m_transform(transform ? std::move(transform) : Transform([](const QString&, const QString&) {
        qv::log(QStringLiteral("stile: nessun motore collegato per riscrivere l'apertura"));
        return std::optional<QString>();
    }))
{
    using namespace StylePackCreatorModel;
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* name = new KitTextField(FieldLook::Kind::modal,
        translate(QStringLiteral("Nome del pacchetto (es. «Registro Acme»)"),
            QStringLiteral("Package name (e.g. \"Acme register\")")));
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_draft.nome = text;
        refresh();
    });
    column->addWidget(name);
    auto* company
        = new KitTextField(FieldLook::Kind::modal, translate(QStringLiteral("Azienda"), QStringLiteral("Company")));
    connect(company, &QLineEdit::textChanged, this, [this](const QString& text) { m_draft.azienda = text; });
    column->addWidget(company);
    m_note = new KitText(
        translate(QStringLiteral(
                      "Il modello di pulizia non è disponibile su questo computer: l'anteprima non si può generare. "
                      "Scrivila a mano — l'export funziona lo stesso."),
            QStringLiteral(
                "The cleanup model isn't available on this computer: the preview can't be generated. Write it "
                "by hand — exporting still works.")),
        KitPaint::systemFont(12.5), [](const QVTheme&) { return QColor(0xE0, 0x5C, 0x54); }, true);
    m_note->hide();
    column->addWidget(m_note);

    column->addWidget(categoryScroll());

    m_card = new QVModalCard(
        { translate(QStringLiteral("Crea un pacchetto di stile"), QStringLiteral("Create a style package")),
            translate(QStringLiteral(
                          "Un file .qvstyle con il registro della tua azienda per le quattro categorie. Chi lo importa "
                          "se lo ritrova come ultima card, con l'anteprima che approvi qui."),
                QStringLiteral("A .qvstyle file with your company's register for the four categories. Whoever imports "
                               "it finds it as the last card, with the preview you approve here.")),
            translate(QStringLiteral("Esporta…"), QStringLiteral("Export…")),
            translate(QStringLiteral("Annulla"), QStringLiteral("Cancel")) },
        640, form);
    // The sheet doesn't close or delete itself; that is left to the callback. It is tested first
    // because calling an empty std::function throws.
    m_card->setOnCancel([this] {
        if (m_onClose)
            m_onClose();
    });
    m_card->setOnConfirm([this] { exportPack(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    // Sets the starting state: with no rules typed yet, each generate button is disabled.
    refresh();
}

QScrollArea* StylePackCreator::categoryScroll()
{
    auto* scroll = new QScrollArea;
    scroll->setFixedHeight(340);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Transparent without a style sheet: one on the area would reach its scroll bar and draw it unstyled.
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    auto* sections = new QVBoxLayout(list);
    sections->setContentsMargins(0, 4, 0, 4);
    sections->setSpacing(18);
    for (const StyleCategory category : allStyleCategories)
        sections->addLayout(categorySection(category));
    scroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turns it on
    return scroll;
}

// A category's writing rules and the opening they give, which the model can write from the rules.
QVBoxLayout* StylePackCreator::categorySection(StyleCategory category)
{
    using namespace StylePackCreatorModel;
    const auto quiet = [](const QVTheme& t) { return t.textAt(0.64); };
    // This text is the key for both the rules and the openings in the draft. The lambdas below
    // capture it by value, because they run long after this method has returned.
    const QString key = rawValue(category);
    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    section->addWidget(new KitText(
        heading(category), KitPaint::systemFont(14, QFont::DemiBold), [](const QVTheme& t) { return t.text(); }));
    section->addWidget(new KitText(
        translate(QStringLiteral("Regole di scrittura (una per riga)"), QStringLiteral("Writing rules (one per line)")),
        KitPaint::systemFont(12), quiet));
    // Refreshes on each change because the category's generate button depends on whether there are
    // rules.
    section->addWidget(new EditorBox(70, QString(), [this, key](const QString& text) {
        m_draft.regole.insert(key, text);
        refresh();
    }));
    auto* previewRow = new QHBoxLayout;
    previewRow->setSpacing(10);
    previewRow->addWidget(new KitText(translate(QStringLiteral("Anteprima (la prima battuta dello scambio)"),
                                          QStringLiteral("Preview (the first line of the exchange)")),
        KitPaint::systemFont(12), quiet));
    previewRow->addStretch(1);
    auto* generate
        = new QVButton(translate(QStringLiteral("Genera con il modello"), QStringLiteral("Generate with the model")),
            { ButtonLook::Style::ghost, true, false, false });
    generate->setAction([this, key] { generateOpening(key); });
    previewRow->addWidget(generate);
    section->addLayout(previewRow);
    // The default opening is shown but not put in the draft, which gets an entry only when the
    // text changes.
    auto* opening = new EditorBox(
        62, defaultPackOpening(key), [this, key](const QString& text) { m_draft.aperture.insert(key, text); });
    section->addWidget(opening);
    // The captured widgets belong to the same form as the rest of the sheet, and these functions
    // run only from refresh(). While "email" is being generated, its button alone reads
    // "Generating…", but all four are disabled, since only one rewrite runs at a time.
    m_refreshers.append([this, key, generate, opening] {
        generate->setLabel(m_generating == key
                ? translate(QStringLiteral("Genero…"), QStringLiteral("Generating…"))
                : translate(QStringLiteral("Genera con il modello"), QStringLiteral("Generate with the model")));
        generate->setEnabled(!m_generating && !Text::trimSpacesAndTabs(m_draft.regole.value(key)).isEmpty());
        // Tests for the key rather than for empty text, so an opening the user has cleared stays
        // empty instead of jumping back to the default.
        opening->setText(m_draft.aperture.contains(key) ? m_draft.aperture.value(key) : defaultPackOpening(key));
    });
    return section;
}

// Sets the widgets from the fields and keeps no state of its own, so code that changes
// m_generating or m_engineMissing has to call it afterwards. It touches widgets and belongs on the
// main thread.
void StylePackCreator::refresh()
{
    m_card->setConfirmDisabled(!m_draft.canExport());
    m_note->setVisible(m_engineMissing);
    for (const auto& refresher : m_refreshers)
        refresher();
}

void StylePackCreator::generateOpening(const QString& categoryKey)
{
    // The disabled buttons already prevent a second start, but this method is public and can be
    // called directly.
    if (m_generating)
        return;
    const QString rules = m_draft.regole.value(categoryKey);
    m_generating = categoryKey;
    m_engineMissing = false;
    refresh();
    // The sheet may be deleted while the transform runs. The pointer is only carried across the
    // queue and is first tested back on the main thread; the task itself works on copies of the
    // key, the rules and the transform.
    QPointer<StylePackCreator> self(this);
    generationQueue().async([self, categoryKey, rules, transform = m_transform] {
        using namespace StylePackCreatorModel;
        // The rewrite starts from the default opening, not from the text in the editor, so
        // generating again doesn't pile one rewrite on another.
        const QString base = defaultPackOpening(categoryKey);
        std::optional<QString> result;
        if (!base.isEmpty() && !Text::trimWhitespace(rules).isEmpty()) {
            if (const auto answer = transform(base, packRulesInstruction(rules))) {
                // An answer made only of whitespace counts as no answer, so it can't wipe out the
                // opening.
                const QString trimmed = Text::trimWhitespace(*answer);
                if (!trimmed.isEmpty())
                    result = trimmed;
            }
        }
        onMain([self, categoryKey, result] {
            if (!self)
                return;
            // Cleared on success and failure alike, and before refresh(), or the buttons would
            // stay disabled. A result replaces what was in the draft, and refresh() then shows it
            // in the editor; a failure leaves the opening as it was and brings up the note.
            self->m_generating.reset();
            if (result)
                self->m_draft.aperture.insert(categoryKey, *result);
            else
                self->m_engineMissing = true;
            self->refresh();
        });
    });
}

void StylePackCreator::exportPack()
{
    if (!m_draft.canExport())
        return;
    // The pack is fixed, with its time, before the panel opens. The suggested file name and the
    // file written later both come from this snapshot.
    m_exporting = m_draft.pack(QDateTime::currentDateTime());
    auto* panel = new QFileDialog(
        this, translate(QStringLiteral("Esporta pacchetto di stile"), QStringLiteral("Export style package")));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->selectFile(StylePackCreatorModel::suggestedPackFileName(m_exporting->azienda, m_exporting->nome));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) { finishExport(path); });
    connect(panel, &QFileDialog::rejected, this, [this] { finishExport(std::nullopt); });
    m_panel = panel;
    // open() returns at once, so the answer arrives through one of the two signals above. The
    // panel deletes itself when closed, and m_panel, a QPointer, then becomes null.
    panel->open();
}

void StylePackCreator::finishExport(const std::optional<QString>& path)
{
    // Until a file is written the sheet stays with everything typed in it.
    if (!path || !m_exporting)
        return;
    // After a failed write the method returns before the closing callback, so the user can export
    // again, which takes a new snapshot.
    if (!StylePackCreatorModel::writeStylePackFile(*m_exporting, *path)) {
        QVToastCenter::shared().showToast(
            translate(QStringLiteral("Export non riuscito"), QStringLiteral("Export failed")),
            QVToastCenter::Kind::off);
        return;
    }
    QVToastCenter::shared().showToast(
        translate(QStringLiteral("Pacchetto esportato"), QStringLiteral("Package exported")),
        QVToastCenter::Kind::success);
    // Stays last, because the callback may delete this sheet and no member can be used after that.
    if (m_onClose)
        m_onClose();
}
