#pragma once

#include <QString>

// What the program keeps (settings, history, audio, secrets, the log) is the user's alone, whatever the
// umask of the session that started it.
namespace OwnerOnly {
// From now on every folder this process makes is 0700 and every file 0600 (umask 077).
void restrictNewFiles();
// Takes group and other permissions off an existing folder of the program and everything below it that
// belongs to this user: folders become 0700, files keep only their owner bits. Symbolic links are not
// followed and other file systems mounted below are not entered. Only a folder named after the program is
// walked, so a misdirected path never reaches a system folder. Answers how many entries were narrowed.
int narrowProgramFolder(const QString& folder);
} // namespace OwnerOnly
