// The card library on the PC/SC build of librc500usb.so, end to end through
// the real stack: a private pcscd with the virtual reader of
// vsmartcard-vpcd, and cardcmd_vcard (the software card speaking the
// reader driver's protocol) as the card in it.
//
//   cardcmd_test_pcsc VCARD EXAMPLE PCSC_LIBRARY_DIR
//
// Run with LD_LIBRARY_PATH=PCSC_LIBRARY_DIR, as a host picks the bridge.
// It runs the same whole sessions as the software-card test, with the same
// expected results; the reader faults (no service, no reader, no card, the
// card removed between two commands, another program holding the card,
// answers that are not DESFire answers, pcscd gone); and the example
// program naming the reader.
//
// pcscd always uses /run/pcscd, so it runs in a mount namespace of its own
// with a temporary folder bound over /run: its socket lands in that folder
// and nothing clashes with a pcscd of the system. Where no namespace can be
// had (a container), it uses the system's /run/pcscd as root when no other
// pcscd holds it, one test at a time (CARDCMD_TEST_SHARED_RUN=1 asks for
// that way). The test skips (exit 77) only when pcscd or the driver is
// missing or neither way is open. Every process it starts dies with it;
// what it made is removed.
#include "cardcmd.h"
#include "check.h"
#include "rc500usb.h"

#include <winscard.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

void run_whole_sessions();

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char *const DRIVER = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
const char *const READER0 = "Virtual PCD 00 00";
const char *const READER1 = "Virtual PCD 00 01";

struct Run {
    fs::path dir;
    std::string vcard, example, pcscLibDir, pcscd;
    int port = 0;
    pid_t daemon = -1, card = -1;
    bool privateRun = true;   // pcscd in a mount namespace of its own
    bool madeRunDir = false;  // without one: /run/pcscd was made by us
    int lockFd = -1;
} g;

void stop(pid_t &pid, int sig = SIGTERM)
{
    if (pid <= 0)
        return;
    kill(pid, sig);
    // pcscd ends its reader threads first; give it a moment, then insist
    for (int i = 0; i < 200; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

void cleanup()
{
    rc500usb_disconnect();
    stop(g.card);
    stop(g.daemon);
    if (g.madeRunDir) {
        rmdir("/run/pcscd");
        g.madeRunDir = false;
    }
    if (g.lockFd >= 0) {
        close(g.lockFd);
        g.lockFd = -1;
    }
    if (!g.dir.empty()) {
        std::error_code ec;
        fs::remove_all(g.dir, ec);
        g.dir.clear();
    }
}

std::string read_text(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

[[noreturn]] void skip(const std::string &why)
{
    std::printf("SKIP: %s\n", why.c_str());
    cleanup();
    std::exit(77);
}

[[noreturn]] void fail_setup(const std::string &why)
{
    std::fprintf(stderr, "cardcmd_test_pcsc: %s\n", why.c_str());
    if (!g.dir.empty() && fs::exists(g.dir / "pcscd.log"))
        std::fprintf(stderr, "pcscd log:\n%s\n", read_text(g.dir / "pcscd.log").c_str());
    cleanup();
    std::exit(1);
}

bool poll_until(const std::function<bool()> &done, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool port_free(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool ok = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Two neighbouring free ports: the driver's two slots listen on them.
int free_port_pair()
{
    for (int tries = 0; tries < 50; tries++) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t len = sizeof a;
        int port = 0;
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        close(fd);
        if (port > 0 && port < 65535 && port_free(port + 1))
            return port;
    }
    return 0;
}

// The child gets its own mount namespace (as root, or else as root of a new
// user namespace) and the test folder's run/ bound over /run.
enum { NS_FAILED = 90, MOUNT_FAILED = 91, EXEC_FAILED = 92 };

void write_file(const char *path, const std::string &text)
{
    int fd = open(path, O_WRONLY);
    if (fd >= 0) {
        ssize_t n = write(fd, text.data(), text.size());
        (void)n;
        close(fd);
    }
}

// In a fresh child: a private /run, or an exit code saying why not.
void private_run(const std::string &run, uid_t uid, gid_t gid)
{
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            _exit(NS_FAILED);
        write_file("/proc/self/setgroups", "deny");
        write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(run.c_str(), "/run", nullptr, MS_BIND, nullptr) != 0)
        _exit(MOUNT_FAILED);
}

// Whether a child can have a private /run here (containers often refuse).
bool can_have_private_run()
{
    const std::string run = (g.dir / "run").string();
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    pid_t pid = fork();
    if (pid == 0) {
        private_run(run, uid, gid);
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

void start_pcscd()
{
    const std::string run = (g.dir / "run").string();
    const std::string conf = (g.dir / "conf").string();
    const std::string log = (g.dir / "pcscd.log").string();
    const uid_t uid = getuid();
    const gid_t gid = getgid();

    g.daemon = fork();
    if (g.daemon == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        if (g.privateRun)
            private_run(run, uid, gid);
        execl(g.pcscd.c_str(), "pcscd", "--foreground", "--config", conf.c_str(),
              static_cast<char *>(nullptr));
        _exit(EXEC_FAILED);
    }
}

void start_card()
{
    const std::string port = std::to_string(g.port);
    g.card = fork();
    if (g.card == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        unsetenv("LD_LIBRARY_PATH");
        execl(g.vcard.c_str(), "cardcmd_vcard", "--port", port.c_str(), "--wait", "10",
              static_cast<char *>(nullptr));
        _exit(127);
    }
}

// Waits until pcscd sees a card in the reader, or sees it empty.
bool wait_card(bool present, const char *reader = READER0)
{
    SCARDCONTEXT ctx;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx) != SCARD_S_SUCCESS)
        return false;
    bool ok = poll_until([&] {
        SCARD_READERSTATE st{};
        st.szReader = reader;
        st.dwCurrentState = SCARD_STATE_UNAWARE;
        if (SCardGetStatusChange(ctx, 0, &st, 1) != SCARD_S_SUCCESS)
            return false;
        bool here = (st.dwEventState & SCARD_STATE_PRESENT) != 0;
        return here == present;
    }, 10000);
    SCardReleaseContext(ctx);
    return ok;
}

std::string reader_names()
{
    char names[4096];
    uint32_t count = 0;
    std::string all;
    if (rc500usb_list_readers(names, sizeof names, &count) != 0)
        return all;
    for (const char *p = names; *p; p += std::strlen(p) + 1)
        all += std::string(p) + "\n";
    return all;
}

struct Output {
    int status = -1;
    std::string text;
};

// Runs the example with the bridge first on the library path.
Output run_example(const std::vector<std::string> &args)
{
    const fs::path out = g.dir / "example.out";
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        setenv("LD_LIBRARY_PATH", g.pcscLibDir.c_str(), 1);
        std::vector<char *> argv{const_cast<char *>(g.example.c_str())};
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(g.example.c_str(), argv.data());
        _exit(127);
    }
    Output o;
    int st = 0;
    waitpid(pid, &st, 0);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    o.text = read_text(out);
    return o;
}

bool contains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

void setup(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s VCARD EXAMPLE PCSC_LIBRARY_DIR\n", argv[0]);
        std::exit(2);
    }
    g.vcard = argv[1];
    g.example = argv[2];
    g.pcscLibDir = argv[3];
    for (const char *p : {"/usr/sbin/pcscd", "/sbin/pcscd", "/usr/local/sbin/pcscd"})
        if (access(p, X_OK) == 0) {
            g.pcscd = p;
            break;
        }
    if (g.pcscd.empty())
        skip("pcscd is not installed (Debian package pcscd)");
    if (access(DRIVER, R_OK) != 0)
        skip("the virtual reader driver is not installed (Debian package vsmartcard-vpcd)");

    char tmpl[] = "/tmp/cardcmd-pcsc-XXXXXX";
    if (!mkdtemp(tmpl))
        fail_setup("cannot make a temporary folder");
    g.dir = tmpl;
    fs::create_directories(g.dir / "run");
    fs::create_directories(g.dir / "conf");
    // pcscd in its namespace may be "root" of a user namespace: let it write
    fs::permissions(g.dir / "run", fs::perms::all);
    g.port = free_port_pair();
    if (g.port == 0)
        fail_setup("no two free neighbouring TCP ports");
    std::ofstream(g.dir / "conf" / "vpcd")
        << "FRIENDLYNAME \"Virtual PCD\"\n"
        << "DEVICENAME   /dev/null:" << g.port << "\n"
        << "LIBPATH      " << DRIVER << "\n"
        << "CHANNELID    " << g.port << "\n";
    // The client library takes the socket's place once, at its first call:
    // decide where pcscd will put it before anything talks to PC/SC.
    g.privateRun = can_have_private_run() && !std::getenv("CARDCMD_TEST_SHARED_RUN");
    std::string sock = (g.dir / "run" / "pcscd" / "pcscd.comm").string();
    if (!g.privateRun) {
        // A container without namespaces: the system's /run/pcscd, when no
        // pcscd has it, one test at a time.
        if (geteuid() != 0)
            skip("pcscd cannot have a private /run here (no mount namespace) "
                 "and the system's /run/pcscd needs root");
        // the lock is on pcscd's own program file: nothing to clean up
        g.lockFd = open(g.pcscd.c_str(), O_RDONLY);
        if (g.lockFd < 0 || flock(g.lockFd, LOCK_EX) != 0)
            fail_setup("cannot lock " + g.pcscd);
        if (access("/run/pcscd/pcscd.comm", F_OK) == 0)
            skip("a pcscd of the system holds /run/pcscd and no private /run can be had");
        g.madeRunDir = mkdir("/run/pcscd", 0755) == 0;
        sock = "/run/pcscd/pcscd.comm";
    }
    setenv("PCSCLITE_CSOCK_NAME", sock.c_str(), 1);
    std::printf("pcscd socket %s (%s), virtual reader on ports %d and %d\n", sock.c_str(),
                g.privateRun ? "private /run" : "the system's /run", g.port, g.port + 1);
}

void pcscd_up()
{
    start_pcscd();
    int status = 0;
    bool ready = poll_until([&] {
        if (waitpid(g.daemon, &status, WNOHANG) == g.daemon) {
            g.daemon = -1;
            return true;
        }
        const std::string names = reader_names();
        return contains(names, READER0) && contains(names, READER1);
    }, 10000);
    if (g.daemon < 0) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        skip("pcscd exited at start (" + std::to_string(code) + "): " +
             read_text(g.dir / "pcscd.log"));
    }
    if (!ready)
        fail_setup("pcscd did not show the virtual reader within 10 s");
}

void card_in()
{
    start_card();
    if (!wait_card(true))
        fail_setup("the virtual card did not appear in the reader");
}

void card_out()
{
    stop(g.card);
    if (!wait_card(false))
        fail_setup("the virtual card did not leave the reader");
}

bool text_has(uint8_t result, const char *part)
{
    return contains(cardcmd_result_text(result), part);
}

void no_service()
{
    g_case = "no reader service";
    uint8_t ver[MF3_VERSION_SIZE];
    char names[64];
    CHECK_EQ(rc500usb_list_readers(names, sizeof names, nullptr), RC500USB_ERR_NO_READER);
    CHECK_EQ(rc500usb_connect(nullptr), RC500USB_ERR_NO_READER);
    const uint8_t r = MF3_GetVersion(ver);
    CHECK_EQ(r, 0xFE);
    CHECK(text_has(r, "no reader"));
}

void reader_faults_without_card()
{
    uint8_t ver[MF3_VERSION_SIZE];

    g_case = "readers listed";
    CHECK(reader_names() == std::string(READER0) + "\n" + READER1 + "\n");
    char small[10];
    CHECK_EQ(rc500usb_list_readers(small, sizeof small, nullptr), RC500USB_ERR_ARGUMENT);

    g_case = "no card in any reader";
    CHECK_EQ(rc500usb_connect(nullptr), RC500USB_ERR_NO_CARD);
    uint8_t r = MF3_GetVersion(ver);
    CHECK_EQ(r, 0xFD);
    CHECK(text_has(r, "no card"));
    CHECK_EQ(rc500usb_connect(READER1), RC500USB_ERR_NO_CARD);
    CHECK_EQ(MF3_GetVersion(ver), 0xFD);

    g_case = "no such reader";
    CHECK_EQ(rc500usb_connect("Another Reader 00 00"), RC500USB_ERR_NO_READER);
    r = MF3_GetKeySettings(ver, ver + 1);
    CHECK_EQ(r, 0xFE);
    CHECK(text_has(r, "no reader"));
    // a part of a name must pick one reader
    CHECK_EQ(rc500usb_connect("Virtual PCD"), RC500USB_ERR_NO_READER);
}

void connect_to_card()
{
    g_case = "connect by a part of the name";
    CHECK_EQ(rc500usb_connect("PCD 00 00"), 0);
    char name[64];
    rc500usb_reader_name(name, sizeof name);
    CHECK(std::string(name) == READER0);
    g_case = "connect to the first reader with a card";
    CHECK_EQ(rc500usb_connect(nullptr), 0);
    rc500usb_reader_name(name, sizeof name);
    CHECK(std::string(name) == READER0);
    uint8_t ver[MF3_VERSION_SIZE];
    CHECK_EQ(MF3_GetVersion(ver), 0);
    CHECK_EQ(ver[0], 0x04);
}

void card_removed()
{
    const Bytes zero(16, 0);
    uint8_t session[16], settings = 0, max = 0;

    g_case = "card removed between two commands";
    CHECK_EQ(rc500usb_connect(READER0), 0);
    CHECK_EQ(MF3_Authkey(0, zero.data(), session), 0);
    card_out();
    uint8_t r = MF3_GetKeySettings(&settings, &max);
    CHECK_EQ(r, 0xFD);
    CHECK(text_has(r, "no card"));
    CHECK_EQ(MF3_GetKeySettings(&settings, &max), 0xFD);  // until connected again
    CHECK_EQ(rc500usb_connect(READER0), RC500USB_ERR_NO_CARD);

    g_case = "a card put back is connected afresh";
    card_in();
    CHECK_EQ(rc500usb_connect(READER0), 0);
    CHECK_EQ(MF3_GetKeySettings(&settings, &max), 0);
    CHECK_EQ(settings, 0x0F);
}

void example_runs()
{
    g_case = "example: the card is held by this program";
    CHECK_EQ(rc500usb_connect(READER0), 0);
    Output o = run_example({"--reader", READER0});
    CHECK_EQ(o.status, 1);
    CHECK(contains(o.text, "in use by another program"));
    rc500usb_disconnect();

    g_case = "example: readers listed, the reader named";
    o = run_example({"--list"});
    CHECK_EQ(o.status, 0);
    CHECK(contains(o.text, READER1));
    o = run_example({"--reader", READER0});
    CHECK_EQ(o.status, 0);
    CHECK(contains(o.text, "reader: Virtual PCD 00 00"));
    CHECK(contains(o.text, "value on the card: 2500"));
    CHECK(contains(o.text, "example done"));
    if (o.status != 0)
        std::fprintf(stderr, "%s\n", o.text.c_str());
    o = run_example({"--reader", READER1});
    CHECK_EQ(o.status, 1);
    CHECK(contains(o.text, "no card in the reader"));
}

// A card that is not a DESFire card, played by this test in the second
// slot: it gives the ATR and answers every command with `reply`.
class ForeignCard {
public:
    explicit ForeignCard(Bytes reply) : reply_(std::move(reply))
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(g.port + 1));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        poll_until([&] {
            return connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        }, 5000);
        thread_ = std::thread([this] { serve(); });
    }
    ~ForeignCard()
    {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }

private:
    bool read_all(uint8_t *b, size_t n)
    {
        while (n > 0) {
            ssize_t r = recv(fd_, b, n, 0);
            if (r <= 0)
                return false;
            b += r;
            n -= size_t(r);
        }
        return true;
    }
    void send_msg(const Bytes &m)
    {
        Bytes out{uint8_t(m.size() >> 8), uint8_t(m.size())};
        out.insert(out.end(), m.begin(), m.end());
        ssize_t r = send(fd_, out.data(), out.size(), MSG_NOSIGNAL);
        (void)r;
    }
    void serve()
    {
        uint8_t head[2];
        Bytes msg;
        while (read_all(head, 2)) {
            msg.resize(size_t(head[0]) << 8 | head[1]);
            if (!read_all(msg.data(), msg.size()))
                break;
            if (msg.size() == 1) {
                if (msg[0] == 4)  // ATR request
                    send_msg(from_hex("3B 81 80 01 80 80"));
                continue;
            }
            send_msg(reply_);
        }
    }

    Bytes reply_;
    int fd_ = -1;
    std::thread thread_;
};

void answer_faults()
{
    struct Case {
        const char *what;
        Bytes reply;
    };
    Bytes long_answer(255, 0x5A);
    long_answer.push_back(0x91);
    long_answer.push_back(0x00);
    const Case cases[] = {
        {"an ISO status, not a DESFire one", from_hex("6E 00")},
        {"a one-byte answer", from_hex("91")},
        {"data too long for a native frame", long_answer},
    };
    for (const Case &c : cases) {
        g_case = c.what;
        {
            ForeignCard card(c.reply);
            CHECK(wait_card(true, READER1));
            CHECK_EQ(rc500usb_connect(READER1), 0);
            uint8_t ver[MF3_VERSION_SIZE];
            const uint8_t r = MF3_GetVersion(ver);
            CHECK_EQ(r, 0xFB);
            CHECK(text_has(r, "not a DESFire answer"));
            rc500usb_disconnect();
        }
        CHECK(wait_card(false, READER1));
    }
}

void service_gone()
{
    g_case = "pcscd stops while connected";
    uint8_t ver[MF3_VERSION_SIZE];
    CHECK_EQ(rc500usb_connect(READER0), 0);
    stop(g.daemon);
    const uint8_t r = MF3_GetVersion(ver);
    CHECK(r == 0xFE || r == 0xFF);
    CHECK(text_has(r, "reader failure"));
    CHECK_EQ(rc500usb_connect(nullptr), RC500USB_ERR_NO_READER);
    CHECK_EQ(MF3_GetVersion(ver), 0xFE);
}

} // namespace

// The session code asks for a fresh card and for the card to leave and
// re-enter the field; through PC/SC that is a new virtual card, and a reset
// of the card when the reader is released.
extern "C" void softcard_reset(void)
{
    rc500usb_disconnect();
    card_out();
    card_in();
    CHECK_EQ(rc500usb_connect(READER0), 0);
}

extern "C" void softcard_reselect(void)
{
    rc500usb_disconnect();
    CHECK_EQ(rc500usb_connect(READER0), 0);
}

int main(int argc, char **argv)
{
    setup(argc, argv);
    std::atexit(cleanup);
    // This must be the bridge, not the software card found by the run path.
    if (contains(reader_names(), "Software card"))
        fail_setup("librc500usb.so is the software card: run with LD_LIBRARY_PATH=" +
                   g.pcscLibDir);
    no_service();
    pcscd_up();
    reader_faults_without_card();
    card_in();
    connect_to_card();
    run_whole_sessions();
    card_removed();
    example_runs();
    answer_faults();
    service_gone();
    return finish("cardcmd_test_pcsc");
}
