// Whole sessions of the card command library against the software card of
// librc500usb.so: authentication with DES and two-key 3DES keys, key
// changes, applications, every file kind, reads and writes in modes 0, 1
// and 3 over several frames, values and records with commit and abort,
// and refusals for wrong keys.
#include "cardcmd.h"
#include "check.h"
#include "rc500usb.h"

#include <cstring>

namespace {

// Every card command returns a status byte, and 0x00 is the only one these checks take as success.
#define OK(expr) CHECK_EQ((expr), 0x00)

const Bytes ZERO(16, 0);
// first 8 bytes' low bits 1 0 1 0 0 0 0 1: key version 0xA1
const Bytes K_APP1 = from_hex("0100010002040609 8899AABBCCDDEEFF");
const Bytes K_MASTER = from_hex("11223344556677881122334455667788"); // DES written twice
// Its two halves differ, so authenticating with it is expected to give a session key with unequal
// halves, unlike the DES keys.
const Bytes K_NEWPICC = from_hex("A0A1A2A3A4A5A6A7B0B1B2B3B4B5B6B7");

// Fills byte i with start + 7*i, wrapping at 256. For example, pattern(150, 3) starts 3, 10, 17,
// and byte 37 is 3 + 259 = 262, which wraps to 6.
Bytes pattern(size_t n, uint8_t start = 1)
{
    // No two consecutive bytes are equal, so a shifted or partly lost transfer shows up in a
    // compare.
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = uint8_t(start + 7 * i);
    return b;
}

// Authenticates key 0 of whatever is selected, card level or application, with K_MASTER. The
// sessions call it after each expected error because the card ends the authentication on any
// error, and later commands still need it.
void reauth(uint8_t *session) { OK(MF3_Authkey(0, K_MASTER.data(), session)); }

// The checks expect the 16-byte session key to have equal halves after a DES authentication and
// unequal halves after a two-key 3DES one.
bool halves_equal(const uint8_t *k) { return std::memcmp(k, k + 8, 8) == 0; }

// Writes `data` and reads it back, once with its length and once as the
// whole file (the file is exactly that long).
void write_read(uint8_t mode, uint8_t file, const Bytes &data, const uint8_t *session)
{
    // The write buffer is given 9 bytes past the data, as every write in these tests does, and
    // each read buffer gets 16 bytes past the requested length.
    Bytes buf = data;
    buf.resize(data.size() + 9);
    OK(MF3_WriteData(mode, file, 0, uint16_t(data.size()), buf.data(), session));
    Bytes back(data.size() + 16);
    // The first read gives an explicit length, so it exercises the multi-frame path in the chosen
    // mode.
    OK(MF3_ReadData(mode, file, 0, uint16_t(data.size()), back.data(), session));
    CHECK_BYTES(Bytes(back.begin(), back.begin() + data.size()), data);
    // A length of 0 asks for the whole file, so the buffer is sized to the library's largest
    // whole-file read plus one byte.
    Bytes all(MF3_READ_ALL_MAX + 1);
    OK(MF3_ReadData(mode, file, 0, 0, all.data(), session));
    CHECK_BYTES(Bytes(all.begin(), all.begin() + data.size()), data);
    // a part in the middle
    Bytes mid(40 + 16);
    // Reads bytes 70 to 102. The data must therefore be at least 103 bytes long; the callers pass
    // 150 or 1500.
    OK(MF3_ReadData(mode, file, 70, 33, mid.data(), session));
    CHECK_BYTES(Bytes(mid.begin(), mid.begin() + 33), Bytes(data.begin() + 70, data.begin() + 103));
}

void card_level()
{
    g_case = "fresh card";
    // Starts from a card with no applications and the default key 0, so the expected settings
    // 0x0F, one key and key version 0 hold.
    softcard_reset();
    uint8_t settings = 0, max = 0, version = 0xFF, count = 0xFF;
    Bytes ver(MF3_VERSION_SIZE);
    OK(MF3_GetVersion(ver.data()));
    CHECK_EQ(ver[0], 0x04);   // vendor
    CHECK_EQ(ver[7], 0x04);   // software part
    OK(MF3_GetKeySettings(&settings, &max));
    CHECK_EQ(settings, 0x0F);
    CHECK_EQ(max, 1);
    OK(MF3_GetKeyVersion(0, &version));
    CHECK_EQ(version, 0);
    CHECK_EQ(MF3_GetKeyVersion(1, &version), 0x40);
    Bytes ids(MF3_APP_IDS_SIZE);
    OK(MF3_GetApplicationIDs(ids.data(), &count));
    CHECK_EQ(count, 0);

    g_case = "DES authentication with the default key";
    uint8_t session[16];
    OK(MF3_Authkey(0, ZERO.data(), session));
    CHECK(halves_equal(session));
    CHECK_EQ(MF3_Authkey(0, K_NEWPICC.data(), session), 0xAE);  // wrong key
    CHECK_EQ(MF3_Authkey(1, ZERO.data(), session), 0x40);       // no such key

    g_case = "applications";
    OK(MF3_Authkey(0, ZERO.data(), session));
    OK(MF3_CreateApplication(0x01, 0x0F, 3));
    OK(MF3_CreateApplication(0x12, 0x0F, 1));
    OK(MF3_CreateApplication(0x7F, 0x0F, 14));
    // Creating an ID that already exists is refused with 0xDE.
    CHECK_EQ(MF3_CreateApplication(0x12, 0x0F, 1), 0xDE);
    CHECK_EQ(MF3_CreateApplication(0x20, 0x0F, 15), 0x9E);
    OK(MF3_GetApplicationIDs(ids.data(), &count));
    CHECK_EQ(count, 3);
    // Each listed ID takes three bytes, in creation order.
    CHECK_BYTES(Bytes(ids.begin(), ids.begin() + 9), from_hex("000001 000012 00007F"));
    OK(MF3_DeleteApplication(0x7F));
    // Deleting or selecting an ID that does not exist gives 0xA0.
    CHECK_EQ(MF3_DeleteApplication(0x7F), 0xA0);
    CHECK_EQ(MF3_SelectApplication(0x33), 0xA0);
    OK(MF3_SelectApplication(0x12));
    OK(MF3_GetKeySettings(&settings, &max));
    CHECK_EQ(max, 1);
    OK(MF3_SelectApplication(0));
    OK(MF3_GetKeySettings(&settings, &max));
    CHECK_EQ(max, 1);

    g_case = "many applications listed over two frames";
    // The earlier refusals ended the authentication, so it is renewed before the bulk creation.
    OK(MF3_Authkey(0, ZERO.data(), session));
    for (uint8_t a = 0x40; a < 0x40 + 24; a++)
        OK(MF3_CreateApplication(a, 0x0F, 1));
    OK(MF3_GetApplicationIDs(ids.data(), &count));
    // 0x01 and 0x12 remain after the deletion, plus 24 new ones (0x40 to 0x57), giving 26. Entry
    // 25 sits at bytes 75 to 77 and is the last one created, 0x57.
    CHECK_EQ(count, 26);
    CHECK_BYTES(Bytes(ids.begin() + 75, ids.begin() + 78), from_hex("000057"));
    CHECK_EQ(MF3_CreateApplication(0x70, 0x0F, 1), 0x00);
    CHECK_EQ(MF3_CreateApplication(0x71, 0x0F, 1), 0x00);
    // With 0x70 and 0x71 there are 28 applications, so the 29th is refused with 0xCE.
    CHECK_EQ(MF3_CreateApplication(0x72, 0x0F, 1), 0xCE);  // 28 is the most
    OK(MF3_Authkey(0, ZERO.data(), session));  // every error ends the authentication

    g_case = "card master key: DES to another DES key, then 2K3DES";
    // Changes the card master key from the default to the DES key. After that the default key is
    // refused with 0xAE, and only K_MASTER authenticates.
    OK(MF3_ChangeKey(0, 0, K_MASTER.data(), ZERO.data(), session));
    CHECK_EQ(MF3_Authkey(0, ZERO.data(), session), 0xAE);
    reauth(session);
    CHECK(halves_equal(session));
    OK(MF3_ChangeKey(0, 0, K_NEWPICC.data(), K_MASTER.data(), session));
    OK(MF3_Authkey(0, K_NEWPICC.data(), session));
    CHECK(!halves_equal(session));

    g_case = "card key settings and format";
    OK(MF3_ChangeKeySettings(0x09, session));  // no free listing or creating
    OK(MF3_GetKeySettings(&settings, &max));
    CHECK_EQ(settings, 0x09);
    OK(MF3_SelectApplication(0));  // authentication is lost
    // With settings 0x09 and no authentication, listing, creating and formatting are all refused
    // with 0xAE.
    CHECK_EQ(MF3_GetApplicationIDs(ids.data(), &count), 0xAE);
    CHECK_EQ(MF3_CreateApplication(0x73, 0x0F, 1), 0xAE);
    CHECK_EQ(MF3_FormatPICC(), 0xAE);
    OK(MF3_Authkey(0, K_NEWPICC.data(), session));
    // Formatting after authenticating with the current master key removes all 26 applications.
    OK(MF3_FormatPICC());
    OK(MF3_GetApplicationIDs(ids.data(), &count));
    CHECK_EQ(count, 0);
}

void application_keys(uint8_t *session)
{
    g_case = "application keys";
    // A reset brings the card back to default keys and settings, so the application is created
    // without authenticating first.
    softcard_reset();
    OK(MF3_CreateApplication(0x01, 0x0F, 3));
    OK(MF3_SelectApplication(0x01));
    OK(MF3_Authkey(0, ZERO.data(), session));
    // another key: the cryptogram carries new XOR old
    OK(MF3_ChangeKey(1, 0, K_APP1.data(), ZERO.data(), session));
    uint8_t version = 0;
    OK(MF3_GetKeyVersion(1, &version));
    // The version is taken from K_APP1's low bits, as stated where the key is defined.
    CHECK_EQ(version, 0xA1);
    // a wrong old key is found out by the card
    CHECK_EQ(MF3_ChangeKey(2, 0, K_APP1.data(), K_MASTER.data(), session), 0x1E);
    // the card dropped the authentication with that error
    CHECK_EQ(MF3_ChangeKey(2, 0, K_APP1.data(), ZERO.data(), session), 0xAE);
    OK(MF3_Authkey(1, K_APP1.data(), session));
    // K_APP1's halves differ, so the session halves differ too.
    CHECK(!halves_equal(session));
    CHECK_EQ(MF3_Authkey(1, ZERO.data(), session), 0xAE);
    // The application was created with 3 keys (0 to 2), so key 3 does not exist and gives 0x40.
    CHECK_EQ(MF3_Authkey(3, ZERO.data(), session), 0x40);
    // key 0 itself, to a DES key
    OK(MF3_Authkey(0, ZERO.data(), session));
    // Key 0 is the key currently authenticated, and for it no old key is passed.
    OK(MF3_ChangeKey(0, 0, K_MASTER.data(), nullptr, session));
    reauth(session);
    CHECK(halves_equal(session));
    uint8_t settings = 0, max = 0;
    // The application is left at settings 0x0B with K_MASTER as key 0, and key 1 is K_APP1. The
    // later steps depend on this state.
    OK(MF3_ChangeKeySettings(0x0B, session));
    OK(MF3_GetKeySettings(&settings, &max));
    CHECK_EQ(settings, 0x0B);
    CHECK_EQ(max, 3);
    // settings 0x0B: creating files needs the master key
    OK(MF3_SelectApplication(0x01));
    CHECK_EQ(MF3_CreateDataFile(9, 0xCD, 0, 0xEEEE, 8), 0xAE);
    // files() relies on this authentication with key 0 of application 0x01 still being open.
    reauth(session);
}

void files(uint8_t *session)
{
    g_case = "create every file kind";
    // The arguments are the file number, a kind byte, the communication mode (0 plain, 1 MACed, 3
    // enciphered), the access rights and the size. Access 0xEEEE is free access. The kind byte
    // 0xCB gives file type 1, which is the file used in the commit and abort case.
    OK(MF3_CreateDataFile(0, 0xCD, 0x00, 0xEEEE, 150));
    OK(MF3_CreateDataFile(1, 0xCD, 0x01, 0x0000, 150));
    OK(MF3_CreateDataFile(2, 0xCD, 0x03, 0x1110, 150));
    OK(MF3_CreateDataFile(3, 0xCB, 0x03, 0x0000, 64));
    // Value file with lower limit -100, upper limit 10000, value -1 and limited credit off. File 5
    // has limited credit on and starts at 500.
    OK(MF3_CreateValueFile(4, 0x03, 0x0000, -100, 10000, -1, 0));
    OK(MF3_CreateValueFile(5, 0x01, 0x0000, 0, 1000, 500, 1));
    // Both are record files with 10-byte and 8-byte records and a maximum of 3 records. File 6 is
    // the linear one and file 7 the cyclic one.
    OK(MF3_CreateRecordFile(0xC1, 6, 0x00, 0x0000, 10, 3));
    OK(MF3_CreateRecordFile(0xC0, 7, 0x03, 0x0000, 8, 3));
    OK(MF3_CreateDataFile(8, 0xCD, 0x03, 0x0000, 1500));
    // A duplicate file number is refused with 0xDE, and that error ends the authentication, hence
    // the reauth.
    CHECK_EQ(MF3_CreateDataFile(0, 0xCD, 0x00, 0xEEEE, 10), 0xDE);
    reauth(session);
    // A lower limit of 10 above an upper limit of 0 is refused with 0x9E.
    CHECK_EQ(MF3_CreateValueFile(9, 0x00, 0x0000, 10, 0, 5, 0), 0x9E);
    reauth(session);
    Bytes ids(MF3_FILE_IDS_SIZE);
    uint8_t count = 0;
    OK(MF3_GetFileIDs(ids.data(), &count));
    CHECK_EQ(count, 9);
    CHECK_BYTES(Bytes(ids.begin(), ids.begin() + 9), from_hex("00 01 02 03 04 05 06 07 08"));

    g_case = "file settings";
    Bytes fs(MF3_FILE_SETTINGS_SIZE);
    OK(MF3_GetFileSettings(2, fs.data()));
    // The bytes are type 0, mode 3, access 0x1110 in low-byte-first order (10 11), then a 3-byte
    // size: 150 = 0x96 00 00.
    CHECK_BYTES(Bytes(fs.begin(), fs.begin() + 7), from_hex("00 03 10 11 96 00 00"));
    OK(MF3_GetFileSettings(3, fs.data()));
    CHECK_EQ(fs[0], 0x01);
    OK(MF3_GetFileSettings(4, fs.data()));
    CHECK_BYTES(Bytes(fs.begin(), fs.begin() + 17),
                from_hex("02 03 00 00 9C FF FF FF 10 27 00 00 00 00 00 00 00"));
    OK(MF3_GetFileSettings(7, fs.data()));
    // Type 4 and mode 3, then a 3-byte record size of 8, a 3-byte maximum of 3, and a current
    // count of 0.
    CHECK_BYTES(Bytes(fs.begin(), fs.begin() + 13), from_hex("04 03 00 00 08 00 00 03 00 00 00 00 00"));
    CHECK_EQ(MF3_GetFileSettings(12, fs.data()), 0xF0);
    reauth(session);

    g_case = "write and read back plain, MACed, enciphered";
    write_read(0, 0, pattern(150, 3), session);
    write_read(1, 1, pattern(150, 5), session);
    // 1500 bytes enciphered takes many frames in each direction.
    write_read(3, 8, Bytes(pattern(1500, 9)), session);
    // file 2 is read and written with key 1
    Bytes buf(150 + 16);
    // File 2's access rights are 0x1110, so key 0 is refused with 0x9D.
    CHECK_EQ(MF3_ReadData(3, 2, 0, 150, buf.data(), session), 0x9D);
    OK(MF3_Authkey(1, K_APP1.data(), session));
    write_read(3, 2, pattern(150, 11), session);
    // with a wrong session key the card's MAC or CRC does not match
    uint8_t wrong[16];
    std::memcpy(wrong, session, 16);
    // Flipping bit 0x40 of byte 0 changes a key bit rather than a parity bit, so the session key
    // really differs.
    wrong[0] ^= 0x40;
    CHECK_EQ(MF3_ReadData(3, 2, 0, 150, buf.data(), wrong), 0x1E);
    // and what we send is refused by the card
    Bytes w = pattern(20);
    w.resize(29);
    CHECK_EQ(MF3_WriteData(3, 2, 0, 20, w.data(), wrong), 0x1E);
    CHECK_EQ(MF3_ReadData(3, 2, 0, 150, buf.data(), session), 0xAE);  // lost with the error
    reauth(session);
    Bytes w1 = pattern(20);
    w1.resize(29);
    CHECK_EQ(MF3_WriteData(1, 1, 0, 20, w1.data(), wrong), 0x1E);
    reauth(session);
    // beyond the end of the file
    Bytes w2(40 + 9);
    // Offset 140 plus length 20 reaches byte 160 of a 150-byte file, so the write is refused with
    // 0xBE.
    CHECK_EQ(MF3_WriteData(0, 0, 140, 20, w2.data(), nullptr), 0xBE);
    reauth(session);

    g_case = "change file settings";
    // The first argument is the frame mode, the second the file. File 0 becomes MACed, and file 1
    // becomes enciphered with access 0x0000.
    OK(MF3_ChangeFlieSettings(3, 0, 0x01, 0xEEEE, session));  // free: plain
    OK(MF3_GetFileSettings(0, fs.data()));
    CHECK_EQ(fs[1], 0x01);
    OK(MF3_ChangeFlieSettings(1, 1, 0x03, 0x0000, session));  // key 0: enciphered
    OK(MF3_GetFileSettings(1, fs.data()));
    CHECK_EQ(fs[1], 0x03);
    Bytes r1(150 + 16);
    // Changing file 1 to enciphered keeps the content written earlier in MACed mode.
    OK(MF3_ReadData(3, 1, 0, 150, r1.data(), session));
    CHECK_BYTES(Bytes(r1.begin(), r1.begin() + 150), pattern(150, 5));

    g_case = "backup file: commit and abort";
    Bytes zero64(64, 0), img = pattern(64, 0x21), img2 = pattern(64, 0x40);
    Bytes b = img;
    b.resize(64 + 9);
    OK(MF3_WriteData(3, 3, 0, 64, b.data(), session));
    Bytes rd(64 + 16);
    OK(MF3_ReadData(3, 3, 0, 64, rd.data(), session));
    // A write to file 3 (kind 0xCB) stays invisible until it is committed.
    CHECK_BYTES(Bytes(rd.begin(), rd.begin() + 64), zero64);  // not yet committed
    OK(MF3_Transaction(MF3_CMD_COMMIT));
    OK(MF3_ReadData(3, 3, 0, 64, rd.data(), session));
    CHECK_BYTES(Bytes(rd.begin(), rd.begin() + 64), img);
    b = img2;
    b.resize(64 + 9);
    OK(MF3_WriteData(3, 3, 0, 64, b.data(), session));
    OK(MF3_Transaction(MF3_CMD_ABORT));
    // The abort throws away img2, and the following commit, with nothing pending, succeeds and
    // leaves img.
    OK(MF3_Transaction(MF3_CMD_COMMIT));
    OK(MF3_ReadData(3, 3, 0, 64, rd.data(), session));
    CHECK_BYTES(Bytes(rd.begin(), rd.begin() + 64), img);
}

void values(uint8_t *session)
{
    int32_t v = 0;
    g_case = "value file, enciphered";
    OK(MF3_GetValue(3, 4, &v, session));
    CHECK_EQ(v, -1);
    // The credit stays pending until it is committed: -1 + 101 = 100.
    OK(MF3_Value(3, MF3_CMD_CREDIT, 4, 101, session));
    OK(MF3_GetValue(3, 4, &v, session));
    CHECK_EQ(v, -1);  // until the commit
    OK(MF3_Transaction(MF3_CMD_COMMIT));
    OK(MF3_GetValue(3, 4, &v, session));
    CHECK_EQ(v, 100);
    OK(MF3_Value(3, MF3_CMD_DEBIT, 4, 30, session));
    OK(MF3_Transaction(MF3_CMD_ABORT));
    OK(MF3_GetValue(3, 4, &v, session));
    CHECK_EQ(v, 100);
    OK(MF3_Value(3, MF3_CMD_DEBIT, 4, 30, session));
    OK(MF3_Transaction(MF3_CMD_COMMIT));
    OK(MF3_GetValue(3, 4, &v, session));
    CHECK_EQ(v, 70);
    CHECK_EQ(MF3_Value(3, MF3_CMD_DEBIT, 4, 171, session), 0xBE);  // below -100
    reauth(session);
    CHECK_EQ(MF3_Value(3, MF3_CMD_CREDIT, 4, 9931, session), 0xBE); // above 10000
    reauth(session);
    // File 4 was created with limited credit off, so limited credit is refused with 0x9D.
    CHECK_EQ(MF3_Value(3, MF3_CMD_LIMITED_CREDIT, 4, 1, session), 0x9D);
    reauth(session);
    CHECK_EQ(MF3_Value(0, MF3_CMD_CREDIT, 4, 1, nullptr), 0x7E);  // plain frame for an enciphered file

    g_case = "value file, MACed, limited credit";
    reauth(session);
    OK(MF3_GetValue(1, 5, &v, session));
    CHECK_EQ(v, 500);
    // 500 - 120 = 380 after the commit. Limited credit is then allowed up to the last debit, so
    // 121 is refused and 120 brings the value back to 500.
    OK(MF3_Value(1, MF3_CMD_DEBIT, 5, 120, session));
    OK(MF3_Transaction(MF3_CMD_COMMIT));
    CHECK_EQ(MF3_Value(1, MF3_CMD_LIMITED_CREDIT, 5, 121, session), 0xBE);
    reauth(session);
    OK(MF3_Value(1, MF3_CMD_LIMITED_CREDIT, 5, 120, session));
    OK(MF3_Transaction(MF3_CMD_COMMIT));
    OK(MF3_GetValue(1, 5, &v, session));
    CHECK_EQ(v, 500);
    CHECK_EQ(MF3_Value(1, MF3_CMD_LIMITED_CREDIT, 5, 1, session), 0xBE);  // used up
    reauth(session);
    uint8_t wrong[16];
    std::memcpy(wrong, session, 16);
    wrong[9] ^= 0x40;  // not a parity bit, which DES ignores
    int32_t kept = 4242;
    // The failed read leaves the output untouched.
    CHECK_EQ(MF3_GetValue(1, 5, &kept, wrong), 0x1E);
    CHECK_EQ(kept, 4242);

    g_case = "card leaves the field with a transaction open";
    // This credit of 7 stays pending when the card is reselected.
    OK(MF3_Value(1, MF3_CMD_CREDIT, 5, 7, session));
    softcard_reselect();
    // Reselecting puts the card back at card level without authentication, so the file is missing
    // there and, once the application is selected again, the read gets 0xAE.
    CHECK_EQ(MF3_GetValue(1, 5, &v, session), 0xF0);  // card level: no such file
    OK(MF3_SelectApplication(0x01));
    CHECK_EQ(MF3_GetValue(1, 5, &v, session), 0xAE);
    reauth(session);
    OK(MF3_Transaction(MF3_CMD_COMMIT));
    OK(MF3_GetValue(1, 5, &v, session));
    // The pending credit of 7 was lost with the reselection, so the commit finds nothing and the
    // value stays 500.
    CHECK_EQ(v, 500);
}

void records(uint8_t *session)
{
    g_case = "linear record file";
    // Each record is committed before the next one is written, so three records fill the linear
    // file.
    for (uint8_t i = 0; i < 3; i++) {
        Bytes rec = pattern(10, uint8_t(0x10 * (i + 1)));
        rec.resize(19);
        OK(MF3_WriteRecord(0, 6, 0, 10, rec.data(), session));
        OK(MF3_Transaction(MF3_CMD_COMMIT));
    }
    Bytes full = pattern(10);
    full.resize(19);
    // A fourth record does not fit the maximum of 3 and is refused with 0xBE.
    CHECK_EQ(MF3_WriteRecord(0, 6, 0, 10, full.data(), session), 0xBE);
    reauth(session);
    Bytes all(MF3_READ_ALL_MAX + 1);
    // The arguments are mode, file, offset, count and record size; count 0 reads all records,
    // returned oldest first: 0x10, 0x20, 0x30.
    OK(MF3_ReadRecord(0, 6, 0, 0, 10, all.data(), session));
    CHECK_BYTES(Bytes(all.begin(), all.begin() + 30),
                [] { Bytes r; for (uint8_t i = 1; i <= 3; i++) { Bytes p = pattern(10, uint8_t(0x10 * i)); r.insert(r.end(), p.begin(), p.end()); } return r; }());
    Bytes newest(10 + 1);
    // The offset counts back from the newest record: offset 0 is the record starting 0x30, and
    // offset 2 is the one starting 0x10.
    OK(MF3_ReadRecord(0, 6, 0, 1, 10, newest.data(), session));
    CHECK_BYTES(Bytes(newest.begin(), newest.begin() + 10), pattern(10, 0x30));
    OK(MF3_ReadRecord(0, 6, 2, 1, 10, newest.data(), session));
    CHECK_BYTES(Bytes(newest.begin(), newest.begin() + 10), pattern(10, 0x10));
    OK(MF3_ClearRecordFile(6));
    OK(MF3_ReadRecord(0, 6, 0, 1, 10, newest.data(), session));  // cleared at commit
    OK(MF3_Transaction(MF3_CMD_COMMIT));
    // After the commit the file has no records, so reading all of them gives 0xBE.
    CHECK_EQ(MF3_ReadRecord(0, 6, 0, 0, 10, all.data(), session), 0xBE);
    reauth(session);

    g_case = "cyclic record file, enciphered";
    // Four records (0x50 to 0x53) go into a file of maximum 3, and the oldest is overwritten.
    for (uint8_t i = 0; i < 4; i++) {
        Bytes rec = pattern(8, uint8_t(0x50 + i));
        rec.resize(17);
        OK(MF3_WriteRecord(3, 7, 0, 8, rec.data(), session));
        OK(MF3_Transaction(MF3_CMD_COMMIT));
    }
    // a partial record and an abort leave nothing behind
    Bytes part = from_hex("EE EE");
    part.resize(11);
    OK(MF3_WriteRecord(3, 7, 3, 2, part.data(), session));
    OK(MF3_Transaction(MF3_CMD_ABORT));
    // three records with one kept spare: the last two remain
    OK(MF3_ReadRecord(3, 7, 0, 0, 8, all.data(), session));
    Bytes expect = pattern(8, 0x52);
    Bytes last = pattern(8, 0x53);
    expect.insert(expect.end(), last.begin(), last.end());
    CHECK_BYTES(Bytes(all.begin(), all.begin() + 16), expect);
    Bytes two(16 + 8 + 1);
    OK(MF3_ReadRecord(3, 7, 0, 2, 8, two.data(), session));
    CHECK_BYTES(Bytes(two.begin(), two.begin() + 16), expect);
    // Only two records are readable, so asking for 3 is refused with 0xBE.
    CHECK_EQ(MF3_ReadRecord(3, 7, 0, 3, 8, two.data(), session), 0xBE);
}

void cleanup(uint8_t *session)
{
    g_case = "delete files and the application";
    // records() ended with an error, so authentication is renewed first.
    reauth(session);
    OK(MF3_DeleteFile(6));
    // The file is already gone, so the second delete gives 0xF0, the same code as a file missing
    // at card level.
    CHECK_EQ(MF3_DeleteFile(6), 0xF0);
    OK(MF3_SelectApplication(0));
    OK(MF3_DeleteApplication(0x01));
    CHECK_EQ(MF3_SelectApplication(0x01), 0xA0);
}

} // namespace

// The whole run; the PC/SC test runs it too, with a virtual card through
// pcscd in place of the software card in this process.
void run_whole_sessions()
{
    // card_level uses its own buffer. This one is filled by application_keys and carried through
    // the later steps, which must run in this order because each relies on the application, keys,
    // files and authentication the one before left behind.
    uint8_t session[16];
    card_level();
    application_keys(session);
    files(session);
    values(session);
    records(session);
    cleanup(session);
}

#ifndef CARDCMD_SESSIONS_NO_MAIN
int main()
{
    run_whole_sessions();
    // The exit code is whatever finish returns for this run.
    return finish("cardcmd_test_sessions");
}
#endif
