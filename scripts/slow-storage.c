// Makes writes and syncs under one folder as slow as a USB stick or a network share, for trying a
// save by hand: LD_PRELOAD=slow-storage.so SLOW_FOLDER=/tmp/x SLOW_BYTES_PER_SECOND=3000000 kelmora
// Each write() sleeps as long as its bytes take at that rate; each fsync() sleeps SLOW_SYNC_MS.
// Build: cc -shared -fPIC -O2 -o slow-storage.so scripts/slow-storage.c -ldl (the test build makes it as
// tests/widgets/libslow_storage.so, for tst_termination)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int isSlow(int fd)
{
    const char *folder = getenv("SLOW_FOLDER");
    if (!folder || !*folder || fd < 0)
        return 0;
    // Built by hand, as a signal handler may write through here and snprintf is not safe there.
    char link[64] = "/proc/self/fd/", digits[16], path[PATH_MAX];
    int count = 0;
    do {
        digits[count++] = (char)('0' + fd % 10);
        fd /= 10;
    } while (fd > 0);
    size_t end = strlen(link);
    while (count > 0)
        link[end++] = digits[--count];
    link[end] = '\0';
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return 0;
    path[length] = '\0';
    return strncmp(path, folder, strlen(folder)) == 0;
}

static void sleepFor(double seconds)
{
    struct timespec wait = { (time_t)seconds, (long)((seconds - (time_t)seconds) * 1e9) };
    while (nanosleep(&wait, &wait) != 0) { }
}

ssize_t write(int fd, const void *data, size_t size)
{
    static ssize_t (*real)(int, const void *, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
    if (isSlow(fd)) {
        const char *rate = getenv("SLOW_BYTES_PER_SECOND");
        sleepFor((double)size / (rate ? atof(rate) : 3e6));
    }
    return real(fd, data, size);
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (isSlow(fd)) {
        const char *ms = getenv("SLOW_SYNC_MS");
        sleepFor((ms ? atof(ms) : 0) / 1000);
    }
    return real(fd);
}
