/*
 * Unit tests for the protocol base and its poll-parameter descriptors, run through a minimal
 * Protocol subclass. The descriptor table is keyed by code: SetDescriptor takes each descriptor
 * given to it, IsPollable reports the descriptor's polled flag, and replacing, deleting or
 * clearing a slot frees what was there. CurrentGroupScope binds a transaction group to the
 * protocol for one exchange only, so ProcessReply outside such a scope fails with
 * rc::NotAvailable. Table-driven tests pin the reply-length rule of SmartPollParam and its
 * subclasses. Further tests pin the process-wide register-family flags, which a test frees again
 * by destroying the members it made.
 */
#include "comm/engine/protocol.h"
#include "comm/parsers/smartparams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// The smallest real protocol: replies go unparsed into the current group.
class PlainProtocol : public Protocol {
public:
    using Protocol::ClearTable;
    using Protocol::DeleteDescriptor;
    using Protocol::SetDescriptor;

    // One encoded message, tagged with the group's kind, is all these tests need from request
    // building; it always reports success.
    int BuildRequests(TransactionGroup* group) override {
        group->AddMessage(new Message(Message::kEncodedMessage, group->GetKind()));
        return 0;
    }
    int SubmitGroup(TransactionGroup* group) override {
        // Every item's code must have a descriptor before anything is built. The first code
        // without one refuses the whole group with rc::NoDescriptor, so no message is queued for a
        // partly known group.
        for (TransactionItem* i = group->FirstItem(); i; i = group->NextItem())
            if (!GetDescriptor(i->GetCode())) return rc::NoDescriptor;
        return BuildRequests(group);
    }
    int ProcessReply(Message* m, List* events, List* requeue) override {
        // The base call runs first. Its nonzero result (no current group, null message) is
        // returned unchanged, before any item is looked up.
        int result = Protocol::ProcessReply(m, events, requeue);
        if (result != 0) return result;
        // The reply and error go into the current group's item with the message's code. A code
        // with no item is skipped, but the message's error is still returned.
        if (TransactionItem* item = FindCurrentItem(m->GetCode())) {
            item->SetValue(m->GetReply());
            item->SetError(m->GetError());
        }
        return m->GetError();
    }
    // Decoding and value parsing are not exercised here: decoding yields no group and parsing
    // accepts anything.
    TransactionGroup* DecodeGroup(const char*) override { return nullptr; }
    int ParseValue(Message*, const char*) override { return 0; }
};

// The codes run from below zero, through both ends of the table, to past its top, so an empty
// table answers 0 everywhere without a range failure.
TEST(Protocol, EmptyTableHasNothingPollable) {
    PlainProtocol p;
    for (int code : {-1, 0, 1, 210, 2026, 9999, 10000, 20001})
        EXPECT_EQ(p.IsPollable(code), 0) << code;
    EXPECT_EQ(p.GetDescriptor(210), nullptr);
    EXPECT_EQ(p.GetCurrentGroup(), nullptr);
}

TEST(Protocol, TableHoldsDescriptorsByCodeAndTheirPolledFlag) {
    PlainProtocol p;
    // Constructor arguments are code, command, timeout, polled flag and write mode; 2026 with flag
    // 1 is pollable, 5007 with flag 0 is not.
    EXPECT_EQ(p.SetDescriptor(new SimplePollParam(2026, "", 75, 1, 0)), 0);
    EXPECT_EQ(p.SetDescriptor(new SimplePollParam(5007, "", 375, 0, 0)), 0);
    // Codes 0 and 9999 are both stored, so both ends of the range are valid; 10000 is refused in
    // the next test.
    EXPECT_EQ(p.SetDescriptor(new SimplePollParam(0, "", 0, 1, 0)), 0);
    EXPECT_EQ(p.SetDescriptor(new SimplePollParam(9999, "", 0, 1, 0)), 0);
    EXPECT_EQ(p.IsPollable(2026), 1);
    EXPECT_EQ(p.IsPollable(5007), 0);
    EXPECT_EQ(p.IsPollable(0), 1);
    EXPECT_EQ(p.IsPollable(9999), 1);
    ASSERT_NE(p.GetDescriptor(5007), nullptr);
    EXPECT_EQ(p.GetDescriptor(5007)->GetTimeout(), 375);
}

TEST(Protocol, CodesOutsideTheTableAreRefusedAndTheirDescriptorFreed) {
    PlainProtocol p;
    // A code past either end gives 9 and a null descriptor gives 4. By the test's name the refused
    // descriptor is freed by the call, so the caller must not delete it.
    EXPECT_EQ(p.SetDescriptor(new SimplePollParam(10000, "", 0, 1, 0)), 9);
    EXPECT_EQ(p.SetDescriptor(new SimplePollParam(-1, "", 0, 1, 0)), 9);
    EXPECT_EQ(p.SetDescriptor(nullptr), 4);
    EXPECT_EQ(p.IsPollable(10000), 0);
}

TEST(Protocol, ReplacingOrDeletingASlotFreesTheOldDescriptor) {
    PlainProtocol p;
    p.SetDescriptor(new SimplePollParam(201, "201", 0, 1, 0));
    // Setting slot 201 again with a different class replaces the first descriptor; the
    // dynamic_cast shows the new class is in place.
    p.SetDescriptor(new BatteryCondPollParam(201, "Q", 50, 1, 0));
    EXPECT_NE(dynamic_cast<BatteryCondPollParam*>(p.GetDescriptor(201)), nullptr);
    p.DeleteDescriptor(201);
    EXPECT_EQ(p.GetDescriptor(201), nullptr);
    // Codes outside the table, negative or too large, are deleted without effect or failure.
    p.DeleteDescriptor(-5);
    p.DeleteDescriptor(12000);
    p.SetDescriptor(new SimplePollParam(404, "404", 0, 0, 0));
    p.ClearTable();
    EXPECT_EQ(p.GetDescriptor(404), nullptr);
}

// --- the current group is never kept past an exchange

TEST(Protocol, ProcessReplyWithoutCurrentGroupFails) {
    PlainProtocol p;
    Message m(210);
    m.SetReply("8");
    // With no current group the failure is both returned and written into the message's error; a
    // null message gives rc::NullArgument instead.
    EXPECT_EQ(p.ProcessReply(&m, nullptr, nullptr), rc::NotAvailable);
    EXPECT_EQ(m.GetError(), rc::NotAvailable) << "the failure must reach the device through the message";
    EXPECT_EQ(p.ProcessReply(nullptr, nullptr, nullptr), rc::NullArgument);
}

TEST(Protocol, CurrentGroupScopeClearsTheGroupAfterTheExchange) {
    PlainProtocol p;
    auto group = std::make_unique<TransactionGroup>(0);
    auto* item = new TransactionItem(0, 210, "0");
    group->AddItem(item);
    Message m(210);
    m.SetReply("8");
    {
        // The scope sets the group for its lifetime and clears it when it ends, so the reply "8"
        // reaches item 210 inside it.
        CurrentGroupScope scope(&p, group.get());
        EXPECT_EQ(p.GetCurrentGroup(), group.get());
        EXPECT_EQ(p.ProcessReply(&m, nullptr, nullptr), 0);
    }
    EXPECT_EQ(std::string(item->GetValue()), "8");
    EXPECT_EQ(p.GetCurrentGroup(), nullptr);
    group.reset(); // the caller deletes its group; a late reply must not reach it
    Message late(210);
    late.SetReply("50");
    // After the scope the protocol holds no group, so the late reply is refused rather than
    // written into freed memory.
    EXPECT_EQ(p.ProcessReply(&late, nullptr, nullptr), rc::NotAvailable);
    // Only construction and destruction are exercised: a scope must accept a null protocol and a
    // null group.
    CurrentGroupScope none(nullptr, nullptr); // a device without protocol
}

// --- descriptor base classes

TEST(PollParam, CommandIsAFreshCopyOrNull) {
    // A null command gives a null result. Each GetCommand call returns a new allocation (a and b
    // differ), so writing into one copy leaves the descriptor's command as it was.
    SimplePollParam none(39, nullptr, 375, 1, 0);
    EXPECT_EQ(none.GetCommand(), nullptr);
    ShutdownPollParam shutdown(404, "UUS", 50, 0, 0);
    auto a = shutdown.GetCommand();
    auto b = shutdown.GetCommand();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a.get(), "UUS");
    EXPECT_NE(a.get(), b.get());
    a[0] = 'X';
    EXPECT_STREQ(shutdown.GetCommand().get(), "UUS");
    // A command made of a single control byte is copied like any other text.
    const char control[] = {0x1A, 0};
    EepromAllowedValuesPollParam dump(124, control, 2000, 0, 0);
    EXPECT_STREQ(dump.GetCommand().get(), control);
}

TEST(PollParam, FieldsAsConstructed) {
    // WriteStepped is stored as 5 and SetWriteMode overwrites it with WriteNoArgument, 7. The test
    // pins the numeric values of the write-mode enumerators, including 0, 4 and 6.
    DecrementPollParam d(20, "-", 75, 0, WriteStepped);
    EXPECT_EQ(d.GetCode(), 20);
    EXPECT_EQ(d.GetTimeout(), 75);
    EXPECT_EQ(d.IsPolled(), 0);
    EXPECT_EQ(d.GetWriteMode(), 5);
    d.SetWriteMode(WriteNoArgument);
    EXPECT_EQ(d.GetWriteMode(), 7);
    EXPECT_EQ(d.ClassId(), 68);
    // A descriptor outside every register family reports poll group 0.
    EXPECT_EQ(d.PollGroupCode(), 0);
    EXPECT_EQ(WriteQueryOnly, 0);
    EXPECT_EQ(WriteText8, 4);
    EXPECT_EQ(WriteDoubled, 6);
}

// IsEqual compares codes only: a simple and a smart descriptor both at 202 are equal both ways,
// code 14 differs, and a Message with code 202 is not equal, so the other object must be a
// descriptor as well.
TEST(PollParam, EqualByCodeWhateverTheClass) {
    SimplePollParam simple(202, "202", 0, 1, 0);
    UtilLineCondPollParam smart(202, "Q", 50, 1, 0);
    LineVoltagePollParam other(14, "L", 80, 1, 0);
    EXPECT_TRUE(simple.IsEqual(&smart));
    EXPECT_TRUE(smart.IsEqual(&simple));
    EXPECT_FALSE(simple.IsEqual(&other));
    Message sameCode(202);
    EXPECT_FALSE(simple.IsEqual(&sameCode));
}

TEST(PollParam, IsEmpty) {
    // Only null and the empty string count as empty; a single space does not.
    EXPECT_EQ(PollParam::IsEmpty(""), 1);
    EXPECT_EQ(PollParam::IsEmpty(nullptr), 1);
    EXPECT_EQ(PollParam::IsEmpty(" "), 0);
}

// One case: the length the descriptor requires, the reply text (null for no reply), and Parse's
// expected result.
struct LengthCase {
    int replyLength;
    const char* reply; // null: no reply
    int result;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.replyLength << ", " << (c.reply ? c.reply : "(none)");
}

class SmartLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SmartLength, ReplyMustHaveTheLength) {
    const LengthCase& c = GetParam();
    // The last argument is the required reply length.
    SmartPollParam p(1, ">", 60, 1, 0, c.replyLength);
    Message m(1);
    if (c.reply) m.SetReply(c.reply);
    EXPECT_EQ(p.Parse(&m, nullptr), c.result);
    if (c.reply) {
        EXPECT_STREQ(m.GetReply(), c.reply) << "the length check never converts";
    }
}

// With length 3, "120" gives 0 while "12", "1200", "" and no reply give 33. Length 0 accepts any
// text, empty included, but still fails a missing reply with 33. Length 8 accepts an 8-character
// date unchanged.
INSTANTIATE_TEST_SUITE_P(Table, SmartLength,
                         ::testing::Values(LengthCase{3, "120", 0}, LengthCase{3, "12", 33},
                                           LengthCase{3, "1200", 33}, LengthCase{3, nullptr, 33},
                                           LengthCase{3, "", 33}, LengthCase{0, "", 0},
                                           LengthCase{0, "anything at all", 0}, LengthCase{0, nullptr, 33},
                                           LengthCase{1, "s", 0}, LengthCase{8, "01/02/99", 0}));

TEST(SmartPollParam, NullMessage) {
    // A null message gives 4 and leaves the descriptor's state at 0.
    SmartPollParam p(1, ">", 60, 1, 0, 3);
    EXPECT_EQ(p.Parse(nullptr, nullptr), 4);
    EXPECT_EQ(p.GetState(), 0);
}

TEST(SimplePollParam, AcceptsEverythingUnchanged) {
    SimplePollParam p(2026, "", 75, 1, 0);
    // Any reply, empty or holding control characters, is accepted with 0 and left unchanged; a
    // message without a reply is accepted too and keeps its null reply.
    for (const char* reply : {"", "12:00:00", "|~\t"}) {
        Message m(2026);
        m.SetReply(reply);
        EXPECT_EQ(p.Parse(&m, nullptr), 0);
        EXPECT_STREQ(m.GetReply(), reply);
    }
    Message none(2026);
    EXPECT_EQ(p.Parse(&none, nullptr), 0);
    EXPECT_EQ(none.GetReply(), nullptr);
}

// --- classes that check the length alone

struct LengthClass {
    // The name doubles as the gtest parameter name, so it must be letters and digits only.
    const char* name;
    // A factory, so each test gets a fresh descriptor whose family state is not shared across
    // cases.
    std::function<std::unique_ptr<SmartPollParam>()> make;
    int length;
};

// Only code and command vary by class; timeout 50, polled 1 and write mode 0 are the same for all.
template <class T> std::function<std::unique_ptr<SmartPollParam>()> Maker(int code, const char* command) {
    return [=] { return std::make_unique<T>(code, command, 50, 1, 0); };
}

void PrintTo(const LengthClass& c, std::ostream* os) { *os << c.name; }

class LengthOnly : public ::testing::TestWithParam<LengthClass> {};

// For each class, an exact-length run of '#' passes unchanged. One extra character fails with 33,
// except at length 0, where any length passes. No reply fails with 33 in every case. None of these
// classes belongs to a register family.
TEST_P(LengthOnly, ChecksItsLengthAndNothingElse) {
    const LengthClass& c = GetParam();
    auto p = c.make();
    EXPECT_EQ(p->GetReplyLength(), c.length);
    EXPECT_EQ(p->GetState(), 0);
    std::string exact(c.length, '#');
    Message good(p->GetCode());
    good.SetReply(exact.c_str());
    EXPECT_EQ(p->Parse(&good, nullptr), 0);
    EXPECT_EQ(exact, good.GetReply());
    Message longer(p->GetCode());
    longer.SetReply((exact + "9").c_str());
    EXPECT_EQ(p->Parse(&longer, nullptr), c.length ? 33 : 0);
    Message none(p->GetCode());
    EXPECT_EQ(p->Parse(&none, nullptr), 33);
    EXPECT_EQ(p->PollGroupCode(), 0);
}

// Required lengths are 3, 2, 1, 4 or 8, and 0 for the classes whose reply length is not fixed.
INSTANTIATE_TEST_SUITE_P(
    Table, LengthOnly,
    ::testing::Values(LengthClass{"NumberBatteryPacks", Maker<NumberBatteryPacksPollParam>(1, ">"), 3},
                      LengthClass{"NumberBadBatteryPacks", Maker<NumberBadBatteryPacksPollParam>(2, "<"), 3},
                      LengthClass{"FirmwareVersion", Maker<FirmwareVersionPollParam>(4, "V"), 3},
                      LengthClass{"BatteryType", Maker<BatteryTypePollParam>(5, "g"), 3},
                      LengthClass{"AutoSelfTest", Maker<AutoSelfTestPollParam>(35, "E"), 3},
                      LengthClass{"HighTransfer", Maker<HighTransferPollParam>(25, "u"), 3},
                      LengthClass{"LowTransfer", Maker<LowTransferPollParam>(26, "l"), 3},
                      LengthClass{"RatedOutputVoltage", Maker<RatedOutputVoltagePollParam>(28, "o"), 3},
                      LengthClass{"ShutdownDelay", Maker<ShutdownDelayPollParam>(32, "p"), 3},
                      LengthClass{"TurnBackOnDelay", Maker<TurnBackOnDelayPollParam>(33, "r"), 3},
                      LengthClass{"MinCapacity", Maker<MinCapacityPollParam>(27, "e"), 2},
                      LengthClass{"LowBattDuration", Maker<LowBattDurationPollParam>(30, "q"), 2},
                      LengthClass{"EarlyTurnOff", Maker<EarlyTurnOffPollParam>(34, "w"), 2},
                      LengthClass{"DataDecrement", Maker<DataDecrementPollParam>(106, "-"), 2},
                      LengthClass{"RunTimeAfterLowBattery", Maker<RunTimeAfterLowBatteryPollParam>(128, "w"), 2},
                      LengthClass{"Sensitivity", Maker<SensitivityPollParam>(29, "s"), 1},
                      LengthClass{"AlarmDelay", Maker<AlarmDelayPollParam>(31, "k"), 1},
                      LengthClass{"FrontPanelPassword", Maker<FrontPanelPasswordPollParam>(129, "\x12"), 4},
                      LengthClass{"ManufactureDate", Maker<ManufactureDatePollParam>(23, "m"), 8},
                      LengthClass{"SerialNumber", Maker<SerialNumberPollParam>(22, "n"), 0},
                      LengthClass{"UpsModel", Maker<UpsModelPollParam>(131, "\x01"), 0},
                      LengthClass{"DecimalFirmwareVersion", Maker<DecimalFirmwareVersionPollParam>(136, "b"), 0}),
    [](const ::testing::TestParamInfo<LengthClass>& info) { return std::string(info.param.name); });

// --- register families: one process-wide flag each; every test destroys the
// members it made, which frees their families again

TEST(RegisterFamily, FirstMemberPollsTheRegisterLaterOnesAreServed) {
    // The first member of the status family to ask gets PollViaStatus and takes the flag; later
    // askers of that family get PollAlreadyServed.
    BatteryCondPollParam battery(201, "Q", 50, 1, 0);
    UPSStatePollParam state(210, "Q", 50, 1, 0);
    StateRegisterPollParam stateRegister(101, "~", 50, 1, 0);
    EXPECT_EQ(battery.PollGroupCode(), PollViaStatus);       // 53
    EXPECT_EQ(state.PollGroupCode(), PollAlreadyServed);     // 3
    // Asking twice on the same object gives 82 then 3, so asking takes the flag, not being
    // constructed first.
    EXPECT_EQ(stateRegister.PollGroupCode(), PollViaStateRegister); // 82
    EXPECT_EQ(stateRegister.PollGroupCode(), PollAlreadyServed);
    {
        // A member made while the flag is taken is served (3).
        OverLoadCondPollParam overload(205, "Q", 50, 1, 0);
        EXPECT_EQ(overload.PollGroupCode(), 3);
    } // destroying any member frees the family
    // Destroying overload, which never held the flag, still frees the family; state now asks first
    // and gets 53, and battery is then served.
    EXPECT_EQ(state.PollGroupCode(), 53);
    EXPECT_EQ(battery.PollGroupCode(), 3);
}

TEST(RegisterFamily, TripFamiliesAndTheirMembers) {
    // The two trip families are separate: bypass takes the trip family (80) and trip is served,
    // while fan takes trip1 (81) and supply and trip1 are served.
    BypassModePollParam bypass(220, "^", 50, 1, 7);
    TripRegisterPollParam trip(7, "8", 50, 1, 0);
    FanFailurePollParam fan(214, "'", 50, 1, 0);
    BypassPowerSupplyPollParam supply(217, "'", 50, 1, 0);
    Trip1RegisterPollParam trip1(116, "'", 50, 1, 0);
    EXPECT_EQ(bypass.PollGroupCode(), PollViaTrip); // 80
    EXPECT_EQ(trip.PollGroupCode(), 3);
    EXPECT_EQ(fan.PollGroupCode(), PollViaTrip1); // 81
    EXPECT_EQ(supply.PollGroupCode(), 3);
    EXPECT_EQ(trip1.PollGroupCode(), 3);
    LineConditionPollParam line(211, "9", 50, 1, 0);
    EXPECT_EQ(line.PollGroupCode(), 0) << "not a register family member";
}

TEST(RegisterFamily, DestroyingAProtocolFreesTheFamiliesOfItsDescriptors) {
    UPSStatePollParam outside(210, "Q", 50, 1, 0);
    {
        PlainProtocol p;
        // The protocol owns the descriptor, so the scope's end destroys it and frees the status
        // family, letting outside take the flag afterwards.
        p.SetDescriptor(new ShutDownCondPollParam(213, "Q", 50, 1, 0));
        EXPECT_EQ(p.GetDescriptor(213)->PollGroupCode(), 53);
        EXPECT_EQ(outside.PollGroupCode(), 3);
    }
    EXPECT_EQ(outside.PollGroupCode(), 53);
}

TEST(RegisterFamily, FlagStaysTakenAfterARefusedGroup) {
    // A protocol that refuses the whole group at the second member of a
    // family leaves the flag taken by the first one.
    PlainProtocol p;
    p.SetDescriptor(new BatteryCondPollParam(201, "Q", 50, 1, 0));
    p.SetDescriptor(new OverLoadCondPollParam(205, "Q", 50, 1, 0));
    // Even the member that took the flag is served on its next asking (3), because only a
    // destroyed member frees the family.
    EXPECT_EQ(p.GetDescriptor(201)->PollGroupCode(), 53);
    EXPECT_EQ(p.GetDescriptor(205)->PollGroupCode(), 3);
    EXPECT_EQ(p.GetDescriptor(201)->PollGroupCode(), 3);
}

} // namespace
