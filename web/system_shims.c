// Calls the engine makes that this emscripten's C library declares but does
// not define. No processor affinity in a browser: the engine then asks for
// the number of cores (one without worker threads).
#define _GNU_SOURCE
#include <errno.h>
#include <sched.h>

int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
    (void)pid;
    (void)size;
    (void)set;
    errno = ENOSYS;
    return -1;
}

int __sched_cpucount(size_t size, const cpu_set_t* set) {
    int count = 0;
    const unsigned char* bytes = (const unsigned char*)set;
    for (size_t i = 0; i < size; ++i) count += __builtin_popcount(bytes[i]);
    return count;
}
