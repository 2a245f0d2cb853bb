/*
 * Locates the caret through the given accessibility access and reports it as JSON, either in timed
 * rounds or once with the indicator on screen. Both runs pass the diagnosis from locate to
 * probeRecord and then emit the record to the log and the output. The timed run counts the failed
 * records and derives its exit code from them; the single run ends with 0 whatever its record
 * says. Plain rectangles have y upward, while the keys ending in Top, and the capture zone,
 * measure y downward from the first screen's top.
 */
#include "devmodes/CaretModes.h"

#include "devmodes/ModeSupport.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/QVScreenBox.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"
#include "overlay/caret/CaretFontResolver.h"
#include "overlay/caret/CaretIndicator.h"
#include "overlay/caret/CaretRects.h"
#include "platform/CaretAccess.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <memory>
#include <thread>

namespace CaretModes {

namespace {

QJsonValue rectValue(const std::optional<QRectF>& rect)
{
    // JSON has no infinity or NaN, so one such coordinate turns the whole rectangle into null.
    if (!rect || !std::isfinite(rect->x()) || !std::isfinite(rect->y()) || !std::isfinite(rect->width())
        || !std::isfinite(rect->height()))
        return QJsonValue::Null;
    return QJsonArray { rect->x(), rect->y(), rect->width(), rect->height() };
}

// Screen coordinates have y upward; the "Top" form measures y downward from the first screen's top.
std::optional<QRectF> fromTop(const std::optional<QRectF>& rect, double primaryTop)
{
    if (!rect)
        return std::nullopt;
    // The upper edge becomes the new y: with a top of 900, a rectangle at y 400 and 20 high gives
    // 900 − 420 = 480. Applied to that result it gives 400 again, so the same function converts
    // both ways.
    return QRectF(rect->x(), primaryTop - (rect->y() + rect->height()), rect->width(), rect->height());
}

// The zone a capture around the caret would take, measured from the top.
QJsonArray captureZone(const CaretLocator::CaretDiagnosis& diagnosis, double primaryTop)
{
    const QRectF caret = diagnosis.placement.rect;
    // A caret of 1 × 20 starts with a zone of 601 × 160.
    QRectF zone = caret.adjusted(-300, -70, 300, 70);
    // A cut replaces the zone only if it is wider than 60 and higher than 40; otherwise the
    // earlier zone stays. An intersection that is empty or a sliver therefore cannot ruin the
    // capture.
    const auto keepIfRoomy = [&](const QRectF& cut) {
        if (cut.width() > 60 && cut.height() > 40)
            zone = cut;
    };
    // The field is dereferenced on the strength of this check, which must keep refusing an absent
    // one.
    if (CaretRects::isPlausibleAXRect(diagnosis.field))
        keepIfRoomy(zone.intersected(diagnosis.field->adjusted(-24, -24, 24, 24)));
    // Cuts what the field left over, so the order matters. The nearest screen is taken, which also
    // covers a caret lying just outside every screen.
    if (const auto box = nearestScreenBox(ScreenSpace::screenBoxes(), caret.center()))
        keepIfRoomy(zone.intersected(box->frame));
    const QRectF top = *fromTop(zone, primaryTop);
    return QJsonArray { int(top.x()), int(top.y()), int(std::max(top.width(), 60.0)),
        int(std::max(top.height(), 40.0)) };
}

CaretLocator::CaretDiagnosis locate(CaretAccess& access)
{
    // Pauses requested during the search put the calling thread to sleep, so timers and painting
    // on that thread wait until the search returns.
    return CaretLocator::locateCaret(
        { access, CaretLocator::currentScreens(), CaretFontResolver::shared(), QDateTime::currentDateTime() },
        [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }, 96);
}

void emitRecord(const QString& logPrefix, const QJsonObject& record)
{
    const QString text = recordText(record);
    // The prefix goes to the log only; the output gets the bare JSON, which a script can parse as
    // it is.
    qv::log(logPrefix + text);
    DevModes::printOutput(text);
}

} // namespace

QJsonObject probeRecord(
    const CaretLocator::CaretDiagnosis& diagnosis, const std::optional<QRectF>& panel, double primaryTop)
{
    const CaretPlacement& placement = diagnosis.placement;
    const bool pill = placement.strategy == CaretStrategy::pill;
    // Stays when a caret was placed but there is no container to judge it by. The pill placement
    // means no caret was found and is a failure outright.
    QString outcome = QStringLiteral("UNVERIFIED");
    if (pill)
        outcome = QStringLiteral("FAIL");
    else if (const auto inside = diagnosis.caretInsideContainer())
        outcome = *inside ? QStringLiteral("PASS") : QStringLiteral("FAIL");
    const std::optional<CaretFontChoice>& font = placement.font;
    // Kept when no font was resolved. With a font, a named family wins, and otherwise the
    // monospace flag chooses between the two system labels.
    QString family = QStringLiteral("marchio");
    if (font)
        family = font->family ? *font->family
                              : (font->monospace ? QStringLiteral("sistema-mono") : QStringLiteral("sistema"));
    // For the pill placement the caret is left empty, so rect and rectTop both become null.
    const std::optional<QRectF> caret = pill ? std::nullopt : std::optional(placement.rect);
    QJsonObject record {
        { "app", diagnosis.app },
        { "bundle", diagnosis.bundle.value_or(QStringLiteral("?")) },
        { "strategia", rawValue(placement.strategy) },
        { "esito", outcome },
        { "soloBarre", placement.barsOnly },
        { "clampato", placement.clamped },
        { "altezzaRiga", placement.lineHeight },
        { "costoMs", diagnosis.cost },
        { "fontFamiglia", family },
        { "fontCorpa", font && font->size ? QJsonValue(*font->size) : QJsonValue(QJsonValue::Null) },
        { "fontVia", font ? font->via : QStringLiteral("ripiego") },
        { "fontMono", font && font->monospace },
        { "rect", rectValue(caret) },
        { "rectTop", rectValue(fromTop(caret, primaryTop)) },
        { "campo", rectValue(diagnosis.field) },
        { "campoTop", rectValue(fromTop(diagnosis.field, primaryTop)) },
        { "finestra", rectValue(diagnosis.window) },
        { "s1", rectValue(diagnosis.terminal) },
        { "s2", rectValue(diagnosis.ax) },
        { "zona", captureZone(diagnosis, primaryTop) },
    };
    // These keys are left out, not set to null, when no panel frame is given, as in the timed
    // rounds.
    if (panel) {
        record.insert("pannello", rectValue(panel));
        record.insert("pannelloTop", rectValue(fromTop(panel, primaryTop)));
    }
    return record;
}

QString recordText(const QJsonObject& record)
{
    // QJsonObject keeps its keys sorted.
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

double envDouble(const char* name, double fallback)
{
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    // An unset variable or one such as "abc" fails to parse and gives the fallback; the finite
    // check also turns away "inf" and "nan".
    return ok && std::isfinite(value) ? value : fallback;
}

void runProbe(std::shared_ptr<CaretAccess> access)
{
    const bool trusted = access->isAvailable();
    qv::log(QStringLiteral("SONDA caret: avvio — Accessibility ")
        + (trusted ? QStringLiteral("CONCESSA") : QStringLiteral("NEGATA (") + access->unavailableReason() + ')'));
    if (!trusted)
        qv::log(QStringLiteral("SONDA caret: senza accessibilità il cursore non si trova mai → UNVERIFIED"));
    // Fractions are dropped, so 2.9 means 2 rounds. The count is compared after a round, so zero
    // or a negative value still runs one.
    const int rounds = int(envDouble("QUENVALE_CARET_ROUNDS", 20));
    // The timer belongs to the application and the counters are shared with its lambda, because
    // the rounds go on after this function has returned.
    auto* timer = new QTimer(QCoreApplication::instance());
    auto round = std::make_shared<int>(0);
    auto failed = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, round, failed, rounds, access] {
        ++*round;
        QJsonObject record = probeRecord(locate(*access), std::nullopt, CaretLocator::currentScreens().primaryTop);
        record.insert("giro", *round);
        // Unverified rounds do not count, so a run made up of them alone still ends with 0.
        if (record.value("esito").toString() == QLatin1String("FAIL"))
            ++*failed;
        emitRecord(QStringLiteral("SONDA caret [%1/%2] ").arg(*round).arg(rounds), record);
        if (*round >= rounds) {
            timer->stop();
            if (*failed == 0) {
                qv::log(QStringLiteral("SONDA caret: fine"));
                DevModes::endProcess(0);
            }
            // A round whose caret was not found, or not where its field is, is a failed round.
            const QString line
                = QStringLiteral("SONDA caret: fine — %1 giri su %2 senza il cursore al suo posto → FAIL")
                      .arg(*failed)
                      .arg(*round);
            qv::log(line);
            DevModes::printError(line);
            DevModes::endProcess(1);
        }
    });
    timer->start(1000);
}

void runShow(std::shared_ptr<CaretAccess> access, const UserDefaults& defaults, Scheduler& scheduler)
{
    const double delay = envDouble("QUENVALE_CARET_DELAY", 1.2);
    const double hold = envDouble("QUENVALE_CARET_HOLD", 2.5);
    const CaretIndicatorPhase phase = qEnvironmentVariable("QUENVALE_CARET_PHASE") == QLatin1String("writing")
        ? CaretIndicatorPhase::writing
        : CaretIndicatorPhase::listening;
    // Static because it is built in the first timer's callback and hidden in the second's, long
    // after this function has returned.
    static std::unique_ptr<CaretIndicator> indicator;
    // Defaults and scheduler are captured by reference and must still exist when the timer fires;
    // access is kept alive by its shared pointer. A negative delay counts as zero.
    QTimer::singleShot(int(std::max(0.0, delay) * 1000), [phase, hold, access, &defaults, &scheduler] {
        // Searched before the indicator is built, so its panel cannot affect the result.
        const CaretLocator::CaretDiagnosis diagnosis = locate(*access);
        indicator = std::make_unique<CaretIndicator>(defaults, Clock::system(), scheduler);
        indicator->setLevelProvider([] { return 0.55f; });
        indicator->update(phase, diagnosis.placement);
        const double primaryTop = CaretLocator::currentScreens().primaryTop;
        std::optional<QRectF> frame;
        // The panel's geometry is measured from the top; the record's plain rectangles have y upward.
        if (const QWidget* panel = indicator->panel(); panel && panel->isVisible())
            frame = fromTop(QRectF(panel->frameGeometry()), primaryTop);
        QJsonObject record = probeRecord(diagnosis, frame, primaryTop);
        // True means this program is the active application after the panel was shown.
        record.insert("attivata", QGuiApplication::applicationState() == Qt::ApplicationActive);
        emitRecord(QStringLiteral("SONDA caret a schermo: "), record);
        QTimer::singleShot(int(std::max(0.0, hold) * 1000), [] {
            // The hold time starts only once the record is out, so a script reading it finds the
            // panel still up for that long.
            indicator->hide();
            DevModes::endProcess(0, 200);
        });
    });
}

} // namespace CaretModes
