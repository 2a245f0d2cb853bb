#pragma once

#include "audios/sync/AudioItemWire.h"
#include "history/TranscriptionRecord.h"
#include "uikit/blocks/QVUnderlineTabBar.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// What the audios section shows for a state: pure, so its tests need no widget.
namespace AudiosSectionRules {

inline const QString yoursTab = QStringLiteral("yours");
inline const QString importedTab = QStringLiteral("imported");

[[nodiscard]] QList<QVUnderlineTab> tabs();

// The shown tab's content.
struct Content {
    enum class Kind { dictations, imports, emptyCard };
    Kind kind = Kind::emptyCard;
    QString symbol;
    QString message;
    bool turnOnSyncButton = false;
    bool operator==(const Content&) const = default;
};
struct State {
    QString tab;
    bool signedIn = false;
    bool syncEnabled = true;
    size_t records = 0;
    size_t imports = 0;
};
[[nodiscard]] Content content(const State& state);

// "m:ss" for a duration above zero (seconds rounded, minutes not wrapped into hours); none otherwise.
[[nodiscard]] std::optional<QString> formatAudioDuration(std::optional<double> seconds);
// The locale's medium date: its long date with the month abbreviated and no weekday.
[[nodiscard]] QString mediumDateFormat(const QLocale& locale);
// The date in the system locale's medium date and short time, then " · " and the duration when there is one.
[[nodiscard]] QString metaLine(const QDateTime& date, std::optional<double> seconds);

struct PlayFace {
    bool spinner = false;
    QString symbol; // "stop.fill", "speaker.slash.fill" or "play.fill"
    bool muted = false; // drawn in the muted text colour instead of the accent
    bool operator==(const PlayFace&) const = default;
};
[[nodiscard]] PlayFace playFace(bool loading, bool playing, bool cantPlay);

// The imported row's meta suffix: the unplayable note, else the unavailable one, else nothing.
[[nodiscard]] QString importNote(bool unplayable, bool unavailable);
[[nodiscard]] QString importRowTitle(const AudioItemWire& item);

struct MenuEntry {
    QString title;
    QString icon;
    bool destructive = false;
    bool disabled = false;
    enum class Action { rename, summarize, saveAudio, remove } action;
    bool operator==(const MenuEntry&) const = default;
};
[[nodiscard]] std::vector<MenuEntry> importMenu(const AudioItemWire& item);

// "Quenvale-" and the first 8 characters of the id, ".wav".
[[nodiscard]] QString dictationExportName(const QString& id);
// "Quenvale yyyy-MM-dd HH.mm" in the local zone, "." and the audio's extension.
[[nodiscard]] QString importSaveName(const AudioItemWire& item, const QTimeZone& zone);
// The title a rename stores: trimmed, at most 200 UTF-16 units, none when blank.
[[nodiscard]] std::optional<QString> renamedTitle(const QString& typed);

} // namespace AudiosSectionRules
