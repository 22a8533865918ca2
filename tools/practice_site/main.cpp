// zandrift-practice-site: the practice auction site on 127.0.0.1 for trying the program by hand.
#include "PracticeSite.h"

#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace {
// Goes to stdout for --help. On every argument error it goes to stderr, with exit code 2.
void usage(std::FILE *to)
{
    std::fprintf(to,
                 "usage: zandrift-practice-site [--port N] [--scenario demo] [--no-control]\n"
                 "\n"
                 "The practice auction site, on 127.0.0.1 only.\n"
                 "  --port N          listen on port N (8088 unless told: the port the shipped eburl.zdx names)\n"
                 "  --scenario demo   five auctions ending a few minutes from now, and the site account\n"
                 "                    \"%s\" with the password \"%s\": give both to Zandrift's profile\n"
                 "                    wizard as \"eBay User Name\" and \"eBay User Password\"\n"
                 "  --no-control      no /control/ addresses for driving the site over HTTP\n"
                 "  --help            this text\n",
                 practice::PracticeSite::kDemoUser, practice::PracticeSite::kDemoPassword);
}
} // namespace

int main(int argc, char **argv)
{
    // Port used when --port is not given.
    int port = 8088;
    bool demo = false;
    bool control = true;
    for (int i = 1; i < argc; ++i) {
        // A trailing --port with no value matches no branch and falls through to the usage error.
        if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
            bool ok = false;
            // Non-numeric text such as "80x" leaves ok false, so it exits with 2 like an
            // out-of-range port.
            port = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || port < 0 || port > 65535) {
                usage(stderr);
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--scenario") && i + 1 < argc) {
            // "demo" is the only scenario accepted; any other name exits with 2.
            demo = !std::strcmp(argv[++i], "demo");
            if (!demo) {
                usage(stderr);
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--no-control")) {
            control = false;
        } else if (!std::strcmp(argv[i], "--help")) {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    // Block the stop signals before the server's threads start, so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads created later inherit this mask, so the signals stay pending until sigwait takes
    // them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    practice::PracticeSite site;
    site.setHttpControl(control);
    // Runs for days by hand: keep the newest requests only.
    site.setRequestLogLimit(10000);
    if (demo)
        site.loadDemoScenario();
    // Failing to listen exits with 1, which keeps it apart from the usage errors.
    if (!site.start(static_cast<quint16>(port))) {
        std::fprintf(stderr, "zandrift-practice-site: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // The item link uses an item number from the demo scenario. The flush makes the line appear at
    // once even when stdout is a pipe.
    std::printf("Practice site on %s (item pages at %s)\n", qPrintable(site.baseUrl()),
                qPrintable(site.commandUrl(QStringLiteral("ViewItem&item=3001000001"))));
    std::fflush(stdout);

    int sig = 0;
    // The main thread sleeps here until SIGINT or SIGTERM. The site is then stopped before the
    // process exits with 0.
    sigwait(&stopSignals, &sig);
    site.stop();
    std::printf("Stopped.\n");
    return 0;
}
