#include "uikit/UIShots.h"
#include "uikit/PngFile.h"

#include "platform/Log.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace UIShots {

namespace {
// The window's content: the scheme's background under the view, which sits centred in it.
class ShotFrame final : public QWidget {
public:
    explicit ShotFrame(QColor fill)
        : m_fill(fill)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_fill);
    }

private:
    QColor m_fill;
};

std::unique_ptr<QWidget> frameFor(QWidget* view, ColorScheme scheme, QColor fill, double width, double height)
{
    auto frame = std::make_unique<ShotFrame>(fill);
    frame->setAttribute(Qt::WA_DontShowOnScreen);
    QVTheme::setScheme(frame.get(), scheme);
    auto* layout = new QGridLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 0, 0, Qt::AlignCenter);
    // A view that wants the room gets all of it; any other keeps its own size, centred.
    const QSizePolicy policy = view->sizePolicy();
    if (policy.horizontalPolicy() & QSizePolicy::ExpandFlag || policy.verticalPolicy() & QSizePolicy::ExpandFlag) {
        layout->removeWidget(view);
        layout->addWidget(view, 0, 0);
    }
    frame->setFixedSize(int(std::lround(width)), int(std::lround(height)));
    frame->show();
    layout->activate();
    return frame;
}

QImage grab(QWidget* frame)
{
    const double ratio = frame->devicePixelRatioF();
    QImage image(QSize(int(std::lround(frame->width() * ratio)), int(std::lround(frame->height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    frame->render(&image);
    return image;
}

// Work that would change the picture before the deadline: a background job (its answer comes back to the
// main thread), an animation, or a timer of the view or of the main scheduler due by then. A repeating
// timer among the view's objects redraws on its own: its picture is taken at the deadline, as before. A
// delayed QTimer::singleShot(ms, receiver, fn) has no object to find: a view's timed change uses a QTimer
// of its own or the scheduler.
bool pendingBefore(const QWidget* frame, const QDeadlineTimer& deadline)
{
    if (QThreadPool::globalInstance()->activeThreadCount() > 0)
        return true;
    const qint64 left = deadline.remainingTime();
    const auto due = [left](const QObject* object, bool ofTheView) {
        if (const auto* animation = qobject_cast<const QAbstractAnimation*>(object))
            return animation->state() == QAbstractAnimation::Running;
        const auto* timer = qobject_cast<const QTimer*>(object);
        if (!timer || !timer->isActive())
            return false;
        return timer->isSingleShot() ? timer->remainingTime() <= left : ofTheView;
    };
    // The scheduler's timers first: a running frame ticker answers here, before the view's tree is walked
    // (a walk at every check would take the time its frames need).
    const QObjectList scheduled = QCoreApplication::instance()->children();
    if (std::any_of(scheduled.begin(), scheduled.end(), [&](const QObject* o) { return due(o, false); }))
        return true;
    const QList<QObject*> ofTheView = frame->findChildren<QObject*>();
    return std::any_of(ofTheView.begin(), ofTheView.end(), [&](const QObject* o) { return due(o, true); });
}

bool write(const QImage& image, const QString& directory, const QString& name, const QString& tag)
{
    if (image.isNull()) {
        qv::log(tag + QStringLiteral("FALLITO (no rep) ") + name);
        return false;
    }
    FileError error;
    // A file that could not be written is a failure: it is never logged as written.
    if (!PngFile::write(image, QDir(directory).filePath(name + QStringLiteral(".png")), error)) {
        qv::log(tag + QStringLiteral("FALLITO (scrittura) ") + name + QStringLiteral(" — ") + error.text);
        return false;
    }
    qv::log(tag + name + QStringLiteral(".png"));
    return true;
}
} // namespace

QImage renderToImage(QWidget* view, ColorScheme scheme, double width, double height)
{
    const QVTheme theme(scheme);
    auto frame = frameFor(view, scheme, theme.windowBackground(), width, height);
    QCoreApplication::sendPostedEvents();
    return grab(frame.get());
}

bool renderHostedView(
    QWidget* view, ColorScheme scheme, const QString& directory, const QString& name, double width, double height)
{
    const QVTheme theme(scheme);
    auto frame = frameFor(view, scheme, theme.windowBackground(), width, height);
    settle(frame.get(), std::chrono::milliseconds(350));
    frame->layout()->activate();
    return write(grab(frame.get()), directory, name, QStringLiteral("ui-shots: "));
}

bool renderOnBackdrop(QWidget* view, const QString& name, const QString& directory)
{
    const QSize size = view->size().isEmpty() ? view->sizeHint() : view->size();
    auto frame
        = frameFor(view, QVTheme::schemeOf(view), QColor::fromRgbF(0.14f, 0.14f, 0.14f), size.width(), size.height());
    settle(frame.get(), std::chrono::milliseconds(200));
    return write(grab(frame.get()), directory, name, QStringLiteral("overlay-shot: "));
}

void settle(QWidget* frame, std::chrono::milliseconds spin)
{
    const QDeadlineTimer deadline(spin, Qt::PreciseTimer);
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        QCoreApplication::sendPostedEvents();
        if (deadline.hasExpired() || !pendingBefore(frame, deadline))
            loop.quit();
    });
    QCoreApplication::sendPostedEvents();
    check.start(std::chrono::milliseconds(5));
    loop.exec();
    QCoreApplication::sendPostedEvents();
}

FileShot::FileShot(QString name, double width, double height, ColorScheme scheme, std::function<QWidget*()> build,
    std::function<void()> after)
    : m_name(std::move(name))
    , m_width(width)
    , m_height(height)
    , m_scheme(scheme)
    , m_build(std::move(build))
    , m_after(std::move(after))
{
}

QWidget* FileShot::build() const
{
    return m_build();
}

void FileShot::after() const
{
    if (m_after)
        m_after();
}

Scene::Scene(QString name, double width, double height, std::function<QWidget*(ColorScheme)> build)
    : m_name(std::move(name))
    , m_width(width)
    , m_height(height)
    , m_build(std::move(build))
{
}

QWidget* Scene::build(ColorScheme scheme) const
{
    return m_build(scheme);
}

Scene Scene::precededBy(const std::function<void()>& before) const
{
    return { m_name, m_width, m_height, [before, build = m_build](ColorScheme scheme) {
                before();
                return build(scheme);
            } };
}

QWidget* padded(QWidget* view, int margin)
{
    auto* frame = new QWidget;
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(view);
    layout->addStretch(1);
    return frame;
}

int renderKitScenes(const QString& directory)
{
    return renderScenes(kitScenes(), directory);
}

int renderScenes(const QList<Scene>& scenes, const QString& directory)
{
    int written = 0;
    for (const Scene& scene : scenes) {
        for (ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
            const QString name
                = scene.name() + (scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
            if (renderHostedView(scene.build(scheme), scheme, directory, name, scene.width(), scene.height()))
                ++written;
        }
    }
    return written;
}

int run(const QList<Scene>& moreScenes, bool withKitScenes)
{
    const QString directory = qEnvironmentVariable("QUENVALE_UI_SHOTS");
    if (directory.isEmpty())
        return 0;
    QDir().mkpath(directory);
    const int written = (withKitScenes ? renderKitScenes(directory) : 0) + renderScenes(moreScenes, directory);
    const int expected = 2 * int((withKitScenes ? kitScenes().size() : 0) + moreScenes.size());
    qv::log(QStringLiteral("ui-shots: %1 file scritti in %2").arg(written).arg(directory));
    if (written < expected)
        qv::log(QStringLiteral("ui-shots: %1 file non scritti").arg(expected - written));
    return expected - written;
}

} // namespace UIShots
