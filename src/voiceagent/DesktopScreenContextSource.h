#pragma once

#include "voiceagent/DesktopScreenReads.h"
#include "voiceagent/ScreenContextSource.h"

class FrontmostApplication;
class UserDefaults;

// The desktop's frontmost application, window, selection and text before the caret, read through the injector's
// facilities.
class DesktopScreenContextSource final : public ScreenContextSource {
public:
    // The dictation language is read from the store given, which must outlive the source.
    DesktopScreenContextSource(std::shared_ptr<const Injector> injector, const UserDefaults& defaults);

    [[nodiscard]] StructureContext initial(const std::optional<AgentKind>& kind, const QString& cwd) override;
    [[nodiscard]] StructureContext enrich(const StructureContext& base, const QDateTime& deadline) override;

    [[nodiscard]] std::shared_ptr<FrontmostApplication> frontmost() const;
    [[nodiscard]] const std::shared_ptr<const Injector>& injector() const { return m_reads.injector(); }

private:
    DesktopScreenReads m_reads;
    const UserDefaults& m_defaults;
};
