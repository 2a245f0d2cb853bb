#include "platform/WindowFocusMarks.h"

namespace {
class NullWindowFocusMarks final : public WindowFocusMarks {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override
    {
        return QStringLiteral("il gestore delle finestre lascia il focus dove sta a una finestra che non lo chiede");
    }
    bool markTakesNoFocus(quintptr) override { return false; }
    bool takeFocusAtPress(quintptr) override { return false; }
    bool takeInputAgain(quintptr) override { return false; }
};
} // namespace

std::shared_ptr<WindowFocusMarks> WindowFocusMarks::makeNull()
{
    return std::make_shared<NullWindowFocusMarks>();
}
