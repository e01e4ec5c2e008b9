/*
 * Preloaded into 32-bit Wine processes that run under qemu's user-mode emulation.
 *
 * qemu 7.2 does not honour MAP_FIXED_NOREPLACE: when the hinted range is taken it
 * maps the request somewhere else instead of failing. Wine's 32-bit start-up
 * reserves the address space in halves and keeps whatever it is given, so it first
 * swallows the top 2 GiB, then tries every 64 KiB of it again, each try a page-by-page
 * search inside qemu: about a minute of CPU per process. Failing the request as the
 * Linux kernel does lets Wine reserve what it asked for at once.
 *
 * Built with -nostdlib: it needs no 32-bit C library to build, and takes the real
 * mmap from the one the process loads.
 */

typedef unsigned int size_t;
typedef long long off64_t;

void *dlsym(void *handle, const char *symbol);
int munmap(void *address, size_t length);
int *__errno_location(void);

#define RTLD_NEXT ((void *)-1l)
#define MAP_FIXED_NOREPLACE 0x100000
#define MAP_FAILED ((void *)-1)
#define EEXIST 17

typedef void *(*mmap64_function)(void *, size_t, int, int, int, off64_t);
typedef void *(*mmap_function)(void *, size_t, int, int, int, long);

static void *as_the_kernel_does(void *wanted, void *mapped, size_t length, int flags)
{
    if (!(flags & MAP_FIXED_NOREPLACE) || mapped == MAP_FAILED || mapped == wanted)
        return mapped;
    munmap(mapped, length);
    *__errno_location() = EEXIST;
    return MAP_FAILED;
}

void *mmap64(void *address, size_t length, int protection, int flags, int file, off64_t offset)
{
    static mmap64_function next;
    if (!next)
        next = (mmap64_function)dlsym(RTLD_NEXT, "mmap64");
    return as_the_kernel_does(address, next(address, length, protection, flags, file, offset), length, flags);
}

void *mmap(void *address, size_t length, int protection, int flags, int file, long offset)
{
    static mmap_function next;
    if (!next)
        next = (mmap_function)dlsym(RTLD_NEXT, "mmap");
    return as_the_kernel_does(address, next(address, length, protection, flags, file, offset), length, flags);
}
