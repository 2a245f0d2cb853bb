/*
 * One holder is built on first use, and swapping its monitor hands the old one's ownership share
 * to the caller.
 */
#include "uikit/OutsideClickMonitor.h"

#include "platform/InputMonitor.h"

#include <utility>

OutsideClickMonitor& OutsideClickMonitor::shared()
{
    static OutsideClickMonitor holder;
    return holder;
}

std::shared_ptr<InputMonitor> OutsideClickMonitor::setMonitor(std::shared_ptr<InputMonitor> monitor)
{
    return std::exchange(m_monitor, std::move(monitor));
}
