#pragma once

// The process's last step, once main's own objects are gone: the queues that live for the whole process
// finish the work that is due, the log is written out, and `status` comes back for main to return. A queue
// still busy after a few seconds would go on working on static objects while they are destroyed, so the
// process then ends at once with `status`, without destroying them.
int leaveProcess(int status);
