// The client's link to one monitoring server. BaseClientCommDevice speaks
// GCIP over a data channel: one request and one reply per message, alerts
// turned into Events, the link state kept from code 207, every polled code
// in one poll group, the local sign-on and the network login.
// ClientCommDevice opens the channels: named pipes to a server on this host
// or TCP to a server anywhere, and starts the alert task on the alert
// channel.
#pragma once

#include "comm/link/cdevice.h"
#include "comm/link/msgbuffer.h"
#include "comm/transport/fifoclient.h"
#include "comm/link/secret.h"

#include <cstddef>
#include <memory>
#include <string>

class AlertLoop;
class Stream;
class Thread;
class TransactionGroup;

class BaseClientCommDevice : public CommDevice {
public:
    enum : int {
        kReplyRoom = 8192,        // one reply is read into this
        kReplyTimeoutMs = 9000,
        kValueServerLost = 381,
        kValueUpsLost = 301,
        kValueUpsLostToo = 337,
        kValuePortReset = 383,
    };

    // owner: the controller (not owned); mode 1 signs on as "Lanman", any
    // other value as "GetSetAlert". Creates the GCIP protocol and subscribes
    // the device itself first to its own 207.
    BaseClientCommDevice(UpdateObj* owner, const char* serverName, int mode);
    // Stops and deletes the alert task with its channel, then the rest.
    ~BaseClientCommDevice() override;

    // 207 sets the link state (301, 337, 383: UPS link lost; 302: normal and
    // not busy; 381: server lost and busy), then the base's handling.
    int Update(Event* event) override;
    // Subscribes; a pollable code joins the one poll group (once, however
    // often it is registered). 0.
    int Register(int code, UpdateObj* observer) override;
    // Unsubscribes; when nobody watches the code any more its item leaves
    // the poll group, which is encoded again (and goes when empty). 0.
    int Unregister(int code, UpdateObj* observer) override;
    int CreateProtocol() override;
    // Writes the message's command on the data channel and reads one reply
    // (8192 bytes, 9000 ms). 0; 10 without data channel; the write's result
    // or 11. Any failure sets the message's error to 34 and, unless the
    // channel is marked closed, publishes 207/381 once.
    // Reads on until the reply whose header id and kind are the request's
    // (others are dropped) or the time-out; a message that is not well
    // formed puts the channel out of step: it is closed after the loss is
    // reported.
    int ReceiveReply(Message* message) override;
    // Publishes 207/381: this device first (lost, busy), then the
    // controller, which closes the connection from a timer.
    void ReportServerLost();
    // How long every device of the process waits for a reply:
    // kReplyTimeoutMs, unless a test shortened it (0 or less: back to
    // kReplyTimeoutMs).
    static long ReplyTimeoutMs();
    static void SetReplyTimeoutMs(long ms);

    virtual int RunHook();
    virtual int StartHook();
    virtual const char* GetServerName() const { return serverName_.c_str(); }
    // The channel alerts arrive on; null in the base.
    virtual Stream* GetAlertChannel() { return nullptr; }
    // The four login steps in order: 0, or the first failure (115, 116,
    // 117 when the server asks this host to wait, 118, or a read or write
    // result). Each read waits ReplyTimeoutMs.
    virtual int NetworkLogin();
    // Pipe mode: the sign-on group (2006, 2007, 2008) and its answer, which
    // is read and dropped. 0; 120 nothing to send; 118 no data channel; the
    // write's or read's result.
    virtual int LocalSignOn();
    // Publishes every item without error of one received text as an Event
    // (its attributes as extras). 0, or 5 (nothing published) for a text
    // that does not decode.
    virtual int DispatchReply(const char* text);

    // The login steps.
    int LoginSignOn();
    int LoginReadNonce();
    int LoginSendProof();
    int LoginCheckGrant();

    // The server's nonce of this connection's login ("" until it came).
    void SetNonce(const char* nonce) { nonce_.Assign(nonce); }
    const char* GetNonce() const { return nonce_.c_str(); }
    int GetMode() const { return mode_; }
    // The seconds the server's refusal asked this host to wait (117); 0
    // when none did.
    long GetLoginWait() const { return loginWait_; }
    // 1 when messages come framed (TCP), 0 when they are NUL-separated
    // (pipes), on both channels; fixed when the channels open.
    int AlertsFramed() const { return alertsFramed_; }
    Thread* GetAlertTask() const { return alertTask_.get(); }
    // The data channel (the device's port), or null.
    Stream* GetDataChannel() const;

protected:
    friend class AlertLoop;
    // Hands the alert channel to the alert task that is being made (the
    // task owns it from then on); null in the base.
    virtual std::unique_ptr<Stream> ReleaseAlertChannel() { return nullptr; }
    // Creates the alert task on the alert channel, starts it and registers
    // it as the handler of the channel's descriptor. 0, or 118 without an
    // alert channel.
    int StartAlertTask();
    // Stops and deletes the alert task, which closes and deletes its channel.
    void StopAlertTask();
    void SetAlertsFramed(int framed) {
        alertsFramed_ = framed;
        dataBuffer_ = MessageBuffer(framed == 0);
    }
    // A fresh id for the group and its request encoded again.
    int RenewRequest(TransactionGroup* group) override;
    // The sign-on value of 2006: the local host name from the owner.
    std::string LocalHost();

private:
    enum { kOutOfStep = -2 };
    int AddSignOnItems(TransactionGroup* group);
    // One whole message of the data channel by the deadline (ms clock): 0,
    // kOutOfStep, or the failed read's result (12 when time ran out).
    int ReadMessage(Stream* data, long long deadline, std::string* text);

    int mode_;
    std::string serverName_;
    SecretText nonce_;
    std::unique_ptr<Thread> alertTask_;
    std::unique_ptr<UpdateObj> hook_; // never set here: the hooks do nothing
    int alertsFramed_ = 0;
    long loginWait_ = 0;
    // What the data channel delivered beyond the replies taken so far.
    MessageBuffer dataBuffer_{true};
    std::unique_ptr<char[]> readRoom_;
};

class ClientCommDevice : public BaseClientCommDevice {
public:
    ClientCommDevice(UpdateObj* owner, const char* serverName, int mode);
    // Deletes the data channel first, then the alert task and its channel,
    // and closes the listen pipes.
    ~ClientCommDevice() override;

    int Initialize() override { return 0; }
    // UseTCP "YES" (any case): TCP channels and the login; anything else:
    // the pipe rendezvous and the local sign-on. Then the link probe and
    // polling. 0, or the first failure, with every channel of the attempt
    // closed.
    int Open() override;
    Stream* GetAlertChannel() override;

    // The TCP connects, the alert task and the login. 0 when UseTCP is not
    // "YES".
    virtual int OpenNetwork();
    // The pipe rendezvous on the two client pipes, the alert task and the
    // sign-on. 0, or 85 (or the sign-on's result).
    virtual int ConnectFifos(const char* dataPath, const char* alertPath);

    // True when the configuration selects TCP (UseTCP "YES" in any case).
    static bool UseTcp();

protected:
    std::unique_ptr<Stream> ReleaseAlertChannel() override;

private:
    int OpenPipes();
    void CloseListenPipes();
    void DropChannels();

    std::unique_ptr<Stream> alertChannel_; // until the alert task takes it
    FifoClientChannels fifos_;              // pipe mode: listen pipes and the pairs until taken
};
