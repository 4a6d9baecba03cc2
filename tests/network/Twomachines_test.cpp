// Two processes on this machine play the test stage in lock-step over the real network session,
// as two players' machines would, and must go through the same worlds frame by frame.
#include "harness/Harness.h"
#include "harness/Teststage.h"

#include "network/Dplayobj.h"
#include "platform/Session.h"
#include "shell/Globals.h"
#include "world/Statehash.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Apart from the ports of the session's own tests; the next ones are tried when taken.
const uint16_t FirstPort = 47321;
const int PortAttempts = 8;
const uint16_t PortStride = 1000;
// Polls of the handshake before a side gives up; a bound against hanging, not a time limit.
const int HandshakeRounds = 5000;
// Screen steps a side runs at most, a bound against hanging: the stage ends long before. A step
// releases no frame while its side waits for the other.
const int32_t MaxSteps = 20000;
// The boss wears itself down by frame 520; then Shot skips its result panel and the stage ends.
const size_t EnoughFrames = 520;

// Each machine flies its own way (the host's input plays player 2); both press Shot again and
// again late in the stage, whichever step its frames come on.
std::string Script(const char* moves)
{
    std::string script = moves;
    for (int step = 540; step < MaxSteps; step += 20)
        script += std::to_string(step) + " shot\n";
    return script;
}
const char* const HostMoves = "1-100 left\n101-200 up\n150-170 charge\n300-420 down shot\n";
const char* const GuestMoves = "1-80 right\n81-300 up right\n250-260 crystal\n400-500 left\n";

bool WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t done = write(fd, at, size);
        if (done <= 0)
            return false;
        at += done;
        size -= size_t(done);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    uint8_t* at = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t done = read(fd, at, size);
        if (done <= 0)
            return false;
        at += done;
        size -= size_t(done);
    }
    return true;
}

TNetworkOptions GuestOf(uint16_t port)
{
    TNetworkOptions options;
    options.AskAddress = [port](std::string& typed) {
        typed = "127.0.0.1:" + std::to_string(port);
        return true;
    };
    options.SearchMs = 5000;
    return options;
}

// One machine: shakes hands, then plays the stage in lock-step. Answers the state hash of every
// frame it ran, empty when it never got to play.
std::vector<uint64_t> PlayOneSide(TDPlayObj& play, const std::string& script)
{
    std::vector<uint64_t> hashes;
    DPlay = &play;
    bool ready = false;
    for (int round = 0; round < HandshakeRounds && !ready; round++) {
        ready = play.PollHandshake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ready) {
        THarness harness("Test", TTestStage::Timetable);
        THarnessConfig config;
        config.Players = 2;
        config.Frames = MaxSteps;
        TInputScript input;
        std::string error;
        input.Parse(script, error);
        TTestStage stage;
        int32_t ran = 0;
        harness.Run(config, &stage, input, [&](int32_t, int32_t, TSStageBase& s) {
            if (s.FrameCount != ran) {
                ran = s.FrameCount;
                hashes.push_back(WorldStateHash(&s));
                return;
            }
            // The other machine's input comes in real time: give it a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // The last records may still be asked for again.
        for (int round = 0; round < 200 && !play.PeerLeft; round++) {
            play.Receive();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    DPlay = nullptr;
    return hashes;
}

TEST(TwoMachinesTest, TwoProcessesPlayTheStageInLockStep)
{
    int toGuest[2];
    int fromGuest[2];
    ASSERT_EQ(pipe(toGuest), 0);
    ASSERT_EQ(pipe(fromGuest), 0);
    const pid_t guest = fork();
    ASSERT_GE(guest, 0);
    if (guest == 0) {
        // The guest's process: told the host's port, it joins and sends back what it ran.
        close(toGuest[1]);
        close(fromGuest[0]);
        uint16_t port = 0;
        std::vector<uint64_t> hashes;
        if (ReadAll(toGuest[0], &port, sizeof port) && port != 0) {
            TDPlayObj play([port] { return CreateNetworkSession(GuestOf(port)); });
            if (play.Connect(false) == "Success")
                hashes = PlayOneSide(play, Script(GuestMoves));
        }
        const uint64_t count = hashes.size();
        bool sent = WriteAll(fromGuest[1], &count, sizeof count)
            && WriteAll(fromGuest[1], hashes.data(), hashes.size() * sizeof(uint64_t));
        _exit(sent ? 0 : 1);
    }
    close(toGuest[0]);
    close(fromGuest[1]);

    uint16_t port = 0;
    std::unique_ptr<TDPlayObj> host;
    for (int attempt = 0; attempt < PortAttempts && port == 0; attempt++) {
        const uint16_t tried = uint16_t(FirstPort + attempt * PortStride);
        host.reset(new TDPlayObj([tried] {
            TNetworkOptions options;
            options.Port = tried;
            return CreateNetworkSession(options);
        }));
        if (host->Connect(true) == "Success")
            port = tried;
    }
    EXPECT_NE(port, 0);
    EXPECT_TRUE(WriteAll(toGuest[1], &port, sizeof port));
    close(toGuest[1]);
    std::vector<uint64_t> hostHashes;
    if (port != 0)
        hostHashes = PlayOneSide(*host, Script(HostMoves));

    uint64_t count = 0;
    std::vector<uint64_t> guestHashes;
    if (ReadAll(fromGuest[0], &count, sizeof count) && count < 1000000) {
        guestHashes.resize(size_t(count));
        EXPECT_TRUE(ReadAll(fromGuest[0], guestHashes.data(), guestHashes.size() * sizeof(uint64_t)));
    }
    close(fromGuest[0]);
    int status = 0;
    ASSERT_EQ(waitpid(guest, &status, 0), guest);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    host.reset();

    // Frame 0 of the lock-step and every frame after it to the end of the stage, the same world on
    // both machines.
    ASSERT_GE(hostHashes.size(), EnoughFrames);
    ASSERT_EQ(hostHashes.size(), guestHashes.size());
    for (size_t frame = 0; frame < hostHashes.size(); frame++)
        ASSERT_EQ(hostHashes[frame], guestHashes[frame]) << "frame " << frame + 1;
    // The players moved: the worlds are not the same all along.
    EXPECT_NE(hostHashes[100], hostHashes[400]);
}

} // namespace
