/*
 * Drives one CaretIndicator behind the CaretIndicatorControl interface, passing calls on and
 * repeating its two signals as its own. It keeps no phase itself: showListening and isShowing read
 * it from the indicator's model.
 */
#include "overlay/caret/CaretIndicatorHome.h"

#include "overlay/caret/CaretFontResolver.h"
#include "overlay/caret/CaretIndicator.h"
#include "platform/CaretAccess.h"
#include "platform/Log.h"

#include <thread>

CaretIndicatorHome::CaretIndicatorHome(std::shared_ptr<CaretIndicator> indicator, Locate locate)
    : m_indicator(std::move(indicator))
    , m_locate(std::move(locate))
{
    if (!m_locate)
        qv::log(QStringLiteral("caret: nessun localizzatore, l'indicatore va nella barra"));
    // The home hears the fall-back on this control.
    QObject::connect(m_indicator.get(), &CaretIndicator::fellBack, this, &CaretIndicatorControl::fellBack);
    QObject::connect(
        m_indicator.get(), &CaretIndicator::fallbackWordsChanged, this, &CaretIndicatorControl::fallbackWordsChanged);
}

CaretIndicatorHome::Locate CaretIndicatorHome::accessLocator(std::shared_ptr<CaretAccess> access)
{
    // The function owns a share of the access object, which therefore lives as long as a copy of
    // the locator does. Screens and time are read at each call, not when the locator is built. The
    // wait blocks the calling thread.
    return [access = std::move(access)] {
        return CaretLocator::locateCaret(
            { *access, CaretLocator::currentScreens(), CaretFontResolver::shared(), QDateTime::currentDateTime() },
            [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
    };
}

SlotInventory CaretIndicatorHome::slotInventory() const
{
    return SlotInventory("CaretIndicatorHome").slot("locate", m_locate);
}

bool CaretIndicatorHome::showListening()
{
    // Calling an empty std::function throws, so a missing locator is replaced by one that returns
    // a default diagnosis.
    static const Locate noCaret = [] { return CaretLocator::CaretDiagnosis(); };
    if (!m_indicator->showWhileRecording(m_locate ? m_locate : noCaret))
        return false;
    // True only when the phase has no caret and the pill must show it; false covers both the
    // setting being off and a panel beside the caret.
    return m_indicator->model().phase && !m_indicator->model().caret;
}

void CaretIndicatorHome::showWriting()
{
    m_indicator->enterWriting();
}

void CaretIndicatorHome::hide()
{
    m_indicator->hide();
}

bool CaretIndicatorHome::isShowing() const
{
    return m_indicator->model().phase.has_value();
}

void CaretIndicatorHome::setLevelProvider(std::function<float()> level)
{
    m_indicator->setLevelProvider(std::move(level));
}

void CaretIndicatorHome::setWords(std::optional<int> words)
{
    m_indicator->setWords(words);
}
