#include "platform/UserDefaultsByName.h"

// The overlay writing a setting by its key's text, through the layer's own inline helper.
void plantedOverlayWrite(UserDefaults& defaults, const QString& edge)
{
    UserDefaultsByName::set(defaults, QStringLiteral("overlayPosition"), edge);
}
