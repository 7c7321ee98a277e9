// The workbench's window on a live feed: a test sender on loopback sends good datagrams and bad
// ones; the window shows, pixel for pixel on the X screen, what gauge-preview draws for the good
// values, counts each kind of bad one in its status line, stays answering through a burst, and
// marks the feed stale when the sender stops, the picture held.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing_png.h"
#include "feed.h"
#include "udp_sender.h"
#include "workbench_driver.h"
#include "workbench_ids.h"

namespace {

const std::string kPanelText = "505860";

// What gauge-preview writes for `args` (the output file added here).
Picture Preview(const std::string& folder, std::vector<std::string> args) {
    std::string output = folder + "preview.png";
    DeleteFileA(output.c_str());
    args.insert(args.end(), {"--panel", kPanelText, "-o", output});
    ProgramRun run = RunProgram(BinFolder() + "gauge-preview.exe", args);
    Picture picture;
    std::string error;
    EXPECT_EQ(run.status, 0u) << CommandLine("gauge-preview", args) << ": " << run.output;
    EXPECT_TRUE(LoadPicture(output, picture, error)) << error;
    return picture;
}

class WorkbenchFeedTest : public testing::Test {
protected:
    void SetUp() override {
        folder = MakeScratchFolder("workbench-feed-test");
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display";
        port = FreeUdpPort(47600);
        ASSERT_NE(port, 0) << "no free UDP port on loopback";
    }
    void TearDown() override {
        workbench.reset();
        RemoveScratchFolder(folder);
    }
    // The feed's status line, once what was sent has been taken (the line is shown anew at most
    // four times a second).
    std::string StatusOnceItSays(const std::string& wanted) {
        std::string status;
        WaitUntil([&] {
            status = workbench->text(kStatusBar);
            return status.find(wanted) != std::string::npos;
        });
        return status;
    }
    void ExpectOnScreen(const Picture& expected, const std::string& name) {
        workbench->frames();
        EXPECT_EQ(WaitForPicture(workbench->picture_origin(), expected, name), "") << name;
    }

    std::string folder;
    uint16_t port = 0;
    std::unique_ptr<Workbench> workbench;
};

TEST_F(WorkbenchFeedTest, GoodDatagramsAreDrawnAsGaugePreviewDrawsThemAndBadOnesCounted) {
    // A feed address that is not one: refused with the command line, as any wrong option is.
    ProgramRun run = RunProgram(BinFolder() + "gauge-workbench.exe", {"tarvik.gau", "--feed", "udp:99999"});
    EXPECT_EQ(run.status, 2u);
    EXPECT_NE(run.output.find("--feed 'udp:99999': the port must be a whole number from 1 to 65535"),
              std::string::npos)
        << run.output;

    std::string feed = "udp:" + std::to_string(port);
    workbench = std::make_unique<Workbench>(
        std::vector<std::string>{"tarvik.gau", "--feed", feed, "--panel", kPanelText});
    ASSERT_TRUE(workbench->started()) << workbench->start_problem();
    EXPECT_EQ(StatusOnceItSays("waiting"), "feed udp:127.0.0.1:" + std::to_string(port) +
                                               ": waiting for the first line");
    UdpSender sender(port);

    // Good lines: one datagram of two lines, then one more.
    sender.Send("10 335=2 74=100 342=16000\n10.5 74=1250\n");
    sender.Send("11 74=2500 342=16212 144=9000\n");
    Picture good = Preview(folder, {"tarvik.gau", "--set", "335=2", "--set", "74=2500", "--set", "342=16212"});
    ExpectOnScreen(good, "feed-good");

    // Every kind of bad datagram; none moves the gauge, each is counted.
    const std::vector<std::string> bad = {
        "12 74=12abc\n",                          // does not parse
        "13 74=1e999\n",                          // beyond a double's range
        "14 74=nan 342=inf\n",                    // not finite: both values dropped
        "15 74=3000 34",                          // cut short
        std::string(kMaxDatagramBytes + 10, '7'),  // oversized
        "9 74=9999\n",                            // out of order
        std::string("\x01\xFF\0garbage", 10),     // no text at all, and no line end
    };
    for (const std::string& datagram : bad) sender.Send(datagram);
    // The last one sent is the second cut short: once it is counted, every one before it is.
    std::string status = StatusOnceItSays("2 cut short");
    EXPECT_NE(status.find(": 4 lines applied"), std::string::npos) << status;  // 10, 10.5, 11, 14
    for (const char* kind : {"1 bad", "1 beyond range", "2 not finite", "1 unread tokens",
                             "2 cut short", "1 oversized", "1 out of order"})
        EXPECT_NE(status.find(kind), std::string::npos) << kind << " in: " << status;
    ExpectOnScreen(good, "feed-bad");

    // A burst of thousands: the window keeps answering while it takes them, then shows the last.
    for (int i = 0; i < 3000; ++i)
        sender.Send(std::to_string(100 + i) + " 74=" + std::to_string(i) + "\n");
    DWORD asked = GetTickCount();
    EXPECT_GE(workbench->state(), 0) << "the window answers during the burst";
    EXPECT_LT(GetTickCount() - asked, 1000u) << "and answers at once";
    Sleep(300);
    sender.Send("5000 74=-375 342=15800\n");
    Picture last = Preview(folder, {"tarvik.gau", "--set", "335=2", "--set", "74=-375", "--set", "342=15800"});
    ExpectOnScreen(last, "feed-burst");
    EXPECT_TRUE(workbench->responds());

    // The sender stops: after a second the feed is stale and the gauge holds its values.
    status = StatusOnceItSays("STALE");
    EXPECT_NE(status.find("STALE: values held"), std::string::npos) << status;
    ExpectOnScreen(last, "feed-stale");

    // The port taken by this window: a second one says so in its status and runs without a feed.
    Workbench second({"morvel.gau", "--feed", feed});
    ASSERT_TRUE(second.started()) << second.start_problem();
    std::string refused;
    WaitUntil([&] { return (refused = second.text(kStatusBar)).find("not listening") != std::string::npos; });
    EXPECT_NE(refused.find("not listening: cannot listen on udp:127.0.0.1:" + std::to_string(port) +
                           ": the port is in use"),
              std::string::npos)
        << refused;
}

}  // namespace
