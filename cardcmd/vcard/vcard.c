/*
 * cardcmd_vcard: the software DESFire card as a virtual card in the
 * virtual reader of vsmartcard-vpcd, so that pcscd, and every PC/SC
 * program, sees a card in a reader as it would a real one.
 *
 *   cardcmd_vcard [--host HOST] [--port PORT] [--wait SECONDS]
 *
 * It connects to the reader driver (localhost, port 35963 unless told; the
 * driver's second slot listens on the next port), trying for up to
 * SECONDS (10) while the driver starts, and answers until the driver
 * closes the connection or the program is stopped; then the card has left
 * the reader. Every message either way is a 2-byte big-endian length and
 * that many bytes. A 1-byte message from the driver is a control: 0 power
 * off, 1 power on, 2 reset, 4 send the ATR. Anything longer is a command
 * APDU, answered with a response APDU.
 *
 * Commands come wrapped for DESFire: class 0x90, the native command as the
 * instruction, P1 = P2 = 0, optional Lc and data, optional Le. The native
 * answer (status, data) goes back as data, 0x91, status.
 */
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "rc500usb.h"

#define CTRL_OFF   0
#define CTRL_ON    1
#define CTRL_RESET 2
#define CTRL_ATR   4

/* ATR of a contactless ISO 14443-4 type A card as PC/SC readers show it
 * (no historical bytes), the way a DESFire card appears. */
static const uint8_t ATR[] = {0x3B, 0x81, 0x80, 0x01, 0x80, 0x80};

static int read_all(int fd, uint8_t *buf, size_t n)
{
    while (n > 0) {
        ssize_t r;
#ifdef TCP_QUICKACK
        /* The driver may write a message's length and its bytes
         * separately; acknowledging at once keeps its second write from
         * waiting for our delayed acknowledgement. Linux forgets the
         * setting after a while, so it is renewed before every read. */
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#endif
        r = recv(fd, buf, n, 0);
        if (r == 0)
            return -1;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        buf += r;
        n -= (size_t)r;
    }
    return 0;
}

static int write_all(int fd, const uint8_t *buf, size_t n)
{
    while (n > 0) {
        ssize_t r = send(fd, buf, n, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        buf += r;
        n -= (size_t)r;
    }
    return 0;
}

/* Length and payload leave in one write: two small writes would wait for
 * the driver's delayed acknowledgement. */
static int send_message(int fd, const uint8_t *msg, size_t n)
{
    uint8_t buf[2 + 260];

    if (n > sizeof buf - 2)
        return -1;
    buf[0] = (uint8_t)(n >> 8);
    buf[1] = (uint8_t)n;
    memcpy(buf + 2, msg, n);
    return write_all(fd, buf, n + 2);
}

/* Unwraps one command APDU, runs the native command on the software card
 * and writes the response APDU into `out`; returns its length. */
static size_t answer_apdu(const uint8_t *apdu, size_t n, uint8_t *out)
{
    uint8_t frame[256], reply[256];
    uint8_t reply_len = 0;
    size_t lc = 0;

    if (n < 4) {
        out[0] = 0x67; out[1] = 0x00; /* wrong length */
        return 2;
    }
    if (apdu[0] != 0x90) {
        out[0] = 0x6E; out[1] = 0x00; /* class not supported */
        return 2;
    }
    if (apdu[2] != 0 || apdu[3] != 0) {
        out[0] = 0x6A; out[1] = 0x86; /* wrong P1 P2 */
        return 2;
    }
    /* 4 bytes: no data, no Le; 5: Le only; otherwise Lc, data, maybe Le */
    if (n > 5) {
        lc = apdu[4];
        if (lc == 0 || (n != 5 + lc && n != 6 + lc)) {
            out[0] = 0x67; out[1] = 0x00;
            return 2;
        }
    }
    frame[0] = apdu[1];
    if (lc != 0)
        memcpy(frame + 1, apdu + 5, lc);
    if (RC500USB_DSFBTrans(frame, (uint8_t)(lc + 1), reply, &reply_len) != 0 ||
        reply_len == 0) {
        out[0] = 0x6F; out[1] = 0x00; /* no precise diagnosis */
        return 2;
    }
    memcpy(out, reply + 1, reply_len - 1u);
    out[reply_len - 1u] = 0x91;
    out[reply_len] = reply[0];
    return (size_t)reply_len + 1u;
}

static int connect_driver(const char *host, const char *port, int wait_s)
{
    struct timespec start, now, pause = {0, 50 * 1000 * 1000};
    struct addrinfo hints, *res = NULL;

    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (getaddrinfo(host, port, &hints, &res) == 0) {
            for (struct addrinfo *a = res; a; a = a->ai_next) {
                int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
                if (fd < 0)
                    continue;
                if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
                    int one = 1;
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    freeaddrinfo(res);
                    return fd;
                }
                close(fd);
            }
            freeaddrinfo(res);
            res = NULL;
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= wait_s)
            return -1;
        nanosleep(&pause, NULL);
    }
}

int main(int argc, char **argv)
{
    const char *host = "localhost", *port = "35963";
    int wait_s = 10, fd;
    uint8_t msg[65536], out[260];

    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--host") == 0 && i + 1 < argc) {
            host = argv[++i];
        } else if (strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = argv[++i];
        } else if (strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            wait_s = atoi(argv[++i]);
        } else {
            fprintf(stderr,
                    "usage: %s [--host HOST] [--port PORT] [--wait SECONDS]\n",
                    argv[0]);
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);

    fd = connect_driver(host, port, wait_s);
    if (fd < 0) {
        fprintf(stderr, "cardcmd_vcard: no virtual reader at %s port %s\n",
                host, port);
        return 1;
    }
    softcard_reset();
    for (;;) {
        uint8_t head[2];
        size_t n;

        if (read_all(fd, head, 2) != 0)
            break;
        n = (size_t)head[0] << 8 | head[1];
        if (read_all(fd, msg, n) != 0)
            break;
        if (n == 1) {
            switch (msg[0]) {
            case CTRL_OFF:
            case CTRL_ON:
            case CTRL_RESET:
                /* Leaving the field or a reset: back to the card level,
                 * no authentication, open transactions dropped. */
                softcard_reselect();
                break;
            case CTRL_ATR:
                if (send_message(fd, ATR, sizeof ATR) != 0)
                    goto done;
                break;
            default:
                break; /* unknown controls are ignored */
            }
            continue;
        }
        n = answer_apdu(msg, n, out);
        if (send_message(fd, out, n) != 0)
            break;
    }
done:
    close(fd);
    return 0;
}
