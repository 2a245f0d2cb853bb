#pragma once

#include <QList>
#include <QString>

#include <optional>

// Colour of the highlighted part of a second heading.
enum class QVHintTinta { nessuna, rosa, verde };

// What one agent card shows, independent of the view that draws it and of the agent state it comes from
// (agent/hud/AgentHUDRender.h computes it). Compared whole: the card view tells a
// refresh of the same card from a new card by this equality.
struct AgentHUDRender {
    enum class Tone { normal, danger };
    enum class ButtonStyle { primary, danger, plain };
    struct Button {
        QString id;
        QString title;
        ButtonStyle style = ButtonStyle::plain;
        bool operator==(const Button&) const = default;
    };
    struct ReplyRow {
        QString text;
        bool typed = false; // typed into the agent's terminal; otherwise offered for copying
        bool operator==(const ReplyRow&) const = default;
    };

    bool isVisible = false;
    QString title;
    QString body;
    std::optional<QString> hint;
    QList<Button> buttons;
    Tone tone = Tone::normal;
    bool showsBars = false;
    bool compact = false;
    std::optional<QString> expandedBody;
    std::optional<QString> title2;
    std::optional<QString> evidenzia;
    QVHintTinta tinta = QVHintTinta::nessuna;
    bool closeRing = false;
    double ringProgress = 1.0;
    bool summaryCard = false;
    std::optional<QString> eventKey;
    std::optional<QString> commandTool;
    std::optional<ReplyRow> reply;

    // No card; every render starts from it.
    static const AgentHUDRender& hidden();
    bool operator==(const AgentHUDRender&) const = default;
};
