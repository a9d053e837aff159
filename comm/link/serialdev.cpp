/*
 * Connects a SerovaProtocol to a SerialPort and keeps the UPS link state, which is set by Open, by
 * each exchange in ReceiveReply and by the 207 probe in Get. Link changes are queued as events
 * only when the state actually flips. ReceiveReply drains, or waits out, bytes left between
 * answers and passes them to the protocol's alert parser before sending the next command.
 */
#include "comm/link/serialdev.h"

#include "comm/protocols/serova.h"
#include "comm/request/message.h"
#include "comm/transport/serialport.h"
#include "foundation/configmgr.h"
#include "foundation/event.h"
#include "foundation/globals.h"
#include "foundation/keytable.h"

#include <cstdio>
#include <cstring>

namespace {

enum : int { kPortNameCode = 2, kCableTypeCode = 407 };

// The configured value is used when Get gives Ok or FromDefault. Otherwise the key table's default
// is used, and "" when neither exists.
std::string ReadSetting(int code) {
    if (gConfigManager) {
        char value[256] = "";
        int result = gConfigManager->Get(code, value, sizeof value);
        if (result == rc::Ok || result == rc::FromDefault) return value;
    }
    const KeyTableRow* row = FindKeyRowByCode(code);
    return row && row->defaultValue ? row->defaultValue : "";
}

} // namespace

SerialCommDevice::SerialCommDevice(UpdateObj* owner, const SerialSettings& settings,
                                   std::unique_ptr<SerialSys> system)
    : CommDevice(owner), settings_(settings), system_(std::move(system)) {}

SerialSettings SerialCommDevice::ReadSettings() {
    SerialSettings s;
    s.device = ReadSetting(kPortNameCode);
    s.cable = ReadSetting(kCableTypeCode);
    return s;
}

int SerialCommDevice::CreateProtocol() {
    SetProtocol(new SerovaProtocol);
    return rc::Ok;
}

int SerialCommDevice::Initialize() {
    // Creates only what is still missing. The system layer is moved into the port on the first
    // creation, so system_ is empty afterwards.
    if (!GetProtocol()) CreateProtocol();
    if (!GetPort())
        SetPort(new SerialPort(settings_.device.c_str(), SerialPort::CableFromName(settings_.cable.c_str()),
                               std::move(system_)));
    return Open();
}

SerialPort* SerialCommDevice::GetSerialPort() const { return static_cast<SerialPort*>(GetPort()); }

int SerialCommDevice::Open() {
    int result = CommDevice::Open();
    if (result != rc::Ok) {
        SetUpsLink(false);
        return result;
    }
    SetUpsLink(EnterSmartMode());
    return rc::Ok;
}

bool SerialCommDevice::EnterSmartMode() {
    // Set of 401: "Y", answered "SM" by a UPS in smart mode (its parser
    // refuses anything else).
    return Set(kSmartModeCode, nullptr) == rc::Ok;
}

// The link state is updated on every call. The 207 event is queued only when the value changes, so
// the first call after construction (value -1) always queues one. Without a pending queue, no
// event is queued.
void SerialCommDevice::SetUpsLink(bool up) {
    int now = up ? 1 : 0;
    SetLinkState(up ? kLinkNormal : kUpsLinkLost);
    if (now == upsLink_) return;
    upsLink_ = now;
    if (List* pending = GetPendingQueue()) pending->Append(new Event(kLinkStateCode, up ? kUpsLinkUp : kUpsLinkDown));
}

void SerialCommDevice::TakeAlerts(const std::string& bytes) {
    auto* serova = dynamic_cast<SerovaProtocol*>(GetProtocol());
    if (bytes.empty() || !serova) return;
    std::string text = bytes;
    serova->ParseAlerts(text, GetPendingQueue());
}

int SerialCommDevice::ReceiveReply(Message* m) {
    if (!m) return rc::NullArgument;
    // Clears the reply and error first, so a failed exchange never leaves the previous answer in
    // the message.
    m->ClearReply();
    m->SetError(rc::Ok);
    SerialPort* port = GetSerialPort();
    if (!port || port->IsClosed()) {
        m->SetError(rc::NoDataChannel);
        return rc::NoDataChannel;
    }
    const char* command = m->GetCommand();
    if (!command || !*command) {
        // Items the UPS has no command for are not the UPS's to answer.
        m->SetError(rc::NothingToSend);
        return rc::NothingToSend;
    }

    // What came since the last answer: alerts, or a late answer to drop.
    std::string between;
    // After a cut or over-long answer, waits until the line is quiet (at most kSettleMs).
    // Otherwise it only takes what is already waiting.
    int result = unsettled_ ? port->Settle(between, kMaxBetween, kQuietMs, kSettleMs)
                            : port->Drain(between, kMaxBetween);
    unsettled_ = false;
    TakeAlerts(between);
    if (result == rc::Ok) result = port->WritePaced(command, m->GetPace());
    std::string answer;
    if (result == rc::Ok) {
        result = port->ReadLine(answer, m->GetTimeout(), kMaxAnswer);
        // A time-out with partial text, or a bad reply, means the rest may still arrive, so the
        // next exchange settles first.
        unsettled_ = result == rc::BadReply || (result == rc::Timeout && !answer.empty());
    }
    // SetReply takes a C string, which would silently stop at a NUL, so such an answer is refused
    // instead.
    if (result == rc::Ok && answer.find('\0') != std::string::npos) result = rc::BadReply;

    if (result == rc::Ok) {
        m->SetReply(answer.c_str());
        return rc::Ok;
    }
    m->SetError(result);
    // A time-out marks the link lost but keeps the port open. Read and write failures also close
    // it.
    if (result == rc::Timeout || result == rc::ReadFailed) {
        // A cut answer may still carry the UPS's alerts.
        TakeAlerts(answer);
        SetUpsLink(false);
        // A dead line is opened afresh by the next probe.
        if (result == rc::ReadFailed) port->Close();
    } else if (result == rc::WriteFailed) {
        SetUpsLink(false);
        port->Close();
    }
    return result;
}

int SerialCommDevice::Get(int code, char* out, size_t size) {
    if (code != kLinkStateCode) return CommDevice::Get(code, out, size);
    if (IsBusy()) return rc::DeviceBusy;
    SerialPort* port = GetSerialPort();
    if (!port) return rc::NoDataChannel;
    if (port->IsClosed()) {
        // A closed port is reopened before the probe. A failure returns the open error and marks
        // the link lost.
        int opened = port->Initialize();
        if (opened != rc::Ok) {
            SetUpsLink(false);
            return opened;
        }
    }
    bool up = EnterSmartMode();
    SetUpsLink(up);
    // The result is Ok even when the UPS is down. The link value is written into out instead.
    if (out && size > 0) snprintf(out, size, "%d", up ? kUpsLinkUp : kUpsLinkDown);
    return rc::Ok;
}
