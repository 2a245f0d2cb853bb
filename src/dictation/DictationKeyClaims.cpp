#include "dictation/DictationKeyClaims.h"

void DictationKeyClaims::claim(Claimant& claimant)
{
    if (!m_claimants.contains(&claimant))
        m_claimants.append(&claimant);
}

void DictationKeyClaims::release(Claimant& claimant)
{
    m_claimants.removeAll(&claimant);
}

bool DictationKeyClaims::offer(bool down)
{
    bool taken = false;
    // A copy: a claimant may release the keys while it hears the press.
    for (Claimant* claimant : QList<Claimant*>(m_claimants)) {
        if (!claimant->followsShortcut())
            continue;
        claimant->shortcutChanged(down);
        taken = true;
    }
    return taken;
}
