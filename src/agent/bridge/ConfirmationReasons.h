#pragma once

#include <QString>

// Why a request that is not known to be harmless needs the stronger confirmation: one short text per
// kind of doubt, in Italian like the destructive reasons, shown in the interface language. Any thread.
namespace ConfirmationReasons {
enum class Kind {
    unknownCommand,
    wrapper,
    interpreterCode,
    builtByShell,
    unreadable,
    git,
    download,
    network,
    networkSend,
    keyRead,
    outsideProject,
    unknownPath,
    environment,
};

[[nodiscard]] QString text(Kind kind);
// True when the reason is one of these texts, not a destructive rule's.
[[nodiscard]] bool isGeneric(const QString& reason);
// The reason in the interface language when it is one of these kinds; any other reason unchanged.
[[nodiscard]] QString shown(const QString& reason);
} // namespace ConfirmationReasons
