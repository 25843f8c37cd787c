/*
 * librc500usb: the reader library the card command library talks through.
 * Two builds share this header and are chosen by library path at install
 * time:
 *   - the software card (softcard/): a DESFire card held in the process's
 *     memory, for tests and demonstrations;
 *   - the PC/SC bridge (pcsc/): real contactless readers through pcsc-lite.
 * A host program opens a reader with rc500usb_connect() before calling the
 * card library and releases it with rc500usb_disconnect(). The software
 * card shows one reader, "Software card", and answers whether connected
 * or not.
 */
#ifndef CARDCMD_RC500USB_H
#define CARDCMD_RC500USB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reader failure codes returned by RC500USB_DSFBTrans and the reader
 * functions below. The card library turns a failure r into the result
 * 256 - r (shown in brackets); 4 is not used, as 0xFC is a result of the
 * card library itself. */
#define RC500USB_OK             0u
#define RC500USB_ERR_READER     1u /* (0xFF) the reader or pcscd failed    */
#define RC500USB_ERR_NO_READER  2u /* (0xFE) no reader connected or found  */
#define RC500USB_ERR_NO_CARD    3u /* (0xFD) no card, or it was removed    */
#define RC500USB_ERR_ANSWER     5u /* (0xFB) the card's answer is not a
                                      DESFire answer                       */
#define RC500USB_ERR_ARGUMENT   6u /* (0xFA) empty frame, missing buffer,
                                      or a list buffer too small           */
#define RC500USB_ERR_IN_USE     7u /* (0xF9) another program holds the card */

/* Sends `sendLen` bytes of one native command frame to the card and writes
 * the card's answer frame (status byte first) to `recv`, its length to
 * `*recvLen`. `recv` must hold 256 bytes. Returns 0 when the card answered,
 * otherwise a non-zero reader failure code. */
uint8_t RC500USB_DSFBTrans(const uint8_t *send, uint8_t sendLen,
                           uint8_t *recv, uint8_t *recvLen);

/* Writes the names of the readers present into `names` as a list of
 * NUL-terminated strings ended by an empty one, and their number into
 * `*count` (may be NULL). `size` is the buffer's size in bytes; 4096 is
 * plenty. Returns 0, RC500USB_ERR_NO_READER when the reader service cannot
 * be reached, or RC500USB_ERR_ARGUMENT when the list does not fit. */
uint8_t rc500usb_list_readers(char *names, uint32_t size, uint32_t *count);

/* Opens the card in the reader named `reader` for this program alone, or,
 * when `reader` is NULL or empty, in the first reader that holds a card.
 * A name that matches no reader exactly may be a part of exactly one
 * reader's name. An earlier connection is released first. Returns 0,
 * RC500USB_ERR_NO_READER (no such reader, no reader at all, no service),
 * RC500USB_ERR_NO_CARD, RC500USB_ERR_IN_USE or RC500USB_ERR_READER. Until
 * a connection succeeds, exchanges fail with the same code. */
uint8_t rc500usb_connect(const char *reader);

/* Writes the name of the connected reader into `name` (`size` bytes);
 * empty when not connected. */
void rc500usb_reader_name(char *name, uint32_t size);

/* Releases the reader; the card is reset, so its authentication ends.
 * Exchanges then fail with RC500USB_ERR_NO_READER until the next connect. */
void rc500usb_disconnect(void);

/* Software card only: back to the factory state (card master key all zero,
 * DES; key settings 0x0F; no applications). */
void softcard_reset(void);
/* Software card only: the card leaves and re-enters the field: the card
 * level is selected, authentication and open transactions are lost. */
void softcard_reselect(void);

#ifdef __cplusplus
}
#endif

#endif
