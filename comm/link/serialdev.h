// The device of a smart UPS on a serial line: a CommDevice that drives a
// SerovaProtocol over a SerialPort. Each message's command goes out paced
// as the message asks, its answer is read up to the line end within the
// message's time-out and handed over unedited; alert characters that the
// UPS sends between exchanges become events all the same.
//
// The UPS link: a time-out or a dead line marks it lost (event 207 with
// 301); while lost, each poll step first probes it with the smart-mode
// command, and "SM" brings it back (207 with 302). Events wait in the
// pending queue and are published by the next poll step.
#pragma once

#include "comm/link/cdevice.h"
#include "foundation/serialsys.h"

#include <memory>
#include <string>

class SerialPort;

struct SerialSettings {
    std::string device; // PortName of section Ups
    std::string cable;  // CableType of section Ups: "PNP" or another word
};

class SerialCommDevice : public CommDevice {
public:
    enum : int {
        kUpsLinkDown = 301, // link state values published under 207
        kUpsLinkUp = 302,
    };
    // Longest answer taken: the allowed-values dump is the longest a UPS
    // sends (511 characters); a longer run without line end is noise.
    static constexpr size_t kMaxAnswer = 1024;
    // Most of what waits between exchanges that is looked at for alerts.
    static constexpr size_t kMaxBetween = 1024;
    // After an over-long or cut answer the rest of it may still be on its
    // way: the next command waits until the line was quiet this long (at
    // 2400 baud some 20 byte times), kSettleMs at most.
    static constexpr long kQuietMs = 100;
    static constexpr long kSettleMs = 2000;

    // The system layer goes to the port; null uses the layer in force.
    SerialCommDevice(UpdateObj* owner, const SerialSettings& settings,
                     std::unique_ptr<SerialSys> system = nullptr);
    ~SerialCommDevice() override = default;

    // The port settings from the configuration (key table defaults without
    // a configuration manager).
    static SerialSettings ReadSettings();

    // Creates the protocol and the port, then opens: as Open.
    int Initialize() override;
    int CreateProtocol() override;
    // Opens the line (0, or 7 when it cannot be used) and asks the UPS for
    // its smart mode; a UPS that does not answer leaves the link lost, to be
    // probed again by polling.
    int Open() override;
    // One exchange on the line: see the file comment. Errors: 118 no line,
    // 116 empty command, 10 write failed, 12 time-out, 11 read failure, 33
    // an answer without line end within kMaxAnswer or holding a NUL byte.
    int ReceiveReply(Message* message) override;
    // Code 207 is the UPS link, probed with the smart-mode command: "302"
    // when the UPS answers "SM", else "301" (both 0); a line that cannot be
    // reopened answers its error. Other codes as the base device.
    int Get(int code, char* out, size_t size) override;

    SerialPort* GetSerialPort() const;
    // 1 up, 0 lost, -1 not known yet.
    int GetUpsLink() const { return upsLink_; }

private:
    // Records the link and queues 207 when it changed.
    void SetUpsLink(bool up);
    // Smart mode: 1 when the UPS answered "SM".
    bool EnterSmartMode();
    // Alerts in bytes that came outside an answer.
    void TakeAlerts(const std::string& bytes);

    SerialSettings settings_;
    std::unique_ptr<SerialSys> system_; // until the port takes it
    int upsLink_ = -1;
    bool unsettled_ = false; // the last answer may not have ended yet
};
