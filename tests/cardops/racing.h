#pragma once
// Racing another till inside one test process: the operation under test
// runs in a thread on a connection of its own while the test holds another
// connection's transaction open, and the test learns on a server when the
// operation waits for that transaction's locks.
#include "store/errors.h"
#include "store/query.h"
#include "store/store.h"
#include "testing/backend.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <thread>

namespace racing {

// Runs an operation on a connection of its own in another thread (as
// another till would) and gives the text it ended with: the refusal's
// message, "完成" when it completed, or the database error's message.
class Till {
public:
    Till(const QString &dir, std::function<QString(store::Store &)> op)
        : m_thread([this, dir, op = std::move(op)] {
              try {
                  const auto s = testing::openStore(dir);
                  m_outcome = op(*s);
              } catch (const store::Error &e) {
                  m_outcome = e.message();
              }
          })
    {
    }
    ~Till()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    QString outcome()
    {
        m_thread.join();
        return m_outcome;
    }

private:
    QString m_outcome;
    std::thread m_thread;
};

// True once some connection to the server waits for a lock (at most 10 s).
inline bool someoneWaits(store::Store &watcher)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        store::Query q(watcher, QStringLiteral("select count(*) from pg_stat_activity where wait_event_type='Lock' "
                                               "and datname=current_database()"));
        if (q.exec().value(0).toInt() > 0)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Runs op at a till of its own while another connection holds what `hold`
// writes, its transaction still open, and commits that transaction once op
// waits for it: on a server op has then passed its check and waits for the
// row or the unique index; a data folder's op waits for the write lock before
// it checks anything, so a short pause stands for that. Gives op's outcome,
// or "<没有等待>" when op never came to wait on a server.
inline QString raceAgainst(const QString &dir, const std::function<void(store::Store &)> &hold,
                           std::function<QString(store::Store &)> op)
{
    const auto other = testing::openStore(dir);
    const auto watcher = testing::openStore(dir);
    auto held = std::make_unique<store::Transaction>(*other);
    hold(*other);
    Till till(dir, std::move(op));
    if (!testing::onServer()) {
        QThread::msleep(300);
    } else if (!someoneWaits(*watcher)) {
        held.reset(); // lets op end before the thread is joined
        till.outcome();
        return QStringLiteral("<没有等待>");
    }
    held->commit();
    return till.outcome();
}

} // namespace racing
