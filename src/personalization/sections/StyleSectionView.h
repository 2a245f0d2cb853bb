#pragma once

#include "personalization/PackFiles.h"
#include "personalization/PackStore.h"
#include "personalization/sections/StylePackCreator.h"

#include "core/StyleTone.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class MainSectionScroll;
class QVBoxLayout;
class Scheduler;
class UserDefaults;
class QVUnderlineTabBar;
class Scheduler;
class SheetOverlay;

// The style section: the cleanup level, the tone of each style category, and the installed style pack
// (import, replace, remove), over the section's banners.
class StyleSectionView final : public QWidget {
    Q_OBJECT
public:
    // pack: the installed style pack, which the imported tone resolves against; installed: the packs whose style
    // pack the section shows (empty: its Null, none); defaults: the settings the section reads and writes,
    // scheduler: the one its conversations play on (both outlive the section); rewrite: the local model's rewriting
    // of the pack creator's openings (none: the creator rewrites nothing and says so).
    StyleSectionView(std::shared_ptr<const StylePackView> pack, std::shared_ptr<const InstalledPacks> installed,
        UserDefaults& defaults, Scheduler& scheduler, StylePackCreator::Transform rewrite = {},
        QWidget* parent = nullptr);

    // The tab the screenshot mode shows (none: the stored one).
    static void setScreenshotTab(const std::optional<QString>& tab);

    [[nodiscard]] QString tab() const;
    void setTab(const QString& tab);
    [[nodiscard]] StyleTone tone() const { return m_tone; }
    void selectTone(const QString& id);
    void selectLevel(const QString& id);
    // The import flow after the open panel chose a file.
    void importPackFile(const QString& path);
    void removePack();
    // The style pack creator over the section.
    void openCreator();
    [[nodiscard]] QWidget* creatorSheet() const;
    [[nodiscard]] const std::optional<QString>& packError() const { return m_packError; }
    [[nodiscard]] const std::optional<StylePack>& pack() const { return m_pack; }
    [[nodiscard]] const StylePackView& stylePack() const { return *m_stylePack; }

private:
    void rebuild();
    void reloadTone();
    void beginPackImport();
    [[nodiscard]] QWidget* cleanupContent();
    [[nodiscard]] QWidget* contextContent();

    MainSectionScroll* m_scroll = nullptr;
    QVUnderlineTabBar* m_tabs = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    std::shared_ptr<const StylePackView> m_stylePack;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    StylePackCreator::Transform m_rewrite;
    StyleTone m_tone = StyleTone::casual;
    std::optional<StylePack> m_pack;
    std::optional<QString> m_packError;
    QPointer<SheetOverlay> m_creator;
};
