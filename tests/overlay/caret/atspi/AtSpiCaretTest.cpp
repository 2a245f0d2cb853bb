#include "overlay/caret/CaretFontResolver.h"
#include "overlay/caret/CaretLocator.h"
#include "platform/CaretAccess.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/linux/LinuxFacilities.h"

#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"
#include "BuildPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {
constexpr double kScreenHeight = 768; // XvfbSession's screen

// A private session bus; the accessibility bus is started on it on demand.
class SessionBus final {
public:
    SessionBus()
    {
        const QString file = testHome() + QStringLiteral("/dbus-address-%1").arg(quintptr(this));
        ChildProcess::Options options;
        options.program = QStringLiteral("dbus-daemon");
        options.arguments
            = { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") };
        options.stdoutPath = file;
        m_daemon = ChildProcess::spawn(options, &m_error);
        const QDeadlineTimer deadline(peerDeadline);
        while (m_daemon && m_address.isEmpty() && !deadline.hasExpired() && m_daemon->isRunning()) {
            QFile out(file);
            if (out.open(QIODevice::ReadOnly)) {
                const QByteArray line = out.readAll();
                if (line.endsWith('\n'))
                    m_address = QString::fromUtf8(line.trimmed());
            }
            if (m_address.isEmpty())
                QThread::msleep(20);
        }
        if (m_address.isEmpty() && m_error.isEmpty())
            m_error = QStringLiteral("dbus-daemon gave no address");
    }
    [[nodiscard]] QString address() const { return m_address; }
    [[nodiscard]] QString error() const { return m_error; }

private:
    std::unique_ptr<ChildProcess> m_daemon;
    QString m_address;
    QString m_error;
};

// One desktop with a session bus for the whole program: AT-SPI binds to the bus once per process.
struct Desktop {
    XvfbSession xvfb;
    SessionBus bus;
    std::shared_ptr<CaretAccess> access;
    QString error;

    Desktop()
    {
        if (!xvfb.isRunning()) {
            error = xvfb.error();
            return;
        }
        if (bus.address().isEmpty()) {
            error = bus.error();
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        qputenv("DISPLAY", xvfb.displayName().toUtf8());
        if (auto frontmost = LinuxFacilities::makeX11FrontmostApplication(xvfb.displayName(), &error))
            Facility<FrontmostApplication>::install(std::move(frontmost));
        else
            return;
        access = LinuxFacilities::makeAtSpiCaretAccess(&error);
    }
};

Desktop& desktop()
{
    static Desktop d;
    return d;
}

struct Window {
    std::unique_ptr<ChildProcess> process;
    QRectF caret; // accessibility coordinates
    QString error;
};

Window openWindow(const QStringList& extra)
{
    Window window;
    const QString out = testHome() + QStringLiteral("/caret-window-%1").arg(QDateTime::currentMSecsSinceEpoch());
    ChildProcess::Options options;
    options.program = QStringLiteral(QV_CARET_TEXT_WINDOW);
    options.arguments = QStringList { out } + extra;
    options.extraEnvironment = { { QStringLiteral("DISPLAY"), desktop().xvfb.displayName() },
        { QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop().bus.address() },
        { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb") },
        { QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1") } };
    options.stderrPath = out + QStringLiteral(".err");
    window.process = ChildProcess::spawn(options, &window.error);
    const QDeadlineTimer deadline(peerDeadline);
    while (window.process && !deadline.hasExpired() && window.process->isRunning()) {
        QFile file(out);
        if (file.open(QIODevice::ReadOnly)) {
            const auto parts = QString::fromUtf8(file.readAll()).split(QLatin1Char(' '));
            if (parts.size() == 4)
                window.caret = QRectF(
                    parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].trimmed().toDouble());
            return window;
        }
        QThread::msleep(20);
    }
    window.error = QStringLiteral("the test window did not report its caret");
    return window;
}

CaretLocator::CaretDiagnosis locate(std::set<qint64>& asked)
{
    const CaretLocator::Screens screens { kScreenHeight,
        { QVScreenBox { QRectF(0, 0, 1024, kScreenHeight), QRectF(0, 0, 1024, kScreenHeight) } } };
    return CaretLocator::locateCaret(
        { *desktop().access, screens, CaretFontResolver::shared(), QDateTime::currentDateTime(), &asked }, {});
}

// The application's tree appears on the bus a little after its window: the locator is asked again
// until the focused field answers, within the peer deadline.
CaretLocator::CaretDiagnosis locateWhenExposed(const std::function<bool(const CaretLocator::CaretDiagnosis&)>& ready)
{
    std::set<qint64> asked;
    const QDeadlineTimer deadline(peerDeadline);
    CaretLocator::CaretDiagnosis diagnosis = locate(asked);
    while (!ready(diagnosis) && !deadline.hasExpired()) {
        QThread::msleep(100);
        diagnosis = locate(asked);
    }
    return diagnosis;
}
} // namespace

TEST(AtSpiCaret, TheIndicatorFindsTheCaretOfARealTextField)
{
    ASSERT_TRUE(desktop().access) << desktop().error.toStdString();
    const Window window = openWindow({});
    ASSERT_TRUE(window.error.isEmpty()) << window.error.toStdString();
    const auto diagnosis = locateWhenExposed(
        [](const CaretLocator::CaretDiagnosis& d) { return d.placement.strategy == CaretStrategy::axBounds; });
    ASSERT_EQ(diagnosis.placement.strategy, CaretStrategy::axBounds) << diagnosis.app.toStdString();
    // The caret after "text" on the second line, flipped to the screen's y-up space.
    const QRectF expected(window.caret.x(), kScreenHeight - window.caret.y() - window.caret.height(),
        window.caret.width(), window.caret.height());
    EXPECT_NEAR(diagnosis.placement.rect.x(), expected.x(), 3);
    const auto show = [](const QRectF& r) {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    EXPECT_NEAR(diagnosis.placement.rect.center().y(), expected.center().y(), 4)
        << show(diagnosis.placement.rect) << " expected " << show(expected) << " field "
        << show(diagnosis.field.value_or(QRectF())) << " window " << show(diagnosis.window.value_or(QRectF()));
    EXPECT_GE(diagnosis.placement.lineHeight, 12);
    ASSERT_TRUE(diagnosis.field);
    EXPECT_EQ(diagnosis.caretInsideContainer(), true);
    EXPECT_FALSE(diagnosis.placement.barsOnly);
}

TEST(AtSpiCaret, APasswordFieldIsNeverRead)
{
    ASSERT_TRUE(desktop().access) << desktop().error.toStdString();
    const Window window = openWindow({ QStringLiteral("--password") });
    ASSERT_TRUE(window.error.isEmpty()) << window.error.toStdString();
    const LogMark mark;
    const QString refused = QStringLiteral("campo password, non letto");
    // Ready once the focused element found is the password field itself.
    const auto diagnosis
        = locateWhenExposed([&](const CaretLocator::CaretDiagnosis&) { return !mark.linesWith(refused).isEmpty(); });
    EXPECT_FALSE(mark.linesWith(refused).isEmpty());
    EXPECT_EQ(diagnosis.placement, CaretPlacement::pill());
    EXPECT_FALSE(diagnosis.field.has_value());
}
