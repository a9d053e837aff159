// The stand-in server's discovery responder: answers each discovery query
// on UDP with one datagram to the query's source.
#pragma once

#include "comm/server/serverbindery.h"
#include "comm/transport/udpsocket.h"
#include "foundation/ratedlog.h"

#include <functional>
#include <memory>
#include <string>

class DiscoveryServer : public ServerBindery {
public:
    // What an answer tells about the server and its UPS.
    struct Facts {
        std::string host;   // "" : the short host name
        std::string model;
        int linkState = 302;
        int statusFlags = 0;
        std::string salt;
    };
    using FactSource = std::function<void(Facts*)>;

    // Binds any local address on the discovery port (setting
    // NETSOCKETADDRESSBINDERY, 5456). Status 7 or 33 when that failed.
    explicit DiscoveryServer(FactSource facts);

    int LocalHostName(char* buffer, size_t size) override;
    int CheckNetwork() override { return 0; }

    // Waits up to timeoutMs for one datagram and answers it when it is a
    // discovery query: 0 when answered, 62 when nothing came, 5 when the
    // datagram was no query, 10 when the answer could not be made or sent
    // (an answer over 255 bytes is not sent).
    int Poll(long timeoutMs);
    // Answers the datagrams already waiting, without waiting for more (at
    // most a few per call, so a flood cannot hold the caller); usable with
    // a descriptor of any number. Answers how many were answered.
    int ServeReady();
    // The answer text for the facts; empty when it cannot be encoded within
    // 255 bytes.
    std::string BuildAnswer(const Facts& facts);

    UdpSocket* GetSocket() const { return socket_.get(); }
    // When the count of queries held back is due (clock ms, -1 none), and
    // telling it: the server's loop wakes for it.
    long long LogDueAt() const { return log_.DueAt(); }
    void TellDue() { log_.TellDue(); }

private:
    // The answer to one received datagram from the sender's address; empty
    // when it is no query.
    std::string AnswerTo(const char* datagram, const std::string& sender);

    FactSource facts_;
    std::unique_ptr<UdpSocket> socket_;
    // Anyone may send datagrams, from any address: what they cause is logged
    // at a bounded rate for each sender and for each kind.
    RatedLog log_;
    std::string sender_; // of the datagram being decoded
};
