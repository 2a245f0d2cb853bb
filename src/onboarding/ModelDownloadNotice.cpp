/*
 * Shows the state of the background model downloads as a rounded box with a text and a retry
 * button. The downloads object's change signal leads to refresh(), which reduces its state to a
 * Shown value, and present() turns that value into words, button and visibility. The last Shown is
 * kept so that a language change can present it again without asking the downloads. The downloads
 * pointer is guarded, and without it the notice stays hidden unless present() is called directly.
 */
#include "onboarding/ModelDownloadNotice.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "onboarding/OnboardingModels.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"

#include <QHBoxLayout>
#include <QPainter>

ModelDownloadNotice::ModelDownloadNotice(BackgroundModelDownloads* downloads, QWidget* parent)
    : QWidget(parent)
    , m_downloads(downloads)
    , m_text(new KitText(QString(), KitPaint::systemFont(13), [](const QVTheme& t) { return t.text(); }, true, this))
    , m_retry(new QVButton(retryLabel(), { ButtonLook::Style::primary, true }, this))
{
    setObjectName(QStringLiteral("model-download-notice"));
    // As tall as its text, wherever it is put.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    // Keeps the layout from imposing its own minimum size, so that minimumSizeHint() decides.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    m_retry->setAction([this] {
        if (m_downloads)
            m_downloads->retry();
    });
    if (m_downloads)
        connect(m_downloads, &BackgroundModelDownloads::changed, this, &ModelDownloadNotice::refresh);
    // A language chosen while the notice shows replaces its words too.
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] { present(m_shown); });
    // Sets the first state, which also hides the notice when there is nothing to tell.
    refresh();
}

QString ModelDownloadNotice::progressText(int percent)
{
    const QString value = QString::number(percent);
    return translate(QStringLiteral("Download dei modelli: ") + value + QStringLiteral("%"),
        QStringLiteral("Downloading the models: ") + value + QStringLiteral("%"));
}

QString ModelDownloadNotice::failureText(EngineError::Cause cause)
{
    const QString failed
        = translate(QStringLiteral("Il download del modello non è riuscito: senza modello la dettatura non funziona."),
            QStringLiteral("The model download failed: without a model dictation cannot work."));
    QString why;
    switch (cause) {
    case EngineError::Cause::offline:
        why = translate(QStringLiteral("Nessuna connessione al server dei modelli: controlla la rete e riprova."),
            QStringLiteral("No connection to the model server: check the network and try again."));
        break;
    case EngineError::Cause::server:
        why = translate(QStringLiteral("Il server dei modelli ha risposto con un errore: riprova più tardi."),
            QStringLiteral("The model server answered with an error: try again later."));
        break;
    case EngineError::Cause::diskFull:
        why = translate(QStringLiteral("Il disco è pieno: libera spazio e riprova."),
            QStringLiteral("The disk is full: free some space and try again."));
        break;
    // No advice fits an unspecified cause: why stays empty and the general sentence stands alone.
    case EngineError::Cause::other:
        break;
    }
    return why.isEmpty() ? failed : failed + QLatin1Char(' ') + why;
}

QString ModelDownloadNotice::retryLabel()
{
    return translate(QStringLiteral("Riprova"), QStringLiteral("Try again"));
}

QSize ModelDownloadNotice::sizeHint() const
{
    // The layout works out the height for this width, so the hint follows the current text;
    // present() calls updateGeometry() for that reason.
    return { 560, heightForWidth(560) };
}

QSize ModelDownloadNotice::minimumSizeHint() const
{
    return { 320, heightForWidth(320) };
}

QString ModelDownloadNotice::message() const
{
    // isHidden() asks about the notice itself, not its parents: inside a window not yet shown the
    // message is still returned.
    return isHidden() ? QString() : m_text->text();
}

void ModelDownloadNotice::refresh()
{
    // A failure is tested first, so it wins over a download still active.
    if (m_downloads && m_downloads->failure())
        present({ Shown::Kind::failure, 0, m_downloads->failureCause() });
    else if (m_downloads && m_downloads->active())
        present({ Shown::Kind::progress, int(m_downloads->fraction() * 100) });
    else
        present({});
}

void ModelDownloadNotice::present(Shown shown)
{
    m_shown = shown;
    const bool failed = shown.kind == Shown::Kind::failure;
    m_retryText = retryLabel();
    m_retry->setLabel(m_retryText);
    m_retry->setVisible(failed);
    // With nothing to show this sets the text for 0 percent, but the notice is hidden just below
    // and message() then returns an empty string.
    m_text->setText(failed ? failureText(shown.cause) : progressText(shown.percent));
    setVisible(shown.kind != Shown::Kind::nothing);
    updateGeometry();
    update();
}

void ModelDownloadNotice::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px outline, which is centred on the path, inside the
    // widget.
    const QRectF box = QRectF(contentsRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPaint::fillAndStroke(painter, KitPaint::rounded(box, 14), theme.surface(), theme.stroke(), 1);
}
