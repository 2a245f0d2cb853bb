#pragma once

#include "platform/CaretAccess.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <utility>

// An accessibility layer made of data. Bounds are answered per (location, length); each element
// records what was asked of it, so a test can see that a password field was never read.
struct FakeElementData {
    bool password = false;
    std::optional<QRectF> frame;
    std::shared_ptr<FakeElementData> parent;
    CaretAccess::Value value { CaretAccess::Value::Kind::Absent, {} };
    std::optional<int> characterCount;
    std::optional<int> selectedLocation;
    QMap<std::pair<int, int>, QRectF> bounds;
    std::optional<QRectF> windowFrame;
    std::optional<QString> windowTitle;
    QMap<int, CaretAccess::Font> fonts; // by location
    QStringList reads;
};

class FakeElement final : public CaretAccess::Element {
public:
    explicit FakeElement(std::shared_ptr<FakeElementData> data)
        : m_data(std::move(data))
    {
    }
    bool isPassword() override { return m_data->password; }
    std::optional<QRectF> frame() override { return m_data->frame; }
    std::unique_ptr<Element> parent() override
    {
        return m_data->parent ? std::make_unique<FakeElement>(m_data->parent) : nullptr;
    }
    CaretAccess::Value value() override
    {
        m_data->reads << QStringLiteral("value");
        return m_data->value;
    }
    std::optional<int> characterCount() override { return m_data->characterCount; }
    std::optional<int> selectedLocation() override
    {
        m_data->reads << QStringLiteral("caret");
        return m_data->selectedLocation;
    }
    std::optional<QRectF> boundsForRange(int location, int length) override
    {
        m_data->reads << QStringLiteral("bounds %1,%2").arg(location).arg(length);
        const auto it = m_data->bounds.constFind({ location, length });
        return it == m_data->bounds.cend() ? std::nullopt : std::optional<QRectF>(*it);
    }
    std::optional<QRectF> windowFrame() override { return m_data->windowFrame; }
    std::optional<QString> windowTitle() override { return m_data->windowTitle; }
    std::optional<CaretAccess::Font> fontAt(int location, int) override
    {
        m_data->reads << QStringLiteral("font %1").arg(location);
        const auto it = m_data->fonts.constFind(location);
        return it == m_data->fonts.cend() ? std::nullopt : std::optional<CaretAccess::Font>(*it);
    }

private:
    std::shared_ptr<FakeElementData> m_data;
};

class FakeCaretAccess final : public CaretAccess {
public:
    std::optional<Application> app;
    std::shared_ptr<FakeElementData> focused;
    std::optional<std::pair<int, int>> fullTreeCodes { { 0, 0 } };
    QList<qint64> fullTreeAsked;

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::optional<Application> frontmostApplication() override { return app; }
    std::unique_ptr<Element> focusedElement() override
    {
        return focused ? std::make_unique<FakeElement>(focused) : nullptr;
    }
    std::optional<std::pair<int, int>> enableFullTree(qint64 pid) override
    {
        fullTreeAsked << pid;
        return fullTreeCodes;
    }
};
