/*
 * librc500usb over pcsc-lite: the card library's exchange function on a
 * real contactless reader. Each native command frame travels to the card
 * wrapped in an ISO 7816-4 APDU (class 0x90, the native command as the
 * instruction, P1 = P2 = 0, the rest of the frame as data, Le 0); the
 * card's answer (data, then 0x91 and the native status) is turned back
 * into the native answer frame, status first.
 *
 * One reader at a time per process: the exchange function has no handle,
 * so the connection lives here, guarded by a mutex.
 */
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <PCSC/winscard.h>
#include <PCSC/wintypes.h>

#include "rc500usb.h"

#define EXPORT __attribute__((visibility("default")))

#define CLA_NATIVE  0x90u
#define SW1_NATIVE  0x91u
#define APDU_MAX    (5u + 255u + 1u)   /* header, Lc, data, Le */
#define RAPDU_MAX   (256u + 2u)

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static SCARDCONTEXT ctx;
static int have_ctx;
static SCARDHANDLE card;
static int have_card;
static DWORD protocol;
/* What an exchange answers while no card is open: no reader until a
 * connect says otherwise (no card, in use), and no card after a removal. */
static uint8_t idle_code = RC500USB_ERR_NO_READER;
static char reader_name[256];

/* Maps a PC/SC error to one of our reader codes. */
static uint8_t reader_code(LONG rv)
{
    switch (rv) {
    case SCARD_E_NO_SERVICE:
    case SCARD_E_SERVICE_STOPPED:
    case SCARD_E_NO_READERS_AVAILABLE:
    case SCARD_E_UNKNOWN_READER:
    case SCARD_E_READER_UNAVAILABLE:
    case SCARD_E_INVALID_HANDLE:
        return RC500USB_ERR_NO_READER;
    case SCARD_E_NO_SMARTCARD:
    case SCARD_W_REMOVED_CARD:
    case SCARD_W_RESET_CARD:
    case SCARD_W_UNPOWERED_CARD:
    case SCARD_W_UNRESPONSIVE_CARD:
        return RC500USB_ERR_NO_CARD;
    case SCARD_E_SHARING_VIOLATION:
        return RC500USB_ERR_IN_USE;
    default:
        return RC500USB_ERR_READER;
    }
}

static void drop_context(void)
{
    if (have_ctx)
        SCardReleaseContext(ctx);
    have_ctx = 0;
}

static void drop_card(DWORD disposition)
{
    if (have_card)
        SCardDisconnect(card, disposition);
    have_card = 0;
    reader_name[0] = '\0';
}

/* A failure that says the service or the reader went away also ends the
 * context, so the next connect starts afresh. */
static uint8_t fail(LONG rv)
{
    uint8_t code = reader_code(rv);

    if (code == RC500USB_ERR_NO_READER) {
        drop_card(SCARD_LEAVE_CARD);
        drop_context();
    }
    return code;
}

static LONG ensure_context(void)
{
    LONG rv;

    if (have_ctx && SCardIsValidContext(ctx) == SCARD_S_SUCCESS)
        return SCARD_S_SUCCESS;
    drop_context();
    rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, NULL, NULL, &ctx);
    if (rv == SCARD_S_SUCCESS)
        have_ctx = 1;
    return rv;
}

/* The reader names as PC/SC gives them (a list of strings ended by an
 * empty one), in memory the caller frees; NULL with *rv set on failure.
 * No reader at all is an empty list. */
static char *reader_list(LONG *rv)
{
    DWORD len = 0;
    char *list;

    *rv = ensure_context();
    if (*rv != SCARD_S_SUCCESS)
        return NULL;
    *rv = SCardListReaders(ctx, NULL, NULL, &len);
    if (*rv == SCARD_E_NO_READERS_AVAILABLE) {
        list = calloc(2, 1);
        *rv = list ? SCARD_S_SUCCESS : SCARD_E_NO_MEMORY;
        return list;
    }
    if (*rv != SCARD_S_SUCCESS)
        return NULL;
    list = calloc(len + 2u, 1);
    if (list == NULL) {
        *rv = SCARD_E_NO_MEMORY;
        return NULL;
    }
    *rv = SCardListReaders(ctx, NULL, list, &len);
    if (*rv == SCARD_E_NO_READERS_AVAILABLE) {
        list[0] = list[1] = '\0';
        *rv = SCARD_S_SUCCESS;
    }
    if (*rv != SCARD_S_SUCCESS) {
        free(list);
        return NULL;
    }
    return list;
}

EXPORT uint8_t rc500usb_list_readers(char *names, uint32_t size,
                                     uint32_t *count)
{
    LONG rv;
    char *list;
    size_t used = 0;
    uint32_t n = 0;
    uint8_t result = RC500USB_OK;

    if (count != NULL)
        *count = 0;
    if (names == NULL || size < 2)
        return RC500USB_ERR_ARGUMENT;
    pthread_mutex_lock(&lock);
    list = reader_list(&rv);
    if (list == NULL) {
        result = fail(rv);
    } else {
        for (const char *p = list; *p; p += strlen(p) + 1) {
            size_t l = strlen(p) + 1;

            if (used + l + 1 > size) {
                result = RC500USB_ERR_ARGUMENT;
                break;
            }
            memcpy(names + used, p, l);
            used += l;
            n++;
        }
        free(list);
    }
    names[result == RC500USB_OK ? used : 0] = '\0';
    if (result == RC500USB_OK && count != NULL)
        *count = n;
    pthread_mutex_unlock(&lock);
    return result;
}

/* Picks the reader to open: `want` exactly, else the one reader whose name
 * contains it; with no name, the first reader holding a card. Returns a
 * pointer into `list` or NULL with *code set. */
static const char *choose_reader(const char *list, const char *want,
                                 uint8_t *code)
{
    const char *found = NULL;
    int matches = 0;

    if (list[0] == '\0') {
        *code = RC500USB_ERR_NO_READER;
        return NULL;
    }
    if (want != NULL && want[0] != '\0') {
        for (const char *p = list; *p; p += strlen(p) + 1)
            if (strcmp(p, want) == 0)
                return p;
        for (const char *p = list; *p; p += strlen(p) + 1)
            if (strstr(p, want) != NULL) {
                found = p;
                matches++;
            }
        if (matches == 1)
            return found;
        *code = RC500USB_ERR_NO_READER;
        return NULL;
    }
    for (const char *p = list; *p; p += strlen(p) + 1) {
        SCARD_READERSTATE st;

        memset(&st, 0, sizeof st);
        st.szReader = p;
        st.dwCurrentState = SCARD_STATE_UNAWARE;
        if (SCardGetStatusChange(ctx, 0, &st, 1) == SCARD_S_SUCCESS &&
            (st.dwEventState & SCARD_STATE_PRESENT) &&
            !(st.dwEventState & SCARD_STATE_MUTE))
            return p;
    }
    *code = RC500USB_ERR_NO_CARD;
    return NULL;
}

EXPORT uint8_t rc500usb_connect(const char *reader)
{
    LONG rv;
    char *list;
    const char *name;
    uint8_t code = RC500USB_OK;

    pthread_mutex_lock(&lock);
    drop_card(SCARD_RESET_CARD);
    list = reader_list(&rv);
    if (list == NULL) {
        code = fail(rv);
    } else {
        name = choose_reader(list, reader, &code);
        if (name != NULL) {
            /* Exclusive: another program's commands between two frames of
             * a chained command, or its own authentication, would break
             * ours. */
            rv = SCardConnect(ctx, name, SCARD_SHARE_EXCLUSIVE,
                              SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card,
                              &protocol);
            if (rv == SCARD_S_SUCCESS) {
                have_card = 1;
                strncpy(reader_name, name, sizeof reader_name - 1);
                reader_name[sizeof reader_name - 1] = '\0';
            } else {
                code = fail(rv);
            }
        }
        free(list);
    }
    idle_code = code == RC500USB_OK ? RC500USB_ERR_NO_READER : code;
    pthread_mutex_unlock(&lock);
    return code;
}

EXPORT void rc500usb_reader_name(char *name, uint32_t size)
{
    if (name == NULL || size == 0)
        return;
    pthread_mutex_lock(&lock);
    if (have_card && strlen(reader_name) < size)
        strcpy(name, reader_name);
    else
        name[0] = '\0';
    pthread_mutex_unlock(&lock);
}

EXPORT void rc500usb_disconnect(void)
{
    pthread_mutex_lock(&lock);
    drop_card(SCARD_RESET_CARD);
    drop_context();
    idle_code = RC500USB_ERR_NO_READER;
    pthread_mutex_unlock(&lock);
}

EXPORT uint8_t RC500USB_DSFBTrans(const uint8_t *send, uint8_t sendLen,
                                  uint8_t *recv, uint8_t *recvLen)
{
    uint8_t apdu[APDU_MAX];
    uint8_t rapdu[RAPDU_MAX];
    DWORD apdu_len = 0, rapdu_len = sizeof rapdu;
    const SCARD_IO_REQUEST *pci;
    LONG rv;
    uint8_t code;

    if (recvLen != NULL)
        *recvLen = 0;
    if (send == NULL || sendLen == 0 || recv == NULL || recvLen == NULL)
        return RC500USB_ERR_ARGUMENT;

    apdu[apdu_len++] = CLA_NATIVE;
    apdu[apdu_len++] = send[0];
    apdu[apdu_len++] = 0x00;
    apdu[apdu_len++] = 0x00;
    if (sendLen > 1) {
        apdu[apdu_len++] = (uint8_t)(sendLen - 1u);
        memcpy(apdu + apdu_len, send + 1, sendLen - 1u);
        apdu_len += sendLen - 1u;
    }
    apdu[apdu_len++] = 0x00; /* Le: whatever the card has */

    pthread_mutex_lock(&lock);
    if (!have_card) {
        code = idle_code;
        pthread_mutex_unlock(&lock);
        return code;
    }
    pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    rv = SCardTransmit(card, pci, apdu, apdu_len, NULL, rapdu, &rapdu_len);
    if (rv != SCARD_S_SUCCESS) {
        code = fail(rv);
        if (code == RC500USB_ERR_NO_CARD) {
            /* The card left (or was reset by someone else): its session is
             * gone. Later exchanges say so until the host connects again. */
            drop_card(SCARD_LEAVE_CARD);
            idle_code = RC500USB_ERR_NO_CARD;
        }
        pthread_mutex_unlock(&lock);
        return code;
    }
    pthread_mutex_unlock(&lock);

    /* data..., 0x91, status: at most 254 data bytes fit a native frame */
    if (rapdu_len < 2 || rapdu[rapdu_len - 2] != SW1_NATIVE ||
        rapdu_len - 2 > 254)
        return RC500USB_ERR_ANSWER;
    recv[0] = rapdu[rapdu_len - 1];
    memcpy(recv + 1, rapdu, rapdu_len - 2);
    *recvLen = (uint8_t)(rapdu_len - 1);
    return RC500USB_OK;
}
