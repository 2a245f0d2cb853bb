#include "onboarding/OnboardingStepParts.h"

#include "uikit/InterfaceDirection.h"
#include "core/Localization.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace QVOnbPalette;

namespace {

// How far the text's letters reach past its words' advances, on either side. A line may end at any word and a
// label lays its lines out to its box's edges: an Arabic word's last letter sweeping out on its left, or a
// Bengali vowel sign on its right, would be cut by the box without this room.
double inkOverhang(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    double room = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // The glyphs' own ink boxes, never their outlines: a colour emoji (a language row's flag) has none, and
        // asking Qt 6.4 for them spoils that font's glyphs for every later drawing, which then leaves an empty slot.
        const QRectF ink = metrics.tightBoundingRect(word);
        if (!ink.isEmpty())
            room = std::max({ room, -ink.left(), ink.right() - metrics.horizontalAdvance(word) });
    }
    return room;
}

// Gives the label's lines the room their letters need inside its box, for the text it holds now.
void keepInkRoom(QLabel* l)
{
    const bool rich
        = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    const QString words = rich ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    const int room = int(std::ceil(inkOverhang(l->font(), words)));
    // Qt sets a wrapped line that reads from the right up to a space's width past its box's left edge, as if its
    // trailing space stood at the line's visible end. The label may have no parent yet: the interface's direction.
    const int drift = l->wordWrap() && interfaceDirection() == Qt::RightToLeft
        ? int(std::ceil(QFontMetricsF(l->font()).horizontalAdvance(QLatin1Char(' '))))
        : 0;
    l->setContentsMargins(room + drift, 0, room, 0);
}

} // namespace

namespace OnbStepParts {

QString tr2(const char* italian, const char* english)
{
    return translate(QString::fromUtf8(italian), QString::fromUtf8(english));
}

void setLabelText(QLabel* l, const QString& text)
{
    // A text whose first word is Latin (the program's name) still reads from the right in an interface that
    // does: a right-to-left mark leads it.
    const bool marked = interfaceDirection() == Qt::RightToLeft && !text.isEmpty() && !text.isRightToLeft();
    l->setText(marked ? QChar(0x200F) + text : text);
    if (l->wordWrap() && l->minimumWidth() == l->maximumWidth())
        fit(l, l->minimumWidth());
    else
        keepInkRoom(l);
}

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color, Qt::Alignment alignment,
    bool wrap, int width)
{
    auto* l = new QLabel;
    l->setFont(KitPaint::systemFont(points, weight));
    setLabelText(l, text);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    l->setAlignment(alignment | Qt::AlignVCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    if (wrap)
        fit(l, width);
    return l;
}

QLabel* fit(QLabel* text, int width)
{
    text->setWordWrap(true);
    keepInkRoom(text);
    text->setFixedWidth(width);
    text->setFixedHeight(std::max(0, text->heightForWidth(width)));
    return text;
}

QWidget* image(const QString& name, int height)
{
    const auto picture = cachedOnboardingImage(name);
    if (!picture)
        return nullptr;
    auto* view = new QLabel;
    const double ratio = picture->height() > 0 ? double(picture->width()) / picture->height() : 1.0;
    const QSize size(int(height * ratio), height);
    QImage scaled = picture->scaled(size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(2);
    view->setPixmap(QPixmap::fromImage(scaled));
    view->setFixedSize(size);
    view->setAttribute(Qt::WA_TranslucentBackground);
    return view;
}

QWidget* column(std::initializer_list<std::pair<QWidget*, int>> items, int spacing, Qt::Alignment alignment)
{
    auto* box = new QWidget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (const auto& [widget, above] : items) {
        if (!widget)
            continue;
        if (above > 0)
            layout->addSpacing(above);
        layout->addWidget(widget, 0, alignment);
    }
    return box;
}

QLabel* flagBadge(const QString& flag)
{
    static const QString emoji = [] {
        for (const QString& family : QFontDatabase::families())
            if (family.contains(QLatin1String("Emoji"), Qt::CaseInsensitive))
                return family;
        return QString();
    }();
    if (!emoji.isEmpty()) {
        auto* view = label(flag, 21, QFont::Normal, ink());
        // The pair of regional letters is drawn as one flag only by the emoji font itself: the text font's
        // fallback takes each letter apart and draws nothing.
        QFont font = view->font();
        font.setFamilies({ emoji });
        view->setFont(font);
        view->setFixedSize(25, 24);
        return view;
    }
    QString letters;
    for (const char32_t c : flag.toUcs4())
        letters += QChar(char16_t(u'A' + (c - 0x1F1E6)));
    auto* view = label(letters, 9, QFont::Bold, ink62(), Qt::AlignHCenter);
    view->setFixedSize(25, 18);
    view->setStyleSheet(QStringLiteral("background: rgba(20,21,22,0.08); border-radius: 5px;"));
    return view;
}

QString homeTitleLanguage()
{
    return tr2("Scegli la tua lingua 🌍", "Choose your language 🌍");
}

QWidget* primary(const QString& title, std::function<void()> action, int width)
{
    auto* button = new QVOnbPrimaryButton(title, std::move(action));
    button->setFixedWidth(width);
    return button;
}

QWidget* stepHeader(const QString& imageName, const QString& title, const QString& subtitle)
{
    QWidget* picture = imageName.isEmpty() ? nullptr : image(imageName, 168);
    return column({ { picture, 0 }, { label(title, 30, QFont::Bold, ink(), Qt::AlignHCenter, true), picture ? 16 : 0 },
                      { label(subtitle, 16, QFont::Normal, ink62(), Qt::AlignHCenter, true), 10 } },
        0, Qt::AlignHCenter);
}

} // namespace OnbStepParts
