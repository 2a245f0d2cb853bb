// Which keys type a grapheme: its characters' own keys on the keyboard, else the spare keys they were written on.
#include "platform/linux/X11SyntheticTyper.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

namespace {
// Keysyms of a grapheme: the Latin-1 range maps to itself, the rest to the Unicode keysym range.
std::vector<KeySym> keysymsOf(const QString& grapheme)
{
    std::vector<KeySym> syms;
    for (const char32_t cp : grapheme.toUcs4())
        syms.push_back((cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff) ? KeySym(cp) : KeySym(0x01000000 | cp));
    return syms;
}

bool isSpecial(const QString& g)
{
    return g == QStringLiteral("\n") || g == QStringLiteral("\r") || g == QStringLiteral("\r\n")
        || g == QStringLiteral("\t");
}
} // namespace

// The keycode and Shift need of a keysym on the first two levels of the current map; 0 when absent.
std::pair<KeyCode, bool> X11SyntheticTyper::onKeyboardKey(KeySym sym) const
{
    for (int level = 0; level < std::min(m_map.perCode, 2); ++level)
        for (int code = m_map.minCode; code <= m_map.maxCode; ++code)
            if (m_map.at(code, level) == sym && !isSpareCode(KeyCode(code)))
                return { KeyCode(code), level == 1 };
    return { 0, false };
}

bool X11SyntheticTyper::isSpareCode(KeyCode code) const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [code](const Slot& s) { return s.code == code; });
}

X11SyntheticTyper::Slot* X11SyntheticTyper::slotFor(KeySym sym)
{
    for (Slot& s : m_slots)
        if (s.sym == sym)
            return &s;
    return nullptr;
}

// The end of the graphemes from `from` on whose characters missing from the keyboard fit on the spare slots
// together; `batch` gets those characters.
qsizetype X11SyntheticTyper::fittingOnSpareKeys(
    const QStringList& graphemes, qsizetype from, std::vector<KeySym>& batch) const
{
    qsizetype end = from;
    for (; end < graphemes.size(); ++end) {
        std::vector<KeySym> needed;
        for (const KeySym s : keysymsOf(graphemes[end]))
            if (!isSpecial(graphemes[end]) && !onKeyboard(s) && std::find(batch.begin(), batch.end(), s) == batch.end()
                && std::find(needed.begin(), needed.end(), s) == needed.end())
                needed.push_back(s);
        if (batch.size() + needed.size() > m_slots.size())
            break;
        batch.insert(batch.end(), needed.begin(), needed.end());
    }
    return end;
}

// Posts the grapheme's events without waiting for the server.
bool X11SyntheticTyper::sendGrapheme(const QString& g, const Options& options)
{
    if (m_lost)
        return false;
    if (isSpecial(g)) {
        const bool tab = g == QStringLiteral("\t");
        m_keyboard.lockTo({}, m_wide);
        press(codeOf(tab ? XK_Tab : XK_Return), !tab && options.newlineAsShiftReturn);
        return true;
    }
    for (const KeySym s : keysymsOf(g)) {
        if (const auto [code, shift] = onKeyboardKey(s); code != 0) {
            m_keyboard.lockTo({}, m_wide);
            press(code, shift);
        } else if (Slot* slot = slotFor(s)) {
            slot->lastUse = ++m_useCounter;
            markUnread(*slot);
            m_keyboard.lockTo(locksOf(*slot), m_wide);
            press(slot->code, !m_wide && slot->level == 1);
        } else {
            return false;
        }
    }
    return true;
}

void X11SyntheticTyper::press(KeyCode code, bool withShift)
{
    const KeyCode shift = codeOf(XK_Shift_L);
    m_pressed.set(code);
    if (withShift) {
        m_pressed.set(shift);
        XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
    }
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
}
