#pragma once

#include "core/AppContext.h"
#include "core/Injector.h"
#include "dictation/TypingCorrections.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DispatchQueue;

// Types a streamed cleanup answer sentence by sentence while it arrives, through the injector on
// its own serial queue. A refusal stops the typing but not the collecting: the caller then puts the
// whole text on the clipboard. One typer per dictation.
class ProgressiveTyper final : public std::enable_shared_from_this<ProgressiveTyper> {
public:
    // Just before the first segment is typed, beforeFirstType then onFirstType run once, on the typing queue.
    // The text is typed through the injector.
    static std::shared_ptr<ProgressiveTyper> create(std::shared_ptr<const Injector> injector, AppContext context,
        std::shared_ptr<const TypingCorrections> corrections, std::optional<QString> expectedBundleID,
        std::function<void()> beforeFirstType = {}, std::function<void()> onFirstType = {});
    ~ProgressiveTyper();
    ProgressiveTyper(const ProgressiveTyper&) = delete;
    ProgressiveTyper& operator=(const ProgressiveTyper&) = delete;

    void feed(const QString& delta);
    QString finish(bool dropTrailingQuote, const std::function<QString(const QString&)>& transform = {});
    void cancel();

    [[nodiscard]] std::optional<Injector::Block> block() const;
    [[nodiscard]] QString typedText() const;

    // The position just after the last sentence boundary followed by blank and more text; none without one.
    [[nodiscard]] static std::optional<qsizetype> cutPoint(const QString& text);
    // Drops the comma after a spoken self-correction word followed by exactly one word.
    [[nodiscard]] static QString dropSelfCorrectionComma(const QString& text);

private:
    ProgressiveTyper(std::shared_ptr<const Injector> injector, AppContext context,
        std::shared_ptr<const TypingCorrections> corrections, std::optional<QString> expectedBundleID,
        std::function<void()> beforeFirstType, std::function<void()> onFirstType);
    void processSegment(const QString& segment, bool wholeText);
    void typeSegment(const QString& text);

    std::shared_ptr<const Injector> m_injector;
    AppContext m_context;
    std::shared_ptr<const TypingCorrections> m_corrections;
    std::optional<QString> m_expectedBundleID;
    std::function<void()> m_beforeFirstType;
    std::function<void()> m_onFirstType;
    std::unique_ptr<DispatchQueue> m_typeQueue;
    mutable std::mutex m_lock;
    QString m_pending;
    QString m_typedText;
    std::optional<Injector::Block> m_block;
    bool m_cancelled = false;
    bool m_firstTypeDone = false; // only on the typing queue
};
