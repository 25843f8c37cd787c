// A second workstation for the card-standing tests: opens the data folder
// with a connection of its own, says "ready", waits for a line on stdin and
// then reports the card with own number OWN lost, printing "done" or
// "changed".
//
//     records_standingworker DIR OWN NAME
#include "records/standing.h"

#include "store/errors.h"
#include "store/store.h"
#include "testing/backend.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        const auto opened = testing::openStore(args.value(1));
        store::Store &s = *opened;
        say(QStringLiteral("ready"));
        std::string line;
        std::getline(std::cin, line);
        const records::Actor by{records::Desk::Front, args.value(3), QStringLiteral("前台收银")};
        const auto result = records::reportLoss(s, by, args.value(2), QStringLiteral("客人报失"));
        say(result == records::Standing::Done ? QStringLiteral("done") : QStringLiteral("changed"));
        return 0;
    } catch (const store::Error &e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
}
