/*
 * Collects the keys that follow a dictation and stores one verdict per dictation id.
 * startEditWatch connects to the input monitor and sets a timer; handleEditKey filters and records
 * the strokes. A telling key, a click, a change of application, the timer or a new watch leads to
 * finishEditWatch, which computes the verdict, stores it and calls the callback. takeVerdict hands
 * a stored verdict out once. The watch state has no lock and belongs to this object's thread; only
 * the verdict store is shared.
 */
#include "learning/EditActivityMonitor.h"

#include "learning/FacilityEditWatchDesktop.h"
#include "learning/LearningDesktop.h"
#include "platform/Clock.h"
#include "platform/FrontmostApplication.h"
#include "platform/InputMonitor.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

EditActivityMonitor::EditActivityMonitor(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    // An empty desktop is replaced by the null one, because the watch code uses m_parts.desktop
    // without testing it.
    QStringList nulls;
    fillEmptyRole<NullEditWatchDesktop>(m_parts.desktop, "desktop", nulls);
}

EditActivityMonitor::~EditActivityMonitor()
{
    for (const auto& connection : m_monitors)
        disconnect(connection);
    // The timer's callback captures this, so it must not outlive the object. A watch still running
    // here ends without a verdict or a callback.
    if (m_timer)
        m_parts.scheduler->cancel(*m_timer);
}

EditActivityMonitor::Parts EditActivityMonitor::Parts::production(const LearningDesktop& desktop)
{
    Parts parts { std::make_shared<FacilityEditWatchDesktop>(desktop.input, desktop.frontmost), &desktop.scheduler };
    SlotAudit::check(parts.slotInventory());
    return parts;
}

SlotInventory EditActivityMonitor::Parts::slotInventory() const
{
    // A structured binding of every member: a member added to the parts must be named here.
    const auto& [desktop, scheduler] = *this;
    return SlotInventory("EditActivityMonitor::Parts").role("desktop", desktop).slot("scheduler", scheduler);
}

void EditActivityMonitor::startEditWatch(
    const QString& id, qint64 insertedCount, const std::optional<QString>& app, VerdictCallback onVerdict)
{
    // Comes before the length check, so even an empty insertion ends the previous watch and
    // delivers its verdict.
    finishEditWatch();
    if (insertedCount < 1)
        return;
    m_watch = Watch { id, insertedCount, app, {}, std::move(onVerdict) };
    // A monitor that cannot run (no X11 input extension) is left out: the watch then ends by the timer.
    if (const std::shared_ptr<InputMonitor> input = m_parts.desktop->input();
        input && input->isAvailable() && input->start()) {
        m_monitors.push_back(connect(input.get(), &InputMonitor::keyDown, this,
            [this](int keyCode, quint64 flags, bool isRepeat, bool synthetic) {
                handleEditKey(keyCode, flags, isRepeat, synthetic);
            }));
        m_monitors.push_back(connect(input.get(), &InputMonitor::mouseDown, this, [this](int button) {
            if (button == 1 || button == 3)
                finishEditWatch();
        }));
    }
    m_timer = m_parts.scheduler->schedule(kWatchTime, [this] {
        // The timer has already fired, so its id is forgotten first and finishEditWatch does not
        // try to cancel it.
        m_timer.reset();
        finishEditWatch();
    });
}

void EditActivityMonitor::handleEditKey(int keyCode, quint64 flags, bool isRepeat, bool synthetic)
{
    if (!m_watch || synthetic)
        return;
    if (m_parts.desktop->programIsTyping())
        return;
    // With a known target, a key pressed while another application, or an unknown one, is in front
    // ends the watch and is not recorded. Without a target this check is skipped.
    if (m_watch->app) {
        const std::shared_ptr<FrontmostApplication> frontmost = m_parts.desktop->frontmost();
        const auto current = frontmost ? frontmost->frontmost() : std::nullopt;
        if (!current || current->appId != *m_watch->app) {
            finishEditWatch();
            return;
        }
    }
    // A stroke that says nothing returns before allSelected is touched, so holding the select-all
    // chord does not cancel the selection.
    std::optional<EditActivity::Key> key = EditActivity::Key::classify(keyCode, flags, isRepeat);
    if (!key)
        return;
    if (key->kind == EditActivity::Key::Kind::selectAll) {
        m_watch->allSelected = true;
        return;
    }
    if (key->kind == EditActivity::Key::Kind::deletion && m_watch->allSelected)
        key = EditActivity::Key::deletion(EditActivity::Key::kUnbounded);
    m_watch->allSelected = false;
    // Return proves the text was kept only in an application known to submit on it. Elsewhere, or
    // without a target, it is an ordinary key, which gives no verdict when it comes first.
    if (key->kind == EditActivity::Key::Kind::submit
        && !(m_watch->app && m_parts.desktop->submitsOnReturn(*m_watch->app)))
        key = EditActivity::Key::other();
    m_watch->keys.push_back(*key);
    // Only deletions keep the watch open, so the list is a run of deletions with at most one other
    // key at its end.
    if (key->kind != EditActivity::Key::Kind::deletion || m_watch->keys.size() >= kMaxKeys)
        finishEditWatch();
}

void EditActivityMonitor::finishEditWatch()
{
    if (m_timer) {
        m_parts.scheduler->cancel(*m_timer);
        m_timer.reset();
    }
    for (const auto& connection : m_monitors)
        disconnect(connection);
    m_monitors.clear();
    if (!m_watch)
        return;
    // Moved out and reset before the callback runs, so a callback may start a new watch without
    // this one overwriting it.
    Watch watch = std::move(*m_watch);
    m_watch.reset();
    const EditActivity::Verdict verdict = EditActivity::computeEditVerdict(watch.insertedCount, watch.keys);
    {
        // The lock covers the store alone and is released before the callback, which may call
        // takeVerdict: std::mutex cannot be locked twice by one thread.
        std::lock_guard guard(m_lock);
        // A repeated id replaces its older verdict and moves to the back, so it is dropped last.
        std::erase_if(m_verdicts, [&](const auto& entry) { return entry.first == watch.id; });
        m_verdicts.emplace_back(watch.id, verdict);
        while (m_verdicts.size() > kStoreLimit)
            m_verdicts.pop_front();
    }
    if (verdict.kind != EditActivity::Verdict::Kind::none)
        qv::log(QStringLiteral("reward: tasti → ") + verdict.text());
    if (watch.onVerdict)
        watch.onVerdict(verdict);
}

std::optional<EditActivity::Verdict> EditActivityMonitor::takeVerdict(const QString& id)
{
    // The thread is compared first so that other threads never read m_watch. Finishing also has to
    // come before the lock below, since finishEditWatch takes the same mutex.
    if (QThread::currentThread() == thread() && m_watch && m_watch->id == id)
        finishEditWatch();
    std::lock_guard guard(m_lock);
    const auto it = std::find_if(m_verdicts.begin(), m_verdicts.end(), [&](const auto& e) { return e.first == id; });
    if (it == m_verdicts.end())
        return std::nullopt;
    const EditActivity::Verdict verdict = it->second;
    m_verdicts.erase(it);
    return verdict;
}
