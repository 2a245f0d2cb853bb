#include "settings/SettingsShowcase.h"

#include "settings/SettingsColors.h"
#include "settings/SettingsWidgets.h"
#include "uikit/KitPaint.h"

#include <QPainter>

// Stand-ins of the right size until the showcase pictures are wired here.
namespace {

class Placeholder final : public QWidget {
public:
    Placeholder(QSize size, QString caption, bool dimmed, std::function<QColor(const QVTheme&)> fill)
        : m_caption(std::move(caption))
        , m_dimmed(dimmed)
        , m_fill(std::move(fill))
    {
        // As wide as the page allows up to the picture's width; the height is the picture's.
        setFixedHeight(size.height());
        setMaximumWidth(size.width());
        setMinimumWidth(std::min(size.width(), 240));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_size = size;
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_dimmed ? 0.45 : 1.0);
        const QVTheme theme(QVTheme::schemeOf(this));
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        KitPaint::fillAndStroke(p, KitPaint::rounded(box, 12), m_fill(theme), theme.divider(), 1);
        p.setPen(theme.textAt(0.4));
        p.setFont(KitPaint::systemFont(12, QFont::Medium));
        p.drawText(rect(), Qt::AlignCenter, m_caption);
    }

public:
    [[nodiscard]] QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
    QString m_caption;
    bool m_dimmed;
    std::function<QColor(const QVTheme&)> m_fill;
};

} // namespace

namespace SettingsShowcase {

QWidget* AICleanupAnimation(bool enabled, ColorScheme scheme)
{
    auto* view = new Placeholder(QSize(640, 210), QStringLiteral("AICleanupAnimation"), !enabled,
        [](const QVTheme& t) { return settingsCardColor(t.scheme); });
    // The placeholder draws in the scheme of the page it sits in.
    Q_UNUSED(scheme);
    return view;
}

QWidget* AgenticModeAnimation(ColorScheme scheme)
{
    auto* view = new Placeholder(QSize(640, 420), QStringLiteral("AgenticModeAnimation"), false,
        [](const QVTheme& t) { return settingsCardColor(t.scheme); });
    // The placeholder draws in the scheme of the page it sits in.
    Q_UNUSED(scheme);
    return view;
}

QWidget* QVHomeMiniPreview(const QString& mode, const QString& hex, bool isDark)
{
    Q_UNUSED(hex);
    auto* view = new Placeholder(QSize(200, 125), QStringLiteral("QVHomeMiniPreview ") + mode, false,
        [](const QVTheme& t) { return settingsFieldColor(t.scheme); });
    Q_UNUSED(isDark);
    return view;
}

} // namespace SettingsShowcase
