// POSIX open, then write.
#include <fcntl.h>
#include <unistd.h>

void plantedOpenWrite(const char* path, const char* data, int size)
{
    // O_TRUNC empties an existing file; 0644, less the umask, applies only to a new one.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    (void)!::write(fd, data, size);
    ::close(fd);
}
