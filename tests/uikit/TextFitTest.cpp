// The shared fit check finds cut and overlapping texts, whatever paints them, and nothing else.
#include "support/TextFit.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

// Paints its words in a box of the given width at the left of the widget, clipped or not.
class WordsInABox final : public QWidget {
public:
    WordsInABox(QString words, int boxWidth, bool clip, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_words(std::move(words))
        , m_boxWidth(boxWidth)
        , m_clip(clip)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The box starts 4 pixels in, so a width of 40 ends at x = 44.
        const QRect box(4, 0, m_boxWidth, height());
        if (m_clip)
            p.setClipRect(box);
        // Without TextDontClip, drawText would cut the words at the box itself. With it, they run
        // on until the clip set above or the widget's edge stops them, which are the two cases the
        // tests need to tell apart.
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, m_words);
    }

private:
    QString m_words;
    int m_boxWidth;
    bool m_clip;
};

// The widget has no parent, so the caller owns it and, through it, everything later added as a
// child.
QWidget* frame(int width, int height)
{
    auto* root = new QWidget;
    root->resize(width, height);
    return root;
}

// Paints whatever its function paints.
class Painted final : public QWidget {
public:
    // The function runs at each paint, long after the code that built the widget has returned, so
    // whatever it captures must be held by value or outlive the widget.
    Painted(std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_paint(p);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

QFont italic(int points)
{
    QFont font;
    font.setPointSize(points);
    font.setItalic(true);
    return font;
}

// A word in a large face drawn from the left edge of a box as wide as its advance plus the given room, clipped
// to it.
QWidget* wordInItsAdvance(const QString& word, int room)
{
    auto* root = frame(400, 60);
    (new Painted(
         [word, room](QPainter& p) {
             QFont font;
             font.setPointSize(26);
             p.setFont(font);
             // Measured with the very font the painter uses, so a room of 0 makes the box exactly
             // the advance. Ink may still reach a little past that, which the check has to accept;
             // a room of -12 takes away real ink.
             const double advance = QFontMetricsF(font).horizontalAdvance(word);
             const QRectF box(20, 0, advance + room, 60);
             p.setClipRect(box);
             p.drawText(QPointF(box.left(), 40), word);
         },
         root))
        ->setGeometry(0, 0, 400, 60);
    return root;
}

// The parent owns the label. An empty geometry will do when the caller sizes it afterwards from
// its size hint.
QLabel* labelAt(QWidget* parent, const QString& text, QRect geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// The two numbers are exact, so a case fails on a fault too many as well as on one missed.
struct Case {
    const char* name;
    std::function<QWidget*()> build;
    int cuts;
    int overlaps;
};

} // namespace

TEST(TextFit, FindsCutAndOverlappingTextsAndNothingElse)
{
    const QString words = QStringLiteral("Words per dictation");
    // The builders capture the words by reference, which holds because they are called before this
    // test returns.
    const Case cases[] = {
        { "a label with its room",
            [&] {
                auto* root = frame(300, 40);
                auto* label = labelAt(root, words, {});
                // The size hint is the room the label asks for, so nothing may be reported even
                // though none is left over.
                label->setGeometry(QRect(QPoint(0, 0), label->sizeHint()));
                return root;
            },
            0, 0 },
        { "a label narrower than its words",
            [&] {
                auto* root = frame(300, 40);
                labelAt(root, words, QRect(0, 0, 60, 30));
                return root;
            },
            1, 0 },
        { "a label running past its parent's edge",
            [&] {
                auto* root = frame(300, 40);
                auto* holder = new QWidget(root);
                holder->setGeometry(0, 0, 70, 40);
                // The label has ample width of its own; it is the 70 pixel holder that cuts it.
                // The check must therefore look at ancestors and not just at the widget showing
                // the text.
                labelAt(holder, words, QRect(0, 0, 250, 30));
                return root;
            },
            1, 0 },
        { "painted words clipped to a narrow box",
            [&] {
                // The widget is wide enough here, so only the painter's clip at x = 44 can cut the
                // words.
                auto* root = frame(300, 40);
                (new WordsInABox(words, 40, true, root))->setGeometry(0, 0, 300, 40);
                return root;
            },
            1, 0 },
        { "painted words past the widget's edge",
            [&] {
                // Now nothing is clipped in the painter, and the words are lost at the widget's
                // own edge, at 60 pixels.
                auto* root = frame(300, 40);
                (new WordsInABox(words, 40, false, root))->setGeometry(0, 0, 60, 40);
                return root;
            },
            1, 0 },
        { "two labels on each other",
            [&] {
                auto* root = frame(300, 40);
                labelAt(root, words, QRect(0, 0, 200, 30));
                // Starts 40 pixels into the first label, whose words are longer than that. The
                // pair counts as one overlap, not one for each label.
                labelAt(root, QStringLiteral("APPS USED | 4"), QRect(40, 0, 200, 30));
                return root;
            },
            0, 1 },
        { "two labels side by side in a layout",
            [&] {
                auto* root = frame(400, 40);
                auto* row = new QHBoxLayout(root);
                row->addWidget(new QLabel(words));
                row->addWidget(new QLabel(QStringLiteral("APPS USED | 4")));
                return root;
            },
            0, 0 },
        { "a right-to-left label with its room",
            [&] {
                auto* root = frame(300, 40);
                root->setLayoutDirection(Qt::RightToLeft);
                auto* row = new QHBoxLayout(root);
                row->addWidget(new QLabel(QStringLiteral("كلمات لكل إملاء")));
                return root;
            },
            0, 0 },
        { "a period right after a slanted word",
            // The slanted word's box leans over the period; their ink does not meet.
            [&] {
                // The families named in the markup below have to be registered before they are
                // asked for.
                DisplayFonts::registerDisplayFonts();
                auto* root = frame(400, 60);
                auto* label = labelAt(root,
                    QStringLiteral("<span style=\"font-family:'%1';\">scrive </span>"
                                   "<span style=\"font-family:'%2';font-style:italic;\">come te</span>"
                                   "<span style=\"font-family:'%1';\">.</span>")
                        .arg(displayTitleFont(30).family(), displayItalicFont(30).family()),
                    {});
                QFont font = displayTitleFont(30);
                // Tighter spacing draws the period closer to the slanted word, which makes this a
                // hard case for a check based on boxes.
                font.setLetterSpacing(QFont::AbsoluteSpacing, -0.9);
                label->setFont(font);
                // Comes after the font is set, since the size hint is computed from it.
                label->setGeometry(QRect(QPoint(0, 0), label->sizeHint()));
                return root;
            },
            0, 0 },
        { "two slanted words over each other",
            [&] {
                auto* root = frame(300, 40);
                (new Painted(
                     [](QPainter& p) {
                         // Both words share a baseline and start 26 pixels apart, less than the
                         // first one's width, so here the ink itself meets. This is the
                         // counterpart of the slanted word and its period above.
                         p.setFont(italic(18));
                         p.drawText(QPointF(4, 30), QStringLiteral("come te"));
                         p.drawText(QPointF(30, 30), QStringLiteral("Words"));
                     },
                     root))
                    ->setGeometry(0, 0, 300, 40);
                return root;
            },
            0, 1 },
        { "a right-to-left word in a box as wide as its advance",
            [&] { return wordInItsAdvance(QStringLiteral("والتنبيهات"), 0); }, 0, 0 },
        { "a right-to-left word in a box narrower than its advance",
            [&] { return wordInItsAdvance(QStringLiteral("والتنبيهات"), -12); }, 1, 0 },
        { "a kit button squeezed below its label",
            [&] {
                // The button paints its own label, so the check has to find cut text outside
                // QLabel as well.
                auto* root = frame(300, 40);
                (new QVButton(words, {}, root))->setGeometry(0, 0, 50, 30);
                return root;
            },
            1, 0 },
        { "rows below a scroll area's fold",
            [&] {
                auto* root = frame(300, 100);
                auto* area = new QScrollArea(root);
                area->setGeometry(0, 0, 300, 100);
                auto* content = new QWidget;
                auto* column = new QVBoxLayout(content);
                // Thirty rows can't fit in 100 pixels. Those out of sight can be scrolled to, so
                // they are not cut texts.
                for (int i = 0; i < 30; ++i)
                    column->addWidget(new QLabel(words));
                // The scroll area takes ownership of the content, so deleting the root frees it
                // too.
                area->setWidget(content);
                area->setWidgetResizable(true);
                return root;
            },
            0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> root(c.build());
        // These widgets are never shown, so Qt has not polished them or run their layouts yet.
        // Without this and the activations below, labels in a layout would still have their
        // initial geometry and the check would judge places they never take.
        root->ensurePolished();
        if (root->layout())
            root->layout()->activate();
        // Nested layouts follow the root's, since an inner one can only divide the space its
        // widget has been given.
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->layout())
                w->layout()->activate();
        const QList<TextFit::Fault> faults = TextFit::check(root.get());
        const auto count = [&](TextFit::Fault::Kind kind) {
            return std::count_if(faults.begin(), faults.end(), [&](const TextFit::Fault& f) { return f.kind == kind; });
        };
        // The description of the faults is printed on failure, as the number alone doesn't say
        // which text is meant.
        EXPECT_EQ(count(TextFit::Fault::Kind::cut), c.cuts) << TextFit::describe(faults).toStdString();
        EXPECT_EQ(count(TextFit::Fault::Kind::overlap), c.overlaps) << TextFit::describe(faults).toStdString();
    }
}

// A one-line kit text is as wide as its ink, also where a glyph reaches past the line's advance (the last
// letter of an Arabic-script word sweeps out on its left).
TEST(TextFit, AOneLineKitTextHoldsItsWholeInk)
{
    DisplayFonts::registerDisplayFonts();
    const struct {
        const char* name;
        QString text;
        Qt::LayoutDirection direction;
    } rows[] = {
        { "Arabic", QStringLiteral("المظهر"), Qt::RightToLeft },
        { "Urdu", QStringLiteral("کنیکٹرز"), Qt::RightToLeft },
        { "Urdu, a final yeh", QStringLiteral("آڈیوز"), Qt::RightToLeft },
        { "Arabic, a mark below the line", QStringLiteral("جارٍ التحميل…"), Qt::RightToLeft },
        { "Italian, slanted", QStringLiteral("Aspetto"), Qt::LeftToRight },
        { "Bengali, a vowel sign before its consonant", QStringLiteral("শব্দ ও বিজ্ঞপ্তি"), Qt::LeftToRight },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto root = std::unique_ptr<QWidget>(frame(400, 60));
        root->setLayoutDirection(row.direction);
        // Only the slanted row uses the italic display face; the others use the title face.
        QFont font = row.text == QStringLiteral("Aspetto") ? displayItalicFont(26) : displayTitleFont(26);
        // Negative spacing takes half a pixel off each letter's advance but leaves its shape
        // alone, so the ink is more likely to outgrow the advance.
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
        auto* text = new KitText(
            row.text, font, [](const QVTheme& t) { return t.text(); }, false, root.get());
        // The text gets exactly the size it asks for, so a hint that forgets some ink shows up as
        // a cut. The 20 pixels on the left keep the parent's edge out of it.
        text->setGeometry(QRect(QPoint(20, 0), text->sizeHint()));
        const QList<TextFit::Fault> faults = TextFit::check(root.get());
        EXPECT_TRUE(faults.isEmpty()) << TextFit::describe(faults).toStdString();
    }
}

// A kit text wider than its words starts them at the view's leading side: the right one in a view that reads
// from the right, whatever script its first word is in; a centred one stays centred.
TEST(KitText, StartsAtTheLeadingSideOfItsView)
{
    enum class Side { left, right, centre };
    // Left alignment stands for the leading side: the same value is expected at the right in a
    // view that reads from the right, and at the left otherwise. The script of the text doesn't
    // enter into it.
    const struct {
        const char* name;
        QString text;
        Qt::LayoutDirection direction;
        bool wraps;
        Qt::Alignment alignment;
        Side side;
    } rows[] = {
        { "Arabic in a view from the right", QStringLiteral("جارٍ تنزيل النماذج."), Qt::RightToLeft, true, Qt::AlignLeft,
            Side::right },
        { "a Latin first word in a view from the right", QStringLiteral("Quenvale يكتب مثلك."), Qt::RightToLeft, false,
            Qt::AlignLeft, Side::right },
        { "Italian in a view from the right", QStringLiteral("Scarica i modelli."), Qt::RightToLeft, true,
            Qt::AlignLeft, Side::right },
        { "Italian in a view from the left", QStringLiteral("Scarica i modelli."), Qt::LeftToRight, true,
            Qt::AlignLeft, Side::left },
        { "Arabic in a view from the left", QStringLiteral("جارٍ تنزيل النماذج."), Qt::LeftToRight, false,
            Qt::AlignLeft, Side::left },
        { "centred, from the right", QStringLiteral("جارٍ تنزيل النماذج."), Qt::RightToLeft, true, Qt::AlignHCenter,
            Side::centre },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto root = std::unique_ptr<QWidget>(frame(600, 80));
        root->setLayoutDirection(row.direction);
        auto* text = new KitText(
            row.text, KitPaint::systemFont(14), [](const QVTheme& t) { return t.text(); }, row.wraps, root.get());
        text->setHorizontalAlignment(row.alignment);
        // The view spans x = 20 to 580, far wider than the text, which leaves room for a wrong
        // side to show.
        text->setGeometry(20, 10, 560, text->heightForWidth(560));
        QRectF ink;
        // A text may be reported in several pieces, so their ink is joined into one rectangle
        // before its gaps are measured.
        for (const TextFit::Shown& shown : TextFit::texts(root.get()))
            if (shown.widget == text)
                ink |= shown.ink;
        // Without ink the left gap would come out as 0 - 20 = -20 and pass the "less than 4" test
        // below, so an empty result has to stop here.
        ASSERT_FALSE(ink.isEmpty());
        const double leftGap = ink.left() - 20;
        const double rightGap = 580 - ink.right();
        switch (row.side) {
        case Side::left:
            EXPECT_LT(leftGap, 4) << ink.left();
            break;
        case Side::right:
            EXPECT_LT(rightGap, 4) << ink.right();
            break;
        case Side::centre:
            // Centring is judged by comparing the two gaps, so the width of the text need not be
            // known.
            EXPECT_NEAR(leftGap, rightGap, 4);
            break;
        }
    }
}

namespace {

// Paragraphs that wrap, in two scripts that read from the right and one that reads from the left.
const QString arabic = QStringLiteral(
    "يتعلم Quenvale كلماتك وأسماءك الخاصة — تلقائيًا أو يدويًا. أضف مصطلحات شخصية أو لغة شركتك أو أسماء "
    "العملاء أو مفردات مجالك: سيكتبها تمامًا هكذا. شاركها مع زملائك من تبويب Team.");
const QString urdu = QStringLiteral(
    "Quenvale آپ کے منفرد الفاظ اور نام سیکھتا ہے — خودکار طور پر یا دستی طور پر۔ ذاتی اصطلاحات، کمپنی کی "
    "زبان، کلائنٹس کے نام یا اپنے شعبے کی بولی شامل کریں");
const QString italian = QStringLiteral(
    "Quenvale impara le tue parole e i tuoi nomi — da solo o a mano. Aggiungi nomi propri, gergo aziendale, "
    "clienti o termini tecnici: li scriverà esattamente così.");

} // namespace

// A wrapped kit text is as tall as its lines' ink, also where Arabic letters reach below the line's descent, and
// keeps the ink of its lines' ends inside it: each text is put at widths where a line fills it to its last pixel.
TEST(TextFit, AWrappedKitTextHoldsItsWholeInk)
{
    const struct {
        const char* name;
        QString text;
        int points;
        Qt::LayoutDirection direction;
    } rows[] = {
        { "Arabic, one short line", QStringLiteral("جارٍ تنزيل النماذج: 42%"), 13, Qt::RightToLeft },
        { "Arabic, a paragraph", arabic, 15, Qt::RightToLeft },
        { "Urdu, a paragraph", urdu, 15, Qt::RightToLeft },
        { "Italian, a paragraph", italian, 15, Qt::LeftToRight },
    };
    for (const auto& row : rows) {
        const QFont font = KitPaint::systemFont(row.points);
        // Uses the same font as the text below, otherwise the widths would no longer match its
        // lines.
        const QFontMetricsF metrics(font);
        // Widths as wide as the text's first words' advance: a line that fills the box whole.
        const QStringList words = row.text.split(QLatin1Char(' '));
        for (qsizetype count = 1; count <= words.size(); ++count) {
            // Rounding up leaves less than a pixel to spare: an advance of 200.3 gives a width of
            // 201. Any ink beyond the advance then has almost nowhere to go.
            const int width = int(std::ceil(metrics.horizontalAdvance(words.mid(0, count).join(QLatin1Char(' ')))));
            // Very narrow widths are skipped, and so are those that would not fit the frame: 20 +
            // 560 = 580 stays inside its 600 pixels.
            if (width < 120 || width > 560)
                continue;
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(width) + " wide");
            auto root = std::unique_ptr<QWidget>(frame(600, 400));
            root->setLayoutDirection(row.direction);
            auto* text = new KitText(
                row.text, font, [](const QVTheme& t) { return t.text(); }, true, root.get());
            // The height is exactly what the text asks for at this width, so ink above the first
            // line or below the last has no spare room to hide in.
            text->setGeometry(20, 10, width, text->heightForWidth(width));
            const QList<TextFit::Fault> faults = TextFit::check(root.get());
            EXPECT_TRUE(faults.isEmpty()) << TextFit::describe(faults).toStdString();
        }
    }
}

namespace {

// The columns a painted text's ink spans on each of its lines, top to bottom: rows of ink with no blank row
// between them make one line, or only a row of marks above or below one (an accent, Urdu's dots).
struct LineInk {
    int left;
    int right;
    int rows;
};

// Scans the rendered image row by row and joins neighbouring rows with ink into one band. A blank
// row, then ink in columns 5 to 20, then 3 to 18, then another blank gives one band with left 3,
// right 20 and 2 rows.
QList<LineInk> inkedLines(QWidget* text)
{
    QImage image(text->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Drawn without the window background, so pixels the text doesn't touch stay transparent and
    // alpha alone tells ink from paper.
    text->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QList<LineInk> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        // These starting values mark a row without ink: right stays at -1 unless a pixel is found.
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            // The threshold leaves out the faint fringe of antialiased glyphs, which would widen a
            // line or bridge the gap between two.
            if (qAlpha(image.pixel(x, y)) > 40) {
                left = std::min(left, x);
                right = x;
            }
        }
        // A blank row closes the band, so the next row with ink opens a new one.
        if (right < 0) {
            inLine = false;
            continue;
        }
        // Appended with no rows, because the shared code below also counts the row that opened the
        // band.
        if (!inLine)
            lines.append({ left, right, 0 });
        lines.last().left = std::min(lines.last().left, left);
        lines.last().right = std::max(lines.last().right, right);
        ++lines.last().rows;
        inLine = true;
    }
    return lines;
}

} // namespace

TEST(TextFit, AWrappedKitTextStartsItsLinesAtTheLeadingSide)
{
    const QString english = QStringLiteral(
        "Quenvale learns your unique words and names — automatically or manually. Add personal terms, company "
        "jargon, client names or industry-specific lingo.");
    const struct {
        const char* name;
        QString text;
        Qt::LayoutDirection direction;
    } rows[] = {
        { "Arabic", arabic, Qt::RightToLeft },
        { "Urdu", urdu, Qt::RightToLeft },
        { "Italian", italian, Qt::LeftToRight },
        { "English", english, Qt::LeftToRight },
    };
    const QFont font = KitPaint::systemFont(13);
    for (const auto& row : rows) {
        // Several widths break the same text at different words, so the edge is tested with many
        // different line ends.
        for (const int width : { 180, 260, 340, 420 }) {
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(width) + " wide");
            auto root = std::unique_ptr<QWidget>(frame(600, 400));
            root->setLayoutDirection(row.direction);
            auto* text = new KitText(
                row.text, font, [](const QVTheme& t) { return t.text(); }, true, root.get());
            // At x = 0 in the frame, and as the image is in the widget's own coordinates, column
            // width - 1 is its last one.
            text->setGeometry(0, 0, width, text->heightForWidth(width));
            const QList<LineInk> lines = inkedLines(text);
            // Guards the loop below: with no bands it would pass without checking anything.
            ASSERT_GE(lines.size(), 2);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                SCOPED_TRACE("line " + std::to_string(i + 1));
                EXPECT_GE(lines[i].left, 0);
                EXPECT_LE(lines[i].right, width - 1);
                // Bands lower than a third of a line are loose marks, which needn't reach the
                // edge. With a line height of 21, that means fewer than 7 rows. They have still
                // been checked against the widget's bounds above.
                if (lines[i].rows < QFontMetricsF(font).height() / 3)
                    continue;
                // The last column is width - 1, so ink must reach it or the one before. On the
                // left, up to two blank columns are allowed, as a letter's own side bearing may
                // take them.
                if (row.direction == Qt::RightToLeft)
                    EXPECT_GE(lines[i].right, width - 2) << "the line's ink ends short of the right edge";
                else
                    EXPECT_LE(lines[i].left, 2) << "the line starts away from the left edge";
            }
        }
    }
}

namespace {

// A device that counts the runs of text painted on it.
class TextRunCount final : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating some of them by other means, so text
    // arrives as text items that can be counted.
    TextRunCount()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    // Returning false would make the painter fail to start, and no text would be counted.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override { }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    // Called for each run of text, so a line in a single font and script normally adds one.
    void drawTextItem(const QPointF&, const QTextItem&) override { ++runs; }
    [[nodiscard]] Type type() const override { return QPaintEngine::User; }
    int runs = 0;
};

class TextRunDevice final : public QPaintDevice {
public:
    [[nodiscard]] QPaintEngine* paintEngine() const override { return &m_engine; }
    [[nodiscard]] int runs() const { return m_engine.runs; }

protected:
    // Describes a surface of 600 by 400 at 96 dots per inch, the size of the root widget in the
    // test below.
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmWidthMM:
            return 600;
        case PdmHeight:
        case PdmHeightMM:
            return 400;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 256;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this one multiplied by its fixed scale, so the scale itself means a ratio
            // of 1. A plain 1 would be read as a ratio close to zero.
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Mutable because paintEngine() is const in QPaintDevice yet has to hand out an engine that
    // can be painted with.
    mutable TextRunCount m_engine;
};

} // namespace

// A long transcript is drawn only where it shows: a window onto its middle draws the lines there and not the
// hundreds above and below (its sheet froze while they were drawn), and looks as that part of the whole text does.
TEST(KitText, ALongWrappedTextDrawsOnlyTheLinesItShows)
{
    const QStringList words { QStringLiteral("allora"), QStringLiteral("domani"), QStringLiteral("riunione"),
        QStringLiteral("sul"), QStringLiteral("progetto"), QStringLiteral("perché"), QStringLiteral("venerdì.") };
    QStringList text;
    // Cycles through the seven words to make a text of 1800, long enough to wrap into well over a
    // hundred lines.
    for (int i = 0; i < 1800; ++i)
        text << words.at(i % words.size());
    const struct {
        const char* name;
        Qt::LayoutDirection direction;
        Qt::Alignment alignment;
    } rows[] = {
        { "left to right", Qt::LeftToRight, Qt::AlignLeft },
        { "centred", Qt::LeftToRight, Qt::AlignHCenter },
        { "right to left, from the right", Qt::RightToLeft, Qt::AlignLeft },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Lives on the stack and owns the transcript as its parent, so each row of the table
        // begins with new widgets.
        QWidget root;
        root.setLayoutDirection(row.direction);
        root.resize(600, 400);
        auto* transcript = new KitText(
            text.join(QLatin1Char(' ')), KitPaint::systemFont(13), [](const QVTheme& t) { return t.text(); }, true,
            &root);
        transcript->setHorizontalAlignment(row.alignment);
        transcript->setGeometry(0, 0, 500, transcript->heightForWidth(500));
        // Makes sure the window at 1000 to 1060 lies well inside the text, with plenty of lines
        // both above and below it to skip.
        ASSERT_GT(transcript->height(), 2000);
        // About four lines, and a line's reach on either side.
        const QRect window(0, 1000, 500, 60);

        // A new device for each row, so the count starts at zero.
        TextRunDevice drawn;
        transcript->render(&drawn, QPoint(), QRegion(window), QWidget::DrawChildren);
        // Drawing nothing at all would satisfy the upper limit below, so some text must have been
        // drawn.
        EXPECT_GT(drawn.runs(), 0);
        // The window shows about four lines, and 12 leaves room for neighbours and for lines split
        // into more than one run. Drawing the whole text would go far beyond it.
        EXPECT_LT(drawn.runs(), 12) << "lines far from the window were drawn";

        QImage whole(transcript->size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        // An empty region means the whole widget.
        transcript->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage part(window.size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        // Rendering a region puts its top left corner at the image's origin, so this picture lines
        // up with the same rectangle copied out of the whole.
        transcript->render(&part, QPoint(), QRegion(window), QWidget::DrawChildren);
        // Compared pixel by pixel, so skipping lines may neither shift the remaining ones nor lose
        // ink that reaches into the window from a line just outside it.
        EXPECT_EQ(part, whole.copy(window));
    }
}
