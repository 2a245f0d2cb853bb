#pragma once

#include "engines/EngineError.h"

#include <QPointer>
#include <QWidget>

class BackgroundModelDownloads;
class KitText;
class QVButton;

// The state of the first-run model downloads where the user looks (the onboarding and the main window): the
// progress while a model comes in, and after a failure what happened with a button that tries again. Hidden
// while nothing is downloading and nothing failed.
class ModelDownloadNotice final : public QWidget {
    Q_OBJECT
public:
    explicit ModelDownloadNotice(BackgroundModelDownloads* downloads, QWidget* parent = nullptr);

    // What the notice says: nothing (hidden), a download's progress, or the failure with the retry button.
    struct Shown {
        enum class Kind { nothing, progress, failure };
        Kind kind = Kind::nothing;
        int percent = 0;
        EngineError::Cause cause = EngineError::Cause::other; // a failure's
    };
    void present(Shown shown);

    [[nodiscard]] QString message() const;
    [[nodiscard]] QVButton* retryButton() const { return m_retry; }
    // The retry button's words as last set.
    [[nodiscard]] const QString& retryText() const { return m_retryText; }

    // The texts, in the UI language.
    [[nodiscard]] static QString progressText(int percent);
    // The failure and, where the user can act on it, why (offline, the server, a full disk).
    [[nodiscard]] static QString failureText(EngineError::Cause cause = EngineError::Cause::other);
    [[nodiscard]] static QString retryLabel();

    // As tall as its text needs at the width it is given (a wrapped text's own minimum is one word a line).
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<BackgroundModelDownloads> m_downloads;
    Shown m_shown;
    QString m_retryText;
    KitText* m_text;
    QVButton* m_retry;
};
