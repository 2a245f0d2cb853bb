#pragma once

#include "app/shell/MenuEntry.h"
#include "app/shell/MicrophoneSource.h"

#include <functional>
#include <optional>

// The status item's menu as it is when it opens: every entry built from these inputs.
class StatusMenuModel final {
public:
    using Translate = std::function<QString(const QString& italian, const QString& english)>;

    struct Inputs {
        std::optional<QString> lastFinalText; // the newest record's; none without history
        std::vector<MicrophoneDevice> microphones;
        std::optional<QString> defaultMicrophone; // none when the read failed
        std::optional<QString> availableUpdateVersion;
        // An update being downloaded: shown in place of the offer, with how far it got.
        std::optional<QString> downloadingVersion;
        int downloadPercent = 0;
        QString dictationLanguage;
        bool administrator = false; // the signed-in account is one of the product's administrators
    };

    struct LanguageChoice {
        QString title;
        QString code; // empty for the separator
    };

    // Fifteen rows: twelve languages, a separator, the mixed and the automatic choice.
    [[nodiscard]] static std::vector<LanguageChoice> languageChoices(const Translate& translate);
    [[nodiscard]] static std::vector<MenuEntry> entries(const Inputs& inputs, const Translate& translate);
};
