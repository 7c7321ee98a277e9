// The live feed, never trusted: each kind of bad datagram counted and kept from the values, good
// lines applied in order, a silent sender marked stale; the socket on loopback taking what a test
// sender sends, a burst in bounded polls.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "feed.h"
#include "feed_socket.h"
#include "udp_sender.h"

namespace {

// What a test expects of the counts: only the fields named, the rest zero.
FeedCounts Counts(std::initializer_list<std::pair<uint64_t FeedCounts::*, uint64_t>> fields) {
    FeedCounts counts;
    for (const auto& [field, value] : fields) counts.*field = value;
    return counts;
}

// The tests compare counts as this text, so a failure prints the counters by name instead of raw
// bytes. A counter missing from the format would go unchecked wherever counts are compared this
// way. The buffer has room: the labels and spaces take 98 characters and twelve 20-digit numbers
// 240, which is 338 of the 400.
std::string Describe(const FeedCounts& c) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "datagrams %llu lines %llu bad %llu beyond %llu not_finite %llu unread %llu cut %llu "
                  "oversized %llu order %llu bursts %llu stale %llu restarts %llu",
                  (unsigned long long)c.datagrams, (unsigned long long)c.lines,
                  (unsigned long long)c.bad_lines, (unsigned long long)c.beyond_range,
                  (unsigned long long)c.not_finite, (unsigned long long)c.unread_tokens,
                  (unsigned long long)c.cut_short, (unsigned long long)c.oversized,
                  (unsigned long long)c.out_of_order, (unsigned long long)c.bursts,
                  (unsigned long long)c.stale, (unsigned long long)c.restarts);
    return text;
}

// The filter handed to FeedState: a token it turns down is counted as unread and kept out of the
// values, as 144 and 96 are in the cases below.
bool ReadByAltimeter(uint32_t token) { return token == 74 || token == 335 || token == 342; }

using F = FeedCounts;

struct DatagramCase {
    const char* what;
    std::vector<std::string> datagrams;  // sent in order, 0.01 s apart
    std::map<uint32_t, double> values;   // the values after them
    FeedCounts counts;
};

TEST(FeedDatagrams, EachKindIsCountedAndOnlyGoodValuesAreApplied) {
    // One byte over the limit and nothing but line ends. Read as text it would be blank lines,
    // which count as nothing, so only the size check can account for the oversized count.
    const std::string big(kMaxDatagramBytes + 1, '\n');
    // Two cases need care. In the cut-short one "3 74=30" has no line end and might be the start
    // of 300, so 74 stays at 200. The case of bytes that are no text gives its length, 10, because
    // the string holds a zero byte that would otherwise end it after "1 74=1".
    const std::vector<DatagramCase> cases = {
        {"one line", {"1 74=2500 342=16212\n"}, {{74, 2500}, {342, 16212}},
         Counts({{&F::datagrams, 1}, {&F::lines, 1}})},
        {"lines in one datagram, a comment, a blank and CR LF line ends",
         {"1 74=100\r\n\n# cruise\n2 74=200 335=2\r\n"}, {{74, 200}, {335, 2}},
         Counts({{&F::datagrams, 1}, {&F::lines, 2}})},
        {"a line that does not parse is refused whole",
         {"1 74=100\n", "2 74=12abc 342=16000\n", "3 74=oops\n", "x 74=1\n", "4\n"}, {{74, 100}},
         Counts({{&F::datagrams, 5}, {&F::lines, 1}, {&F::bad_lines, 4}})},
        {"a value beyond a double's range refuses its line",
         {"1 74=100\n", "2 74=1e999 342=16000\n", "3 342=-2e308\n"}, {{74, 100}},
         Counts({{&F::datagrams, 3}, {&F::lines, 1}, {&F::beyond_range, 2}})},
        {"NaN and infinities are dropped, the rest of the line kept",
         {"1 74=100 342=16000\n", "2 74=nan 342=16100\n", "3 74=inf 342=-inf\n"},
         {{74, 100}, {342, 16100}},
         Counts({{&F::datagrams, 3}, {&F::lines, 3}, {&F::not_finite, 3}})},
        {"a token no gauge reads is dropped", {"1 74=100 144=9000 96=2.5\n"}, {{74, 100}},
         Counts({{&F::datagrams, 1}, {&F::lines, 1}, {&F::unread_tokens, 2}})},
        {"a datagram cut short keeps its ended lines only",
         {"1 74=100\n2 74=200\n3 74=30", "4 342=16"}, {{74, 200}},
         Counts({{&F::datagrams, 2}, {&F::lines, 2}, {&F::cut_short, 2}})},
        {"an oversized datagram is dropped whole", {"1 74=100\n", big}, {{74, 100}},
         Counts({{&F::datagrams, 2}, {&F::lines, 1}, {&F::oversized, 1}})},
        {"a line not after the newest applied is refused",
         {"5 74=500\n", "4 74=400\n", "5 74=450\n", "6 74=600\n"}, {{74, 600}},
         Counts({{&F::datagrams, 4}, {&F::lines, 2}, {&F::out_of_order, 2}})},
        {"bytes that are no text", {std::string("1 74=1\0\x01\xFF\n", 10), "\xEF\xBB\xBF\n"}, {},
         Counts({{&F::datagrams, 2}, {&F::bad_lines, 2}})},
        {"an empty datagram", {""}, {}, Counts({{&F::datagrams, 1}})},
        {"the same token twice on a line", {"1 74=1 74=2\n"}, {},
         Counts({{&F::datagrams, 1}, {&F::bad_lines, 1}})},
    };
    for (const DatagramCase& c : cases) {
        // A new feed for each case, so that neither counts nor the newest applied time carry over;
        // most cases start again at second 1.
        FeedState feed(ReadByAltimeter);
        // This is the arrival clock, apart from the time written in each line. Five datagrams, the
        // longest case, bring it only to 100.05, so no silence comes into play.
        double now = 100;
        for (const std::string& datagram : c.datagrams) feed.TakeDatagram(datagram, now += 0.01);
        EXPECT_EQ(Describe(feed.counts()), Describe(c.counts)) << c.what;
        EXPECT_EQ(feed.values(), c.values) << c.what;
        EXPECT_FALSE(feed.stale()) << c.what;
        const FeedCounts& n = c.counts;
        // Unread tokens are left out on purpose: dropping a token no gauge reads is normal, and
        // the status must stay empty for it.
        bool refused = n.bad_lines || n.beyond_range || n.not_finite || n.cut_short || n.oversized ||
                       n.out_of_order;
        // Comparing two booleans checks both directions: a refusal without a message fails, and so
        // does a message without a refusal.
        EXPECT_EQ(feed.last_problem() != "", refused)
            << c.what << ": the status says what was refused, and only then: " << feed.last_problem();
    }
}

TEST(FeedDatagrams, ASilentSenderIsStaleItsValuesHeldAndARestartedOneFollowedAgain) {
    FeedState feed(ReadByAltimeter);
    EXPECT_FALSE(feed.CheckStale(50)) << "a feed that never started is waiting, not stale";
    feed.TakeDatagram("100 74=1000\n", 10.0);
    // The last datagram arrived at 10.0. A silence of 0.9 s is still fine and one of exactly 1.0 s
    // is stale. CheckStale returns true only at the change, while stale() goes on saying so.
    EXPECT_FALSE(feed.CheckStale(10.9));
    EXPECT_TRUE(feed.CheckStale(11.0));
    EXPECT_FALSE(feed.CheckStale(12.0)) << "one silence counted once";
    EXPECT_TRUE(feed.stale());
    EXPECT_EQ(feed.values(), (std::map<uint32_t, double>{{74, 1000}}));
    EXPECT_NE(FeedStatusText("udp:127.0.0.1:5500", feed).find("STALE"), std::string::npos);

    // The simulator started again: its clock is back near zero.
    feed.TakeDatagram("0.5 74=20\n", 13.0);
    // Time 0.5 is far behind the 100 applied before and would be refused as out of order on a live
    // feed. After a silence it is taken as a restart, and the order is counted from 0.5 onwards.
    EXPECT_FALSE(feed.stale());
    EXPECT_EQ(feed.values().at(74), 20);
    // Only 0.1 s after the last arrival, so there is no silence to excuse the step back from 0.5
    // to 0.4, and the line is refused.
    feed.TakeDatagram("0.4 74=10\n", 13.1);
    EXPECT_EQ(feed.values().at(74), 20) << "once it goes on, the order holds again";
    EXPECT_EQ(Describe(feed.counts()),
              Describe(Counts({{&F::datagrams, 3}, {&F::lines, 2}, {&F::out_of_order, 1},
                               {&F::stale, 1}, {&F::restarts, 1}})));
    EXPECT_EQ(FeedStatusText("udp:127.0.0.1:5500", feed),
              "feed udp:127.0.0.1:5500: 2 lines applied, 1 out of order, 1 silences, 1 restarts");
}

TEST(FeedDatagrams, ChangesAreReportedOnceAndEachAppliedLineIsHandedOn) {
    FeedState feed;  // no filter: every token kept, as a recorder keeps them
    std::vector<ScenarioLine> lines;
    feed.on_line = [&](const ScenarioLine& line) { lines.push_back(line); };
    EXPECT_FALSE(feed.TakeChanged());
    feed.TakeDatagram("1 74=5 144=7 96=nan\n", 1);
    // TakeChanged clears the mark as it reads it, so the second call returns false with no
    // datagram in between.
    EXPECT_TRUE(feed.TakeChanged());
    EXPECT_FALSE(feed.TakeChanged());
    feed.TakeDatagram("2 74=5\n", 2);
    EXPECT_FALSE(feed.TakeChanged()) << "the same value again is no change";
    // Two lines in one datagram, 5 to -0 and then to 0, give one report of change but two calls of
    // on_line.
    feed.TakeDatagram("3 74=-0\n3.5 74=0\n", 3);
    EXPECT_TRUE(feed.TakeChanged());
    // Four lines were applied, at 1, 2, 3 and 3.5. An ASSERT, because the checks below index into
    // the vector.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].seconds, 1);
    // The hook gets the line after cleaning: 96=nan is gone, and 144 stays because this feed has
    // no filter.
    EXPECT_EQ(lines[0].settings, (std::map<uint32_t, double>{{74, 5}, {144, 7}}));
    // Since -0 == 0, comparing the values could not show a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(lines[2].settings.at(74)));
}

TEST(FeedAddresses, PortAloneListensOnLoopbackAndBadOnesAreNamed) {
    struct Case {
        const char* text;
        const char* address;  // or the start of the error
        int port;
    };
    // Port 0 marks a text that must be refused, which works because 0 is itself no valid port. The
    // ports 65535 and 65536 stand on either side of the 16-bit limit; cut to 16 bits, the second
    // would turn into 0.
    const Case cases[] = {
        {"udp:5500", "127.0.0.1", 5500},
        {"udp:0.0.0.0:5500", "0.0.0.0", 5500},
        {"udp:localhost:65535", "127.0.0.1", 65535},
        {"tcp:5500", "'tcp:5500': expected udp:PORT", 0},
        {"udp:", "'udp:': the port must be", 0},
        {"udp:0", "'udp:0': the port must be", 0},
        {"udp:65536", "'udp:65536': the port must be", 0},
        {"udp:12x", "'udp:12x': the port must be", 0},
        {"udp:host.example:5500", "'udp:host.example:5500': 'host.example' is not an IPv4", 0},
        {"udp:1.2.3:5500", "'udp:1.2.3:5500': '1.2.3' is not an IPv4", 0},
    };
    for (const Case& c : cases) {
        FeedAddress address;
        std::string error;
        bool parsed = ParseFeedAddress(c.text, address, error);
        EXPECT_EQ(parsed, c.port != 0) << c.text << ": " << error;
        if (parsed) {
            EXPECT_EQ(address.address, c.address) << c.text;
            EXPECT_EQ(address.port, c.port) << c.text;
        } else {
            // With a start position of 0, rfind can match only at the front, so this asks whether
            // the error begins with the expected text.
            EXPECT_EQ(error.rfind(c.address, 0), 0u) << c.text << ": " << error;
        }
    }
}

// Opens a feed socket on a free port of loopback.
uint16_t OpenOnFreePort(FeedSocket& socket) {
    // Tries up to 90 ports on the same socket object, so Open has to work again after a failure. A
    // result of 0 means none was free, and the caller must check for it.
    for (uint16_t port = 47310; port < 47400; ++port) {
        std::string error;
        if (socket.Open({"127.0.0.1", port}, error)) return port;
    }
    return 0;
}

// Polls until `done` or two seconds have passed.
template <class Done>
void PollUntil(FeedSocket& socket, FeedState& feed, Done done) {
    // 200 rounds of at least 10 ms make the two seconds. Running out of time is not reported, so
    // callers check the outcome themselves afterwards.
    for (int i = 0; i < 200 && !done(); ++i) {
        socket.Poll(feed, GetTickCount() / 1000.0);
        Sleep(10);
    }
}

TEST(FeedSocketOnLoopback, TakesWhatATestSenderSendsAndABurstInBoundedPolls) {
    FeedSocket socket;
    uint16_t port = OpenOnFreePort(socket);
    ASSERT_NE(port, 0) << "no free port on loopback";
    FeedSocket second;
    std::string error;
    EXPECT_FALSE(second.Open({"127.0.0.1", port}, error)) << "the port is taken";
    EXPECT_NE(error.find("in use"), std::string::npos) << error;

    FeedState feed(ReadByAltimeter);
    UdpSender sender(port);
    sender.Send("1 74=2500 342=16212\n");
    sender.Send("2 74=oops\n");
    // Too long by 100 bytes and without a line end; it must count as oversized alone, not also as
    // cut short or bad.
    sender.Send(std::string(kMaxDatagramBytes + 100, '1'));
    sender.Send("3 74=2600 144=1\n");
    // Refused datagrams count too, so four is the number to wait for although only two lines are
    // applied.
    PollUntil(socket, feed, [&] { return feed.counts().datagrams >= 4; });
    EXPECT_EQ(Describe(feed.counts()),
              Describe(Counts({{&F::datagrams, 4}, {&F::lines, 2}, {&F::bad_lines, 1},
                               {&F::oversized, 1}, {&F::unread_tokens, 1}})));
    EXPECT_EQ(feed.values(), (std::map<uint32_t, double>{{74, 2600}, {342, 16212}}));

    // A burst of thousands: each poll takes a bounded share of what the socket's buffer kept (the
    // system may drop what overflows it before the feed sees it), in order; then the feed goes on.
    constexpr int kBurst = 3000;
    // The times run from 10 to 3009, all after the 3 applied last. Datagrams lost on the way leave
    // gaps but never a step back, so none may be refused for its order.
    for (int i = 0; i < kBurst; ++i) sender.Send(std::to_string(10 + i) + " 74=" + std::to_string(i) + "\n");
    int first = socket.Poll(feed, 0);
    EXPECT_EQ(first, kDatagramsPerPoll) << "a poll takes no more than its share";
    EXPECT_EQ(feed.counts().bursts, 1u);
    // Starts at 1 for the poll above. The poll that returns 0 and ends the loop is not counted.
    int polls = 1;
    while (socket.Poll(feed, 0) > 0) ++polls;
    // Less the four datagrams sent before the burst.
    uint64_t received = feed.counts().datagrams - 4;
    EXPECT_GE(received, uint64_t(kDatagramsPerPoll) * 3) << "most of the burst arrived";
    // The division rounds up, as the last poll may take less than a full share. Were the share 64,
    // 200 datagrams would need (200 + 63) / 64 = 4 polls.
    EXPECT_EQ(polls, int(received + kDatagramsPerPoll - 1) / kDatagramsPerPoll);
    EXPECT_EQ(feed.counts().lines, 2u + received) << "each datagram of the burst applied";
    EXPECT_EQ(feed.counts().out_of_order, 0u);
    sender.Send("99999 74=-1\n");
    // The burst's values run from 0 to 2999, so -1 can come only from this last line.
    PollUntil(socket, feed, [&] { return feed.values().at(74) == -1; });
    EXPECT_EQ(feed.values().at(74), -1) << "the line after the burst";
}

}  // namespace
