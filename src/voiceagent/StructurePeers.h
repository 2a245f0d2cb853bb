#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What the structuring of a spoken instruction asks of its peers; read at each structuring, since the token and
// the API base may change while the program runs.
class StructurePeers {
public:
    virtual ~StructurePeers() = default;

    // The account's token; none when signed out.
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    // The backend's API base.
    [[nodiscard]] virtual QUrl base() const = 0;
    // The local model's rewrite of a text by an instruction; none when no local model answers.
    [[nodiscard]] virtual std::optional<QString> transform(const QString& text, const QString& instruction) const = 0;
};
