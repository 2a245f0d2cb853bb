#include "onboarding/ModelDownloadNotice.h"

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
    row->setSizeConstraint(QLayout::SetNoConstraint);
    m_retry->setAction([this] {
        if (m_downloads)
            m_downloads->retry();
    });
    if (m_downloads)
        connect(m_downloads, &BackgroundModelDownloads::changed, this, &ModelDownloadNotice::refresh);
    refresh();
}

QString ModelDownloadNotice::progressText(int percent)
{
    const QString value = QString::number(percent);
    return translate(QStringLiteral("Download dei modelli: ") + value + QStringLiteral("%"),
        QStringLiteral("Downloading the models: ") + value + QStringLiteral("%"));
}

QString ModelDownloadNotice::failureText()
{
    return translate(QStringLiteral("Il download del modello non è riuscito: senza modello la dettatura non funziona."),
        QStringLiteral("The model download failed: without a model dictation cannot work."));
}

QString ModelDownloadNotice::retryLabel()
{
    return translate(QStringLiteral("Riprova"), QStringLiteral("Try again"));
}

QSize ModelDownloadNotice::sizeHint() const
{
    return { 560, heightForWidth(560) };
}

QSize ModelDownloadNotice::minimumSizeHint() const
{
    return { 320, heightForWidth(320) };
}

QString ModelDownloadNotice::message() const
{
    return isHidden() ? QString() : m_text->text();
}

void ModelDownloadNotice::refresh()
{
    if (m_downloads && m_downloads->failure())
        present({ Shown::Kind::failure });
    else if (m_downloads && m_downloads->active())
        present({ Shown::Kind::progress, int(m_downloads->fraction() * 100) });
    else
        present({});
}

void ModelDownloadNotice::present(Shown shown)
{
    const bool failed = shown.kind == Shown::Kind::failure;
    m_retry->setLabel(retryLabel());
    m_retry->setVisible(failed);
    m_text->setText(failed ? failureText() : progressText(shown.percent));
    setVisible(shown.kind != Shown::Kind::nothing);
    updateGeometry();
    update();
}

void ModelDownloadNotice::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(contentsRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPaint::fillAndStroke(painter, KitPaint::rounded(box, 14), theme.surface(), theme.stroke(), 1);
}
