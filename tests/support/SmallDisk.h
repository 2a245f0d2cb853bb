#pragma once

#include <QString>

// A tmpfs of a few kilobytes, mounted over a folder in the test program's own mount namespace, that a test
// fills, empties or makes read-only to see what the program does on a full or read-only disk. Needs the right
// to mount (CI runs as root); where mounting is refused, mounted() is false and error() says why, so the test
// can skip with that message.
class SmallDisk final {
public:
    // Call once, before the program has threads (a namespace-scope constant of the test file): moves the
    // process into a mount namespace of its own, so nothing it mounts is seen outside it.
    static bool enterPrivateMountNamespace();

    SmallDisk(const QString& mountPoint, int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    [[nodiscard]] bool mounted() const { return m_mounted; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString path() const { return m_mountPoint; }

    // Takes every free byte with a filler file; true once a write fails with "no space".
    bool fill();
    // Gives the filler's space back.
    void freeSpace();
    bool setReadOnly(bool readOnly);

private:
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_error;
};

// The two ways a disk refuses writes, as the disk-fault tests run them in turn.
struct DiskFault {
    const char* name;
    bool readOnly;
};
inline constexpr DiskFault diskFaults[] = { { "full disk", false }, { "read-only disk", true } };

// Each way with its cause as the interface names it in German: the tests of the notices read them in a language
// that is not the system's, so the system's own words for the fault cannot pass for the cause.
struct DiskFaultCause {
    DiskFault fault;
    const char* german;
};
inline constexpr DiskFaultCause diskFaultCauses[]
    = { { diskFaults[0], "die Festplatte ist voll" }, { diskFaults[1], "die Festplatte ist schreibgeschützt" } };

// The disk made to refuse writes the fault's way; true once it does.
inline bool breakDisk(SmallDisk& disk, const DiskFault& fault)
{
    return fault.readOnly ? disk.setReadOnly(true) : disk.fill();
}

// The disk taking writes again.
inline void mendDisk(SmallDisk& disk, const DiskFault& fault)
{
    if (fault.readOnly)
        disk.setReadOnly(false);
    else
        disk.freeSpace();
}
