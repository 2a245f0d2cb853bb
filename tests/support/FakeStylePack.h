/*
 * Hands back the values given at construction, which stay fixed for the object's life. They are
 * independent of each other: a pack that is not installed can still report a name and rules.
 */
#pragma once

#include "core/StyleTone.h"

#include <QMap>

// A style pack the test describes: installed or not, its name, its rules by category.
class FakeStylePack final : public StylePackView {
public:
    explicit FakeStylePack(bool installed = true, std::optional<QString> name = std::nullopt,
        QMap<StyleCategory, QString> rules = {})
        : m_installed(installed)
        , m_name(std::move(name))
        , m_rules(std::move(rules))
    {
    }
    [[nodiscard]] bool isInstalled() const override { return m_installed; }
    [[nodiscard]] std::optional<QString> name() const override { return m_name; }
    [[nodiscard]] std::optional<QString> rules(StyleCategory category) const override
    {
        // Only a category absent from the map gives nullopt; one stored with an empty text comes
        // back as an empty string.
        return m_rules.contains(category) ? std::optional(m_rules.value(category)) : std::nullopt;
    }

private:
    bool m_installed;
    std::optional<QString> m_name;
    QMap<StyleCategory, QString> m_rules;
};
