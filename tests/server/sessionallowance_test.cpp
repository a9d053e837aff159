// A user's new pipe sessions: four at once, then two a second; an
// unanswered greeting costs four seconds of credit; one user's spending
// never holds up another. Time is what the test says it is.
#include "server/sessionallowance.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Replays each named case against a fresh SessionAllowance, one step at a time: a step's time is
// T0 plus its offset in milliseconds, greetings must be allowed before they are counted,
// unanswered greetings are charged, and Allowed or Refused steps check both Allows and
// AllowedFrom. A second test checks that users whose credit has refilled stop being held. Do is
// the action of one step.
enum class Do { Greet, Unanswered, Allowed, Refused };

// A step names one user, and uid defaults to 100, so single-user cases can leave it out.
struct Step {
    long long at;
    Do what;
    unsigned uid = 100;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

constexpr long long T0 = 1000000000000LL;
constexpr unsigned kOther = 200;

// Makes n identical greeting steps at one instant; n of 0 gives none.
std::vector<Step> Greets(long long at, int n, unsigned uid = 100) {
    return std::vector<Step>(static_cast<size_t>(n), Step{at, Do::Greet, uid});
}

// Parts are joined in the given order, and the order matters because steps are replayed one after
// another.
std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// For example, after four greetings at 0 a fifth is refused up to 499 and allowed at 500. A
// greeting at 0 followed by an unanswered one at 800 keeps the user refused until 3300.
const Case kCases[] = {
    {"a user never seen may start one", {{0, Do::Allowed}}},
    {"four at once, the fifth waits its 500 ms", Join({Greets(0, 3),
                                                       {{0, Do::Allowed},
                                                        {0, Do::Greet},
                                                        {0, Do::Refused},
                                                        {499, Do::Refused},
                                                        {500, Do::Allowed}}})},
    {"then one each 500 ms", Join({Greets(0, 4),
                                   {{500, Do::Greet},
                                    {999, Do::Refused},
                                    {1000, Do::Greet},
                                    {1499, Do::Refused},
                                    {1500, Do::Allowed}}})},
    {"four again once the credit is whole",
     Join({Greets(0, 4), Greets(2000, 4), {{2000, Do::Refused}, {2500, Do::Allowed}}})},
    {"an unanswered greeting costs 4 s of credit",
     {{0, Do::Greet},
      {800, Do::Unanswered},
      {800, Do::Refused},
      {3299, Do::Refused},
      {3300, Do::Allowed}}},
    {"unanswered greetings add up",
     {{0, Do::Greet},
      {800, Do::Unanswered},
      {3300, Do::Greet},
      {4100, Do::Unanswered},
      {7799, Do::Refused},
      {7800, Do::Allowed}}},
    {"one user's spending leaves another's whole",
     Join({Greets(0, 4),
           {{0, Do::Greet, kOther}, {800, Do::Unanswered}, {800, Do::Refused}},
           Greets(800, 4, kOther),
           {{800, Do::Refused, kOther}, {1300, Do::Allowed, kOther}}})},
};

// Google Test finds this by argument-dependent lookup and prints the case's name in failure
// messages.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SessionAllowanceTest : public ::testing::TestWithParam<Case> {};

TEST_P(SessionAllowanceTest, StepByStep) {
    SessionAllowance allowance;
    int n = 0;
    for (const Step& s : GetParam().steps) {
        ++n;
        long long now = T0 + s.at;
        switch (s.what) {
        case Do::Greet:
            // ASSERT stops the case here, because every later step assumes this greeting spent
            // credit.
            ASSERT_TRUE(allowance.Allows(s.uid, now)) << "step " << n << " at " << s.at;
            allowance.CountGreeting(s.uid, now);
            break;
        case Do::Unanswered:
            allowance.CountUnanswered(s.uid, now);
            break;
        case Do::Allowed:
        case Do::Refused:
            EXPECT_EQ(allowance.Allows(s.uid, now), s.what == Do::Allowed)
                << "step " << n << " at " << s.at;
            // What the loop waits for says the same.
            EXPECT_EQ(allowance.AllowedFrom(s.uid) <= now, s.what == Do::Allowed) << "step " << n;
            break;
        }
    }
}

// Only the letters and digits of a case's name are kept, because Google Test rejects other
// characters in test names.
INSTANTIATE_TEST_SUITE_P(Steps, SessionAllowanceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// Users are outside input: one whose credit is whole again is forgotten.
TEST(SessionAllowanceUsersTest, AUserWhoseCreditIsWholeAgainIsForgotten) {
    SessionAllowance allowance;
    allowance.CountGreeting(100, T0);
    allowance.CountGreeting(200, T0 + 100);
    EXPECT_EQ(allowance.UsersHeld(), 2u);
    // User 100's greeting at T0 has refilled by T0+500, and user 200's at T0+100 has refilled by
    // T0+600. Both are dropped, so only user 300 remains.
    allowance.CountGreeting(300, T0 + 600);
    EXPECT_EQ(allowance.UsersHeld(), 1u);
}

} // namespace
