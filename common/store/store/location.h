#pragma once
// Where a shop's data live: a data folder of SQLite files (one machine, the
// default) or a PostgreSQL database on a server (many tills), named the way
// PostgreSQL's own tools name one: a connection string ("host=… dbname=…")
// or a service from pg_service.conf ("service=shop").
#include <QString>

namespace store {

struct Location {
    QString folder; // the data folder, when the data are files
    QString server; // the libpq connection string, when the data are on a server

    Location() = default;
    // A data folder (the usual case, so a folder converts by itself).
    Location(const QString &dataFolder) : folder(dataFolder) {}
    Location(const char *dataFolder) : folder(QString::fromUtf8(dataFolder)) {}
    static Location onServer(const QString &conninfo)
    {
        Location l;
        l.server = conninfo;
        return l;
    }

    bool isServer() const { return !server.isEmpty(); }
    // For messages: the folder, or the server's connection string.
    QString describe() const { return isServer() ? server : folder; }
};

} // namespace store
