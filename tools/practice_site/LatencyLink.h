#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace practice {

// A relay on 127.0.0.1 in front of the site that holds every byte for oneWayMs in each
// direction, as a slow network would: the site reads a request, and stamps its arrival, only
// after the way there; the client reads the answer only after the way back. The first bytes of
// a new connection wait one round trip more, the handshake a real network would cost.
//
// It can also fail before the site: a request that meets a link fault never reaches the site.
// Refused: the link stops listening (a connection is refused) and resets the connections it
// holds; ResetOnConnect: every connection is reset as soon as it is made. A fault for a command
// ("AcceptBid", or one item's: "AcceptBid&item=12", the item read from a form post's body as
// from a query) resets the request that meets it unsent, then keeps the link down forMs.
class LatencyLink
{
public:
    enum class Failure
    {
        Refused,
        ResetOnConnect
    };
    struct Fault
    {
        Failure failure = Failure::Refused;
        int forMs = 0;
        int times = 1;
    };

    LatencyLink();
    ~LatencyLink();
    LatencyLink(const LatencyLink &) = delete;
    LatencyLink &operator=(const LatencyLink &) = delete;

    // Listens on a free port of 127.0.0.1 and relays to targetPort there.
    bool start(quint16 targetPort, int oneWayMs);
    void stop();
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // Set before the connections it is meant for are made.
    void setFault(const QString &target, const Fault &fault);
    // Down from now for ms, whatever is asked.
    void goDown(Failure failure, int ms);
    // What the link failed, oldest first: "<ms since the epoch> <command>[&item=<item>]", or
    // "<ms> connection" for a connection refused or reset with nothing read.
    QStringList failures() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace practice
