#include "platform/Accessibility.h"

#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/linux/LinuxFacilities.h"

#include "platform/linux/AtSpiSupport.h"

#include <chrono>
#include <mutex>

namespace {
using namespace AtSpi;
using SteadyClock = std::chrono::steady_clock;

QString axRole(AtspiRole role)
{
    switch (role) {
    case ATSPI_ROLE_ENTRY:
        return QStringLiteral("AXTextField");
    case ATSPI_ROLE_PASSWORD_TEXT:
        return QStringLiteral("AXSecureTextField");
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_TERMINAL:
        return QStringLiteral("AXTextArea");
    case ATSPI_ROLE_COMBO_BOX:
        return QStringLiteral("AXComboBox");
    default:
        break;
    }
    gchar* name = atspi_role_get_name(role);
    const QString text = name ? QStringLiteral("atspi:") + QString::fromUtf8(name) : QStringLiteral("atspi:unknown");
    g_free(name);
    return text;
}

// The focused element is found by walking the frontmost application's tree for the FOCUSED state,
// with a short time-out per call and a budget for the whole walk; whatever does not answer in
// time is unknown.
class AtSpiAccessibility final : public Accessibility {
public:
    AtSpiAccessibility() { atspi_set_timeout(250, 1000); }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    std::optional<FocusedElement> focusedElement() override
    {
        std::lock_guard lock(m_mutex);
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(400);
        const auto app = Facility<FrontmostApplication>::get()->frontmost();
        if (auto found = findFocused(app ? app->pid : 0, deadline))
            return describe(found.get());
        return std::nullopt;
    }

private:
    static std::optional<FocusedElement> describe(AtspiAccessible* node)
    {
        FocusedElement element;
        ErrorSlot roleError;
        const AtspiRole role = atspi_accessible_get_role(node, &roleError);
        if (roleError)
            return std::nullopt;
        element.role = axRole(role);
        GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(node));
        element.isPassword = role == ATSPI_ROLE_PASSWORD_TEXT;
        const AtspiObject* object = ATSPI_OBJECT(node);
        element.elementId = QStringLiteral("%1%2").arg(QString::fromUtf8(object->app ? object->app->bus_name : ""),
            QString::fromUtf8(object->path ? object->path : ""));
        if (element.isPassword)
            return element; // never read a password field's text
        element.fieldText = surroundingText(node);
        GPtr<AtspiText> text(atspi_accessible_get_text_iface(node));
        if (!text)
            return element;
        ErrorSlot caretError, selectionError;
        const gint caret = atspi_text_get_caret_offset(text.get(), &caretError);
        const gint selections = atspi_text_get_n_selections(text.get(), &selectionError);
        if (!selectionError)
            element.hasSelection = selections > 0;
        const std::optional<QString> own = wholeText(node);
        if (!own)
            return element;
        // AT-SPI counts code points; the program counts UTF-16 units.
        const QString& value = *own;
        element.characterCount = int(value.size());
        const QList<uint> points = value.toUcs4();
        if (!caretError && caret >= 0) {
            const QString before = QString::fromUcs4(
                reinterpret_cast<const char32_t*>(points.constData()), std::min<qsizetype>(caret, points.size()));
            element.caretOffset = int(before.size());
            element.textBeforeCaret = before;
        } else {
            element.textBeforeCaret = value;
        }
        return element;
    }

    // The element's text through its text interface; none when it has none or the call fails.
    static std::optional<QString> wholeText(AtspiAccessible* node)
    {
        GPtr<AtspiText> text(atspi_accessible_get_text_iface(node));
        if (!text)
            return std::nullopt;
        ErrorSlot countError;
        const gint characters = atspi_text_get_character_count(text.get(), &countError);
        if (countError)
            return std::nullopt;
        ErrorSlot textError;
        gchar* all = atspi_text_get_text(text.get(), 0, characters, &textError);
        if (textError || !all) {
            g_free(all);
            return std::nullopt;
        }
        QString value = QString::fromUtf8(all);
        g_free(all);
        return value;
    }

    static bool isPasswordNode(AtspiAccessible* node)
    {
        ErrorSlot error;
        return atspi_accessible_get_role(node, &error) == ATSPI_ROLE_PASSWORD_TEXT || error;
    }

    // The text of a field whose focus sits on an inner or outer part: the element's own non-empty text, else
    // its parent's, else the first of its first 8 children that has one. Password parts are skipped.
    static std::optional<QString> surroundingText(AtspiAccessible* node)
    {
        if (auto own = wholeText(node); own && !own->isEmpty())
            return own;
        ErrorSlot parentError;
        GPtr<AtspiAccessible> parent(atspi_accessible_get_parent(node, &parentError));
        if (parent && !parentError && !isPasswordNode(parent.get())) {
            if (auto text = wholeText(parent.get()); text && !text->isEmpty())
                return text;
        }
        ErrorSlot countError;
        const gint count = atspi_accessible_get_child_count(node, &countError);
        for (gint i = 0; i < count && i < 8 && !countError; ++i) {
            ErrorSlot childError;
            GPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &childError));
            if (!child || childError || isPasswordNode(child.get()))
                continue;
            if (auto text = wholeText(child.get()); text && !text->isEmpty())
                return text;
        }
        return std::nullopt;
    }

    std::mutex m_mutex;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<Accessibility> makeAtSpiAccessibility(QString* error)
{
    if (!AtSpi::initialise(error))
        return nullptr;
    return std::make_shared<AtSpiAccessibility>();
}

} // namespace LinuxFacilities
