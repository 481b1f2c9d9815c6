/* What any program must spend to follow TCP readers on a 60 Hz screen: a bare client that
 * connects to each reader, sends it its start command, and then once per screen frame
 * (16.7 ms) takes whatever every socket holds, counting bytes and reads but decoding nothing.
 * bench_links runs it beside the window on the same simulated readers and compares the two CPU
 * figures.
 *
 *   bench_frameclient SECONDS HOST:PORT:STARTHEX ...
 *
 * Prints one line: "bytes B reads R cpu C" (C: user+sys over wall time, share of one core,
 * from the first read to the end, connecting not counted). Exit 1 with a message on stderr
 * when a reader cannot be reached. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kMaxReaders = 128 };
static const long kFrameNs = 16666667L;

static double cpu_seconds(void)
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

static double now_seconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

/* "HOST:PORT:HEX" -> a connected non-blocking socket that was sent the bytes of HEX; -1 on error. */
static int open_reader(const char *reader)
{
    char host[64];
    unsigned port = 0;
    char hex[128];
    if (sscanf(reader, "%63[^:]:%u:%127s", host, &port, hex) != 3 || port == 0 || port > 65535)
        return -1;
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons((unsigned short)port);
    if (inet_pton(AF_INET, host, &addr.sin_addr) != 1)
        return -1;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, (struct sockaddr *)&addr, sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    unsigned char command[64];
    const size_t n = strlen(hex) / 2;
    for (size_t i = 0; i < n && i < sizeof command; ++i) {
        unsigned byte = 0;
        sscanf(hex + 2 * i, "%2x", &byte);
        command[i] = (unsigned char)byte;
    }
    if (write(fd, command, n) != (ssize_t)n) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: bench_frameclient SECONDS HOST:PORT:STARTHEX ...\n");
        return 2;
    }
    const double seconds = atof(argv[1]);
    struct pollfd fds[kMaxReaders];
    int readers = 0;
    for (int i = 2; i < argc && readers < kMaxReaders; ++i) {
        const int fd = open_reader(argv[i]);
        if (fd < 0) {
            fprintf(stderr, "bench_frameclient: cannot reach %s: %s\n", argv[i], strerror(errno));
            return 1;
        }
        fds[readers].fd = fd;
        fds[readers].events = POLLIN;
        ++readers;
    }

    static char chunk[16384];
    long long bytes = 0, reads = 0;
    const double cpu0 = cpu_seconds(), t0 = now_seconds();
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (now_seconds() - t0 < seconds) {
        /* One screen frame: every socket with input is read empty. */
        if (poll(fds, (nfds_t)readers, 0) > 0) {
            for (int i = 0; i < readers; ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                ssize_t n;
                while ((n = read(fds[i].fd, chunk, sizeof chunk)) > 0) {
                    bytes += n;
                    ++reads;
                    if (n < (ssize_t)sizeof chunk)
                        break;
                }
                if (n == 0)
                    fds[i].fd = -fds[i].fd - 1; /* the reader closed: poll skips it */
            }
        }
        next.tv_nsec += kFrameNs;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
    const double cpu = (cpu_seconds() - cpu0) / (now_seconds() - t0);
    printf("bytes %lld reads %lld cpu %.4f\n", bytes, reads, cpu);
    return 0;
}
