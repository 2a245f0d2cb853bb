/*
 * Provides a desktop that finds no application and refuses each action, so code holding a
 * TerminalDesktop can call it without testing for null. The class is local to this file, and
 * makeNull hands it out.
 */
#include "agent/terminal/TerminalDesktop.h"

namespace {
class NullTerminalDesktop final : public TerminalDesktop {
public:
    explicit NullTerminalDesktop(QString reason)
        : m_reason(std::move(reason))
    {
    }
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return m_reason; }
    std::optional<Application> frontmostApplication() override { return std::nullopt; }
    std::optional<Application> runningApplication(qint32) override { return std::nullopt; }
    std::optional<Application> runningApplication(const QString&) override { return std::nullopt; }
    bool activate(const Application&, bool) override { return false; }
    std::optional<QString> injectionBlock(const std::optional<QString>&) override
    {
        // Any string here means blocked; returning no value would tell the caller that typing is
        // possible.
        return QStringLiteral("unavailable");
    }
    std::optional<QString> typeText(const QString&, const std::optional<QString>&) override { return m_reason; }
    std::optional<QString> postKeyStroke(Key) override { return m_reason; }

private:
    QString m_reason;
};
} // namespace

std::shared_ptr<TerminalDesktop> TerminalDesktop::makeNull(QString reason)
{
    return std::make_shared<NullTerminalDesktop>(std::move(reason));
}
