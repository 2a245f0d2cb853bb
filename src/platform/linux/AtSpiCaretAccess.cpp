#include "platform/CaretAccess.h"

#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/linux/LinuxFacilities.h"

#include "platform/linux/AtSpiSupport.h"

#include <QList>

#include <chrono>
#include <cmath>

namespace {
using namespace AtSpi;
using SteadyClock = std::chrono::steady_clock;

std::optional<QRectF> toRect(AtspiRect* raw)
{
    GMemory<AtspiRect> rect(raw);
    if (!rect)
        return std::nullopt;
    return QRectF(rect->x, rect->y, rect->width, rect->height);
}

bool isWindowRole(AtspiRole role)
{
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

// AT-SPI counts code points; the locator counts UTF-16 units. The element's text is read once and
// kept to convert positions both ways.
class AtSpiElement final : public CaretAccess::Element {
public:
    explicit AtSpiElement(GPtr<AtspiAccessible> node)
        : m_node(std::move(node))
    {
        ErrorSlot roleError;
        m_role = atspi_accessible_get_role(m_node.get(), &roleError);
        m_password = !roleError && m_role == ATSPI_ROLE_PASSWORD_TEXT;
        if (!m_password)
            m_text.reset(atspi_accessible_get_text_iface(m_node.get()));
    }

    bool isPassword() override { return m_password; }

    std::optional<QRectF> frame() override
    {
        GPtr<AtspiComponent> component(atspi_accessible_get_component_iface(m_node.get()));
        if (!component)
            return std::nullopt;
        ErrorSlot error;
        auto rect = toRect(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error));
        if (error)
            return std::nullopt;
        return rect;
    }

    std::unique_ptr<Element> parent() override
    {
        ErrorSlot error;
        GPtr<AtspiAccessible> up(atspi_accessible_get_parent(m_node.get(), &error));
        if (!up || error)
            return nullptr;
        return std::make_unique<AtSpiElement>(std::move(up));
    }

    CaretAccess::Value value() override
    {
        if (m_password)
            return { CaretAccess::Value::Kind::Failed, {} };
        if (!m_text)
            return { CaretAccess::Value::Kind::Absent, {} };
        const auto text = readText();
        if (!text)
            return { CaretAccess::Value::Kind::Failed, {} };
        return { CaretAccess::Value::Kind::Text, *text };
    }

    std::optional<int> characterCount() override
    {
        const auto text = readText();
        return text ? std::optional<int>(int(text->size())) : std::nullopt;
    }

    std::optional<int> selectedLocation() override
    {
        if (!m_text || !readText())
            return std::nullopt;
        ErrorSlot error;
        const gint caret = atspi_text_get_caret_offset(m_text.get(), &error);
        if (error || caret < 0)
            return std::nullopt;
        return toUtf16(caret);
    }

    std::optional<QRectF> boundsForRange(int location, int length) override
    {
        if (!m_text || !readText() || location < 0 || length < 0)
            return std::nullopt;
        const int start = toPoints(location), end = toPoints(location + length);
        ErrorSlot error;
        if (end <= start) {
            // An empty range is the caret: the left edge of the character that follows it.
            if (start >= int(m_points.size()))
                return std::nullopt;
            auto cell = toRect(atspi_text_get_character_extents(m_text.get(), start, ATSPI_COORD_TYPE_SCREEN, &error));
            if (error || !cell)
                return std::nullopt;
            return QRectF(cell->x(), cell->y(), 0, cell->height());
        }
        auto rect = toRect(atspi_text_get_range_extents(m_text.get(), start, end, ATSPI_COORD_TYPE_SCREEN, &error));
        if (error)
            return std::nullopt;
        return rect;
    }

    std::optional<QRectF> windowFrame() override
    {
        auto window = windowElement();
        return window ? window->frame() : std::nullopt;
    }

    std::optional<QString> windowTitle() override
    {
        auto window = windowElement();
        if (!window)
            return std::nullopt;
        ErrorSlot error;
        GMemory<gchar> name(atspi_accessible_get_name(window->m_node.get(), &error));
        if (error || !name)
            return std::nullopt;
        return QString::fromUtf8(name.get());
    }

    std::optional<CaretAccess::Font> fontAt(int location, int length) override
    {
        if (!m_text || !readText() || location < 0 || length < 1 || location >= int(m_utf16Offsets.size()))
            return std::nullopt;
        ErrorSlot error;
        gint start = 0, end = 0;
        GHashTable* table = atspi_text_get_attribute_run(m_text.get(), toPoints(location), TRUE, &start, &end, &error);
        if (error || !table)
            return std::nullopt;
        CaretAccess::Font font;
        auto read = [&](const char* key) -> std::optional<QString> {
            const auto* value = static_cast<const gchar*>(g_hash_table_lookup(table, key));
            if (!value || !*value)
                return std::nullopt;
            return QString::fromUtf8(value);
        };
        font.family = read("family-name");
        if (auto size = read("size")) {
            bool ok = false;
            const double points = QString(*size).remove(QStringLiteral("pt")).trimmed().toDouble(&ok);
            if (ok && std::isfinite(points))
                font.size = points;
        }
        if (auto weight = read("weight")) {
            bool ok = false;
            const int value = weight->toInt(&ok);
            if (ok)
                font.weight = value;
            else if (weight->compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0)
                font.weight = 700;
        }
        g_hash_table_unref(table);
        return font;
    }

private:
    std::optional<QString> readText()
    {
        if (m_textRead)
            return m_value;
        m_textRead = true;
        if (!m_text)
            return std::nullopt;
        ErrorSlot countError;
        const gint count = atspi_text_get_character_count(m_text.get(), &countError);
        if (countError || count < 0)
            return std::nullopt;
        ErrorSlot textError;
        GMemory<gchar> all(atspi_text_get_text(m_text.get(), 0, count, &textError));
        if (textError || !all)
            return std::nullopt;
        m_value = QString::fromUtf8(all.get());
        m_points = m_value->toUcs4();
        // The UTF-16 offset of every code point, and of the end.
        int offset = 0;
        for (const uint point : std::as_const(m_points)) {
            m_utf16Offsets.append(offset);
            offset += point > 0xFFFF ? 2 : 1;
        }
        m_utf16Offsets.append(offset);
        return m_value;
    }

    int toUtf16(int points) const
    {
        return m_utf16Offsets.value(std::min<qsizetype>(points, m_utf16Offsets.size() - 1));
    }

    int toPoints(int utf16) const
    {
        const auto it = std::lower_bound(m_utf16Offsets.cbegin(), m_utf16Offsets.cend(), utf16);
        return int(it - m_utf16Offsets.cbegin());
    }

    std::unique_ptr<AtSpiElement> windowElement()
    {
        GPtr<AtspiAccessible> node(static_cast<AtspiAccessible*>(g_object_ref(m_node.get())));
        for (int depth = 0; depth < 60 && node; ++depth) {
            ErrorSlot roleError;
            if (isWindowRole(atspi_accessible_get_role(node.get(), &roleError)) && !roleError)
                return std::make_unique<AtSpiElement>(std::move(node));
            ErrorSlot error;
            GPtr<AtspiAccessible> up(atspi_accessible_get_parent(node.get(), &error));
            if (error)
                return nullptr;
            node = std::move(up);
        }
        return nullptr;
    }

    GPtr<AtspiAccessible> m_node;
    GPtr<AtspiText> m_text;
    AtspiRole m_role = ATSPI_ROLE_INVALID;
    bool m_password = false;
    bool m_textRead = false;
    std::optional<QString> m_value;
    QList<uint> m_points;
    QList<int> m_utf16Offsets;
};

class AtSpiCaretAccess final : public CaretAccess {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    std::optional<Application> frontmostApplication() override
    {
        const auto app = Facility<FrontmostApplication>::get()->frontmost();
        if (!app)
            return std::nullopt;
        Application answer;
        answer.name = app->name.isEmpty() ? app->wmClass : app->name;
        if (!app->appId.isEmpty())
            answer.appId = app->appId;
        answer.pid = app->pid;
        return answer;
    }

    std::unique_ptr<Element> focusedElement() override
    {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kFocusBudgetMs);
        const auto app = Facility<FrontmostApplication>::get()->frontmost();
        auto found = findFocused(app ? app->pid : 0, deadline);
        if (!found)
            return nullptr;
        return std::make_unique<AtSpiElement>(std::move(found));
    }

    // Browser-based applications on Linux build their tree when an assistive technology is
    // announced on the accessibility bus for the whole session; nothing asks one application alone.
    std::optional<std::pair<int, int>> enableFullTree(qint64) override { return std::nullopt; }

private:
    static constexpr int kFocusBudgetMs = 400;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<CaretAccess> makeAtSpiCaretAccess(QString* error)
{
    if (!AtSpi::initialise(error))
        return nullptr;
    return std::make_shared<AtSpiCaretAccess>();
}

} // namespace LinuxFacilities
