/*
 * A short walk through the card command library: open the reader,
 * authenticate with the card's default key, create an application with a
 * value file, credit it, commit, and read the value back. Each step prints
 * its result; the program exits 0 when all of them succeed.
 *
 *   cardcmd_example [--reader NAME] [--list]
 *
 * With the software card (the default librc500usb.so) there is one reader
 * and a fresh card. With the PC/SC build of librc500usb.so (found first on
 * LD_LIBRARY_PATH) it works on a card in a real reader: NAME, or a part of
 * it, picks the reader, otherwise the first reader with a card is used;
 * --list prints the readers. Only a card that still has its factory key
 * takes part; an application 1 left by an earlier run is deleted first.
 */
#include <stdio.h>
#include <string.h>

#include "cardcmd.h"
#include "rc500usb.h"

static int failed;

static uint8_t step(const char *what, uint8_t result)
{
    printf("%-46s -> 0x%02X %s\n", what, result, cardcmd_result_text(result));
    if (result != MF3_OK)
        failed = 1;
    return result;
}

static int list_readers(void)
{
    char names[4096];
    uint32_t count = 0;
    uint8_t r = rc500usb_list_readers(names, sizeof names, &count);

    if (r != 0) {
        printf("cannot list the readers: %s\n",
               cardcmd_result_text(MF3_READER_FAILURE(r)));
        return 1;
    }
    printf("%u reader(s)\n", (unsigned)count);
    for (const char *p = names; *p; p += strlen(p) + 1)
        printf("  %s\n", p);
    return 0;
}

int main(int argc, char **argv)
{
    const uint8_t default_key[16] = {0};  /* factory key: all zero, DES */
    uint8_t session[16];
    int32_t value = 0;
    const uint8_t app = 0x01, file = 0x00;
    const char *reader = NULL;
    char name[256];
    uint8_t ids[MF3_APP_IDS_SIZE], count = 0;

    for (int i = 1; i < argc; i++) {
        if ((strcmp(argv[i], "--reader") == 0 || strcmp(argv[i], "-r") == 0)
            && i + 1 < argc) {
            reader = argv[++i];
        } else if (strcmp(argv[i], "--list") == 0) {
            return list_readers();
        } else {
            fprintf(stderr, "usage: %s [--reader NAME] [--list]\n", argv[0]);
            return 2;
        }
    }

    {
        uint8_t r = rc500usb_connect(reader);
        if (r != 0) {
            printf("cannot open the reader%s%s: %s\n", reader ? " " : "",
                   reader ? reader : "",
                   cardcmd_result_text(MF3_READER_FAILURE(r)));
            puts("example failed");
            return 1;
        }
        rc500usb_reader_name(name, sizeof name);
        printf("reader: %s\n", name);
    }

    if (step("authenticate with card master key 0",
             MF3_Authkey(0, default_key, session)) == MF3_OK &&
        MF3_GetApplicationIDs(ids, &count) == MF3_OK) {
        for (uint8_t i = 0; i < count; i++)
            if (ids[3 * i] == 0 && ids[3 * i + 1] == 0 && ids[3 * i + 2] == app)
                step("delete application 1 of an earlier run",
                     MF3_DeleteApplication(app));
    }
    /* key settings 0x0F: keys and settings changeable, free listing and
     * free file creation; 2 keys in the application */
    step("create application 1 (AID 0x010000)",
         MF3_CreateApplication(app, 0x0F, 2));
    step("select application 1", MF3_SelectApplication(app));
    step("authenticate with application key 0",
         MF3_Authkey(0, default_key, session));
    /* enciphered value file, every access right with key 0, limits 0 to
     * 100000, starting at 0, no limited credit */
    step("create enciphered value file 0 (0 .. 100000)",
         MF3_CreateValueFile(file, 0x03, 0x0000, 0, 100000, 0, 0));
    step("credit 2500 (enciphered)",
         MF3_Value(3, MF3_CMD_CREDIT, file, 2500, session));
    step("commit the transaction", MF3_Transaction(MF3_CMD_COMMIT));
    if (step("read the value back (enciphered)",
             MF3_GetValue(3, file, &value, session)) == MF3_OK)
        printf("value on the card: %ld\n", (long)value);

    rc500usb_disconnect();
    puts(failed ? "example failed" : "example done");
    return failed ? 1 : 0;
}
