#include "shell/Tscene.h"

#include "platform/Input.h"
#include "platform/Window.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "support/Netplay.h"
#include "support/Phasetag.h"
#include "support/Stepclock.h"
#include "world/Gameobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// A key message: the newest record's word and bytes, then the earlier records' bytes, the frame
// before the newest first.
TBytes KeyMessage(uint32_t word, uint8_t byte0, uint8_t byte1, const std::vector<TBytes>& earlier = {})
{
    TBytes message = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24), byte0, byte1,
        uint8_t(earlier.size()), 0, 0, 0, 0, 0, 0};
    for (size_t k = 0; k < earlier.size() && k < 3; k++) {
        message[7 + 2 * k] = earlier[k][0];
        message[8 + 2 * k] = earlier[k][1];
    }
    return message;
}

TBytes ResendRequest(uint32_t frameNo)
{
    return {0x06, 0x00, 0x00, 0x40, uint8_t(frameNo), uint8_t(frameNo >> 8), uint8_t(frameNo >> 16),
        uint8_t(frameNo >> 24)};
}

// The test stands in for the peer: it reads what the screen sent and hands it what it likes.
class TScriptedPeer : public TTestSession {
public:
    void Send(int32_t, const uint8_t* data, uint32_t size, bool) override { Sent.emplace_back(data, data + size); }
    bool Receive(int32_t& from, std::vector<uint8_t>& message) override
    {
        if (Inbox.empty())
            return false;
        from = TestPeerId;
        message = Inbox.front();
        Inbox.pop_front();
        return true;
    }

    // What was sent since the last look.
    std::vector<TBytes> Take()
    {
        std::vector<TBytes> sent;
        sent.swap(Sent);
        return sent;
    }

    std::vector<TBytes> Sent;
    std::deque<TBytes> Inbox;
};

// A screen whose input is whatever the test puts in Next; it logs the records it was given.
class TTestScene : public TScene {
public:
    void Init(int32_t tag) override
    {
        NetSyncOff = tag == 0;
        PhaseTag = uint32_t(tag);
    }
    int32_t Frame() override
    {
        Frames.push_back(Input);
        return 7;
    }
    void GetInput(TNetInput& input) override
    {
        input.Local[0] = ReadKeys ? KeyInput1->Held[kbUp] : Next[0];
        input.Local[1] = Next[1];
    }

    uint8_t Next[2] = {0, 0};
    bool ReadKeys = false;
    std::vector<TNetInput> Frames;
};

class TsceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock.PerYield = 0;
        SetClockSource(&Clock);
        SetInputSource(&Keys);
        GameObj = &World;
        KeyInput1 = &Reader;
        Play = ConnectedPlay(Peer, true);
        DPlay = Play.get();
    }
    void TearDown() override
    {
        DPlay = nullptr;
        KeyInput1 = nullptr;
        GameObj = nullptr;
        SetInputSource(nullptr);
        SetClockSource(nullptr);
    }

    // A screen in the lock-step that has released frame 0 and forgotten the start-up messages.
    void StartSynchronised(TTestScene& scene, uint32_t tag = NetPhaseSelect)
    {
        scene.Init(int32_t(tag));
        ASSERT_EQ(scene.Run(&Window), 7);
        ASSERT_EQ(scene.FrameCount, 1);
        Peer.Take();
    }

    // Runs frames with a peer that sends each record just in time, its bytes from the frame number.
    void RunCooperative(TTestScene& scene, int frames)
    {
        for (int i = 0; i < frames; i++) {
            Clock.Now += 17;
            Peer.Inbox.push_back(KeyMessage(uint32_t(scene.FrameCount) | scene.PhaseTag, uint8_t(scene.FrameCount), 0));
            ASSERT_EQ(scene.Run(&Window), 7);
        }
    }

    static int CountResends(const std::vector<TBytes>& sent, uint32_t frameNo)
    {
        int count = 0;
        for (const TBytes& message : sent)
            count += message == ResendRequest(frameNo);
        return count;
    }

    TStepClock Clock;
    TFakeInput Keys;
    TKeyInputEx Reader;
    TGameObj World;
    TScriptedPeer Peer;
    std::unique_ptr<TDPlayObj> Play;
    THeadlessWindow Window;
};

TEST_F(TsceneTest, WithoutLockStepEveryRunIsAFrame)
{
    struct Case {
        bool syncOff;
        bool session;
        bool active;
    };
    const Case cases[] = {{true, true, true}, {false, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        TTestScene scene;
        scene.Init(int32_t(NetPhaseOddStage));
        scene.NetSyncOff = c.syncOff;
        DPlay = c.session ? Play.get() : nullptr;
        Play->Active = c.active;
        for (int i = 1; i <= 5; i++) {
            EXPECT_EQ(scene.Run(&Window), 7);
            EXPECT_EQ(scene.FrameCount, i);
        }
        EXPECT_EQ(scene.Window, &Window);
        EXPECT_TRUE(Peer.Take().empty());
    }
}

TEST_F(TsceneTest, MissingPeerRecordHoldsTheFrame)
{
    TTestScene scene;
    scene.Next[0] = 0x21;
    scene.Next[1] = 0x80;
    StartSynchronised(scene);
    // Frame 0 carries no input on either side.
    ASSERT_EQ(scene.Frames.size(), 1u);
    EXPECT_EQ(scene.Frames[0].FrameNo, 0);
    EXPECT_EQ(scene.Frames[0].Local[0] | scene.Frames[0].Local[1] | scene.Frames[0].Remote[0]
        | scene.Frames[0].Remote[1], 0);

    for (int i = 0; i < 50; i++) {
        Clock.Now += 17;
        EXPECT_EQ(scene.Run(&Window), 0);
    }
    EXPECT_EQ(scene.FrameCount, 1);
    EXPECT_EQ(scene.Frames.size(), 1u);

    Peer.Inbox.push_back(KeyMessage(NetPhaseSelect | 1, 0x42, 0x40));
    EXPECT_EQ(scene.Run(&Window), 7);
    EXPECT_EQ(scene.FrameCount, 2);
    const TNetInput& released = scene.Frames.back();
    EXPECT_EQ(released.FrameNo, 1);
    EXPECT_EQ(released.Local[0], 0x21);
    EXPECT_EQ(released.Local[1], 0x80);
    EXPECT_EQ(released.Remote[0], 0x42);
    EXPECT_EQ(released.Remote[1], 0x40);
}

TEST_F(TsceneTest, KeyMessageAndResendRequestOnTheWire)
{
    EXPECT_EQ(StagePhaseTag(2), 0x30000000u);
    EXPECT_EQ(StagePhaseTag(4), 0x30000000u);
    EXPECT_EQ(StagePhaseTag(6), 0x30000000u);
    EXPECT_EQ(StagePhaseTag(1), 0x20000000u);
    EXPECT_EQ(StagePhaseTag(3), 0x20000000u);
    EXPECT_EQ(StagePhaseTag(5), 0x20000000u);

    TTestScene scene;
    scene.Next[1] = 0x41;   // bit 0 is the lock-step's: the screen's is cleared
    StartSynchronised(scene, StagePhaseTag(2));
    for (int i = 0; i < 4; i++) {
        scene.Next[0] = uint8_t(0xA0 + i);
        Clock.Now += 17;
        scene.Run(&Window);
    }
    std::vector<TBytes> sent = Peer.Take();
    std::vector<TBytes> keys;
    for (const TBytes& message : sent) {
        if (message.size() == 13)
            keys.push_back(message);
    }
    ASSERT_EQ(keys.size(), 4u);
    // Record 2 has only record 1 before it; record 5 carries the three before it, newest first.
    EXPECT_EQ(keys[0], (TBytes{0x02, 0x00, 0x00, 0x30, 0xA0, 0x40, 1, 0x00, 0x40, 0, 0, 0, 0}));
    EXPECT_EQ(keys[3], (TBytes{0x05, 0x00, 0x00, 0x30, 0xA3, 0x40, 3, 0xA2, 0x40, 0xA1, 0x40, 0xA0, 0x40}));

    // Frame numbers wrap within their 24 bits rather than reach the tag.
    scene.NextLocalFrame = 0x01000007;
    Clock.Now += 17;
    scene.Run(&Window);
    sent = Peer.Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], (TBytes{0x07, 0x00, 0x00, 0x30, 0xA3, 0x40, 0, 0, 0, 0, 0, 0, 0}));

    // Waiting at frame 1 in silence: the request names the frame.
    Clock.Now += 5000;
    scene.Run(&Window);
    EXPECT_EQ(CountResends(Peer.Take(), 1), 1);
}

TEST_F(TsceneTest, OnlyRecordsOfThisScreenAndNearFramesAreTaken)
{
    const uint32_t tag = NetPhaseOddStage;
    struct Case {
        TBytes message;
        int32_t frameNo;   // where it would land
        bool taken;
    };
    // The screen stands at frame 10.
    const Case cases[] = {
        {KeyMessage(tag | 10, 1, 2), 10, true},
        {KeyMessage(tag | 130, 1, 2), 130, true},
        {KeyMessage(tag | 131, 1, 2), 131, false},
        {KeyMessage(tag | 9, 1, 2), 9, false},
        {KeyMessage(NetPhaseEvenStage | 10, 1, 2), 10, false},
        {KeyMessage(NetPhaseSelect | 10, 1, 2), 10, false},
        {KeyMessage(tag | 0x40000000 | 10, 1, 2), 10, false},
        {KeyMessage(tag | 0x80000000 | 10, 1, 2), 10, false},
        {KeyMessage(0x40000003, 1, 2), 3, false},
        // Earlier records: those still to come are taken, the stale ones are not.
        {KeyMessage(tag | 12, 1, 2, {{3, 4}, {5, 6}, {7, 8}}), 11, true},
        {KeyMessage(tag | 12, 1, 2, {{3, 4}, {5, 6}, {7, 8}}), 10, true},
        {KeyMessage(tag | 12, 1, 2, {{3, 4}, {5, 6}, {7, 8}}), 9, false},
        {KeyMessage(tag | 12, 1, 2, {{3, 4}}), 11, true},
        {KeyMessage(tag | 12, 1, 2, {{3, 4}}), 10, false},
        // The 6-byte layout of the game's first machines, a message cut short or grown, and a
        // count of earlier records the layout does not hold: all dropped.
        {TBytes{10, 0, 0, 0x20, 1, 2}, 10, false},
        {TBytes{10, 0, 0, 0x20, 1}, 10, false},
        {TBytes{10, 0, 0, 0x20, 1, 2, 0, 0, 0, 0, 0, 0}, 10, false},
        {TBytes{10, 0, 0, 0x20, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 10, false},
        {TBytes{11, 0, 0, 0x20, 1, 2, 4, 0, 0, 0, 0, 0, 0}, 11, false},
        {TBytes{11, 0, 0, 0x20, 1, 2, 4, 0, 0, 0, 0, 0, 0}, 10, false},
    };
    for (const Case& c : cases) {
        TTestScene scene;
        StartSynchronised(scene, tag);
        scene.FrameCount = 10;
        Peer.Inbox.push_back(c.message);
        scene.NetSync();
        EXPECT_EQ(TScene::FindFrame(scene.RemotePending, c.frameNo) >= 0, c.taken) << "frame " << c.frameNo;
        EXPECT_TRUE(Peer.Inbox.empty());
    }

    // A record numbered 0 would land in a free entry, and frame 0 would release its bytes.
    TTestScene scene;
    scene.Init(int32_t(tag));
    Peer.Inbox.push_back(KeyMessage(tag | 0, 9, 9));
    ASSERT_EQ(scene.Run(&Window), 7);
    EXPECT_EQ(scene.Frames[0].Remote[0] | scene.Frames[0].Remote[1], 0);
    for (const TNetInput& entry : scene.RemotePending)
        EXPECT_EQ(entry.FrameNo | entry.Remote[0] | entry.Remote[1], 0);
}

TEST_F(TsceneTest, SameAsPreviousBitStandsInForALostRecord)
{
    // The lost record 2 equals record 3; its own bit 0 says whether it equals record 1.
    struct Case {
        uint8_t record1[2];
        uint8_t released2[2];
    };
    const Case cases[] = {
        {{0x05, 0x00}, {0x12, 0x80}},
        {{0x12, 0x80}, {0x12, 0x81}},
    };
    for (const Case& c : cases) {
        TTestScene scene;
        StartSynchronised(scene);
        Peer.Inbox.push_back(KeyMessage(NetPhaseSelect | 1, c.record1[0], c.record1[1]));
        Peer.Inbox.push_back(KeyMessage(NetPhaseSelect | 3, 0x12, 0x81));
        for (int i = 0; i < 6 && scene.FrameCount < 4; i++) {
            Clock.Now += 17;
            scene.Run(&Window);
        }
        ASSERT_EQ(scene.FrameCount, 4);
        ASSERT_EQ(scene.Frames.size(), 4u);
        EXPECT_EQ(scene.Frames[2].FrameNo, 2);
        EXPECT_EQ(scene.Frames[2].Remote[0], c.released2[0]);
        EXPECT_EQ(scene.Frames[2].Remote[1], c.released2[1]);
        EXPECT_EQ(scene.Frames[3].Remote[0], 0x12);
        EXPECT_EQ(scene.Frames[3].Remote[1], 0x81);
        EXPECT_EQ(CountResends(Peer.Take(), 2), 0);
    }
}

TEST_F(TsceneTest, SilenceAsksForTheFrameAgainEveryTwoSeconds)
{
    TTestScene scene;
    StartSynchronised(scene);
    // Record 1 comes, then the line goes quiet: nothing later says that record 2 is missing.
    Peer.Inbox.push_back(KeyMessage(NetPhaseSelect | 1, 1, 0));
    Clock.Now += 17;
    scene.Run(&Window);
    ASSERT_EQ(scene.FrameCount, 2);
    uint32_t heard = Clock.Now;   // the last message came now

    Clock.Now = heard + 2000;
    EXPECT_EQ(scene.Run(&Window), 0);
    EXPECT_EQ(CountResends(Peer.Take(), 2), 0);
    Clock.Now = heard + 2001;
    EXPECT_EQ(scene.Run(&Window), 0);
    EXPECT_EQ(CountResends(Peer.Take(), 2), 1);
    Clock.Now = heard + 3000;
    scene.Run(&Window);
    EXPECT_EQ(CountResends(Peer.Take(), 2), 0);
    Clock.Now = heard + 4002;
    scene.Run(&Window);
    EXPECT_EQ(CountResends(Peer.Take(), 2), 1);

    Peer.Inbox.push_back(KeyMessage(NetPhaseSelect | 2, 2, 0));
    EXPECT_EQ(scene.Run(&Window), 7);
    EXPECT_EQ(scene.Frames.back().Remote[0], 2);
}

TEST_F(TsceneTest, AGapIsAskedForAtOnceAndAgainAfterAboutARoundTrip)
{
    TTestScene scene;
    StartSynchronised(scene);
    // The peer sends a record every 16 ms, alone, each differing from the one before so that
    // none can stand in; the records in lost never come until the test hands them over.
    int32_t nextRecord = 1;
    std::vector<int32_t> lost = {2, 40};
    uint32_t nextSend = Clock.Now;
    std::vector<uint32_t> sentAt(100, 0);
    // Steps of 1 ms for ms; answers the times at which frameNo was asked for.
    auto play = [&](uint32_t ms, int32_t frameNo) {
        std::vector<uint32_t> asked;
        for (uint32_t i = 0; i < ms; i++) {
            Clock.Now++;
            if (int32_t(Clock.Now - nextSend) >= 0) {
                if (std::find(lost.begin(), lost.end(), nextRecord) == lost.end())
                    Peer.Inbox.push_back(KeyMessage(NetPhaseSelect | uint32_t(nextRecord), uint8_t(nextRecord), 0));
                sentAt[size_t(nextRecord)] = Clock.Now;
                nextRecord++;
                nextSend += 16;
            }
            scene.Run(&Window);
            if (CountResends(Peer.Take(), uint32_t(frameNo)) > 0)
                asked.push_back(Clock.Now);
        }
        return asked;
    };

    // Record 3 shows that 2 is missing: asked for at once, not after two seconds of silence.
    std::vector<uint32_t> asked = play(600, 2);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], sentAt[3]);
    EXPECT_EQ(scene.FrameCount, 2);
    uint32_t firstRetry = asked[1] - asked[0];
    // Without a measured round trip: patient, but far from the silence rule.
    EXPECT_GT(firstRetry, 100u);
    EXPECT_LT(firstRetry, 600u);

    // The answer comes 120 ms after the last request; the machine catches up at once.
    Clock.Now = asked.back() + 120;
    Peer.Inbox.push_back(KeyMessage(NetPhaseSelect | 2, 2, 0));
    lost.erase(lost.begin());
    nextSend = Clock.Now;
    asked = play(300, 40);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], sentAt[41]);
    EXPECT_EQ(scene.FrameCount, 40);
    EXPECT_EQ(scene.Frames[2].Remote[0], 2);
    EXPECT_EQ(scene.Frames[39].Remote[0], 39);
    // The next gap is asked for again after a little more than the 120 ms measured.
    uint32_t retry = asked[1] - asked[0];
    EXPECT_GT(retry, 120u);
    EXPECT_LT(retry, firstRetry);
}

TEST_F(TsceneTest, ResendRequestIsAnsweredFromHistoryAndPending)
{
    TTestScene scene;
    scene.Next[0] = 0x33;
    StartSynchronised(scene, NetPhaseEvenStage);
    RunCooperative(scene, 70);
    ASSERT_EQ(scene.FrameCount, 71);
    Peer.Take();
    // Records up to 70 are released, 71 is sampled and waits; the history holds the last 64
    // released. Every record after the first repeats the one before, so bit 0 is set.
    // The answer also carries the records after the one asked for, up to three, as the earlier
    // records of the newest one.
    struct Case {
        uint32_t frameNo;
        bool answered;
        uint32_t newest;
    };
    const Case cases[] = {{70, true, 71}, {7, true, 10}, {71, true, 71}, {72, false, 0}, {6, false, 0},
        {1, false, 0}, {0, false, 0}, {0xFFFFFFFF, false, 0}};
    for (const Case& c : cases) {
        Peer.Inbox.push_back(ResendRequest(c.frameNo));
        EXPECT_EQ(scene.Run(&Window), 0);
        std::vector<TBytes> sent = Peer.Take();
        std::vector<TBytes> expected;
        if (c.answered)
            expected.push_back(KeyMessage(NetPhaseEvenStage | c.newest, 0x33, 0x01,
                std::vector<TBytes>(c.newest - c.frameNo, TBytes{0x33, 0x01})));
        EXPECT_EQ(sent, expected) << "frame " << c.frameNo;
    }
}

TEST_F(TsceneTest, SampledRecordsCarryTheSameAsPreviousBit)
{
    TTestScene scene;
    scene.Init(int32_t(NetPhaseSelect));
    // Input by record, and whether its bit 0 is set: record 1 compares with the empty frame 0.
    struct Step {
        uint8_t input[2];
        bool releaseFirst;   // the previous record is released (in the history) when this one is sampled
        uint8_t sentByte1;
    };
    const Step steps[] = {
        {{0x00, 0x00}, false, 0x01},
        {{0x10, 0x80}, false, 0x80},
        {{0x10, 0x81}, false, 0x81},
        {{0x10, 0x80}, true, 0x81},
        {{0x11, 0x80}, true, 0x80},
    };
    int32_t frameNo = 1;
    for (const Step& step : steps) {
        // Releases with no sample due: the record before goes to the history first.
        while (step.releaseFirst && TScene::FindFrame(scene.LocalPending, frameNo - 1) >= 0) {
            Peer.Inbox.push_back(KeyMessage(NetPhaseSelect | uint32_t(scene.FrameCount), 0, 0));
            ASSERT_EQ(scene.Run(&Window), 7);
        }
        scene.Next[0] = step.input[0];
        scene.Next[1] = step.input[1];
        Clock.Now += 17;
        scene.Run(&Window);
        bool found = false;
        for (const TBytes& message : Peer.Take()) {
            if (message.size() == 13 && message[0] == frameNo) {
                found = true;
                EXPECT_EQ(message[4], step.input[0]);
                EXPECT_EQ(message[5], step.sentByte1) << "record " << frameNo;
            }
        }
        EXPECT_TRUE(found) << "record " << frameNo;
        frameNo++;
    }
}

TEST_F(TsceneTest, SamplingReadsTheFreshKeysAndPausesAtThirtyRecords)
{
    TTestScene scene;
    scene.ReadKeys = true;
    Keys.Press(82);   // player 1's Up
    scene.Init(int32_t(NetPhaseSelect));
    for (int i = 0; i < 100; i++) {
        Clock.Now += 17;
        scene.Run(&Window);
    }
    int keys = 0;
    for (const TBytes& message : Peer.Take()) {
        if (message.size() != 13)
            continue;
        keys++;
        EXPECT_EQ(message[4], 1);
    }
    // No peer, so nothing past frame 0 was released.
    EXPECT_EQ(keys, 30);
    EXPECT_EQ(scene.NextLocalFrame, 31);
    EXPECT_EQ(scene.FrameCount, 1);
}

TEST_F(TsceneTest, LateReleaseSetsTheCatchUpCount)
{
    struct Case {
        int32_t resolution;
        uint32_t start;   // time of the release
        uint32_t late;    // ms from it to the next step
        int32_t skip;
    };
    const Case cases[] = {
        // 1000 / 60 = 16 ms: trunc(late / 16 + 1.6), at most 6; nothing within one period.
        {60, 100000, 50, 4},
        {60, 100000, 200, 6},
        {60, 100000, 23, 3},
        {60, 100000, 16, 0},
        {60, 100000, 17, 2},
        {60, 100000, 2000000000u, 6},
        // Across the wrap of the clock.
        {60, 0xFFFFFFE0u, 50, 4},
        // Rates outside 20..1000 are taken as the nearest end: periods of 50 and 1 ms.
        {0, 100000, 100, 3},
        {-5, 100000, 100, 3},
        {5000, 100000, 2, 3},
    };
    for (const Case& c : cases) {
        World.FrameResolution = c.resolution;
        World.FrameSkip = 0;
        TTestScene scene;
        scene.Init(int32_t(NetPhaseSelect));
        Clock.Now = c.start;
        ASSERT_EQ(scene.Run(&Window), 7);
        Clock.Now = c.start + c.late;
        scene.NetSync();
        EXPECT_EQ(World.FrameSkip, c.skip) << "rate " << c.resolution << " late " << c.late;
    }

    // While frames are still being skipped the count is left to the world.
    World.FrameResolution = 60;
    World.FrameSkip = 2;
    TTestScene scene;
    scene.Init(int32_t(NetPhaseSelect));
    Clock.Now = 100000;
    scene.Run(&Window);
    Clock.Now += 200;
    scene.NetSync();
    EXPECT_EQ(World.FrameSkip, 2);
}

// Each machine's own screen, world and session, put in place while it takes its step.
class TLockStepScene : public TTestScene {
public:
    explicit TLockStepScene(uint32_t seed) : Random(seed) {}
    void GetInput(TNetInput& input) override
    {
        // Players hold buttons: half the records repeat the one before.
        if (Random() % 2 == 0) {
            Bytes[0] = uint8_t(Random());
            Bytes[1] = uint8_t(Random());
        }
        input.Local[0] = Bytes[0];
        input.Local[1] = Bytes[1];
        Sampled.push_back({Bytes[0], uint8_t(Bytes[1] & 0xFE)});
    }

    std::mt19937 Random;
    uint8_t Bytes[2] = {0, 0};
    // By record number - 1.
    std::vector<std::vector<uint8_t>> Sampled;
};

struct TMachine {
    explicit TMachine(uint32_t seed) : Scene(seed) {}
    TLockStepScene Scene;
    TGameObj World;
    std::unique_ptr<TDPlayObj> Play;
};

TEST_F(TsceneTest, TwoMachinesReleaseTheSameRecords)
{
    const size_t frames = 2001;
    Clock.PerYield = 4;
    // The clock wraps while they play.
    Clock.Now = 0xFFFFC000u;
    TSessionLink link(20240419);
    link.LossRatio = 0.1;
    link.DelayMs = 20;
    link.ReorderMs = 30;
    TSessionPair pair = CreateSessionPair(link);
    TMachine host(1);
    TMachine guest(2);
    host.Play = ConnectedPlay(*pair.Host, true, 2);
    guest.Play = ConnectedPlay(*pair.Guest, false, 1);
    TMachine* machines[2] = {&host, &guest};
    for (TMachine* m : machines) {
        m->Scene.Init(int32_t(NetPhaseSelect));
        m->Scene.Frames.reserve(frames + 64);
    }

    auto step = [&](TMachine& m) {
        GameObj = &m.World;
        DPlay = m.Play.get();
        m.Scene.Run(&Window);
        // Nobody draws here: the skipped frames pass at once.
        m.World.FrameSkip = 0;
    };

    // The host starts first: frame 0 goes at once, then it waits for the guest.
    for (int i = 0; i < 300; i++)
        step(host);
    EXPECT_EQ(host.Scene.FrameCount, 1);
    step(guest);
    EXPECT_EQ(guest.Scene.FrameCount, 1);

    int32_t widest = 0;
    for (int i = 0; i < 2000000; i++) {
        if (host.Scene.Frames.size() >= frames && guest.Scene.Frames.size() >= frames)
            break;
        step(host);
        step(guest);
        widest = std::max(widest, std::abs(host.Scene.FrameCount - guest.Scene.FrameCount));
    }
    ASSERT_GE(host.Scene.Frames.size(), frames);
    ASSERT_GE(guest.Scene.Frames.size(), frames);
    EXPECT_GT(link.Lost, link.Sent / 20);
    // Neither runs further ahead than its 30 unreleased records reach.
    EXPECT_LE(widest, 30);

    for (size_t k = 0; k < frames; k++) {
        for (int side = 0; side < 2; side++) {
            const TLockStepScene& own = machines[side]->Scene;
            const TNetInput& mine = own.Frames[k];
            const TNetInput& theirs = machines[1 - side]->Scene.Frames[k];
            ASSERT_EQ(mine.FrameNo, int32_t(k));
            ASSERT_EQ(mine.Local[0], theirs.Remote[0]) << "frame " << k;
            ASSERT_EQ(mine.Local[1], theirs.Remote[1]) << "frame " << k;
            if (k == 0) {
                ASSERT_EQ(mine.Local[0] | mine.Local[1], 0);
            } else {
                ASSERT_EQ(mine.Local[0], own.Sampled[k - 1][0]) << "frame " << k;
                ASSERT_EQ(mine.Local[1] & 0xFE, own.Sampled[k - 1][1]) << "frame " << k;
            }
        }
    }
}

// Two machines over the in-process pair on a line like a home connection's: 40 ms each way, up
// to 30 ms more at random, a key change about every 8th record. One step of each machine a
// millisecond of the simulated clock; the rate is the slower machine's, frames a second.
struct TLineRun {
    double Rate = 0.0;
    bool Identical = false;
    uint32_t Lost = 0;
    uint32_t Sent = 0;
};

class TPlayerScene : public TTestScene {
public:
    explicit TPlayerScene(uint32_t seed) : Random(seed) {}
    void GetInput(TNetInput& input) override
    {
        if (Random() % 8 == 0) {
            Bytes[0] = uint8_t(Random());
            Bytes[1] = uint8_t(Random());
        }
        input.Local[0] = Bytes[0];
        input.Local[1] = Bytes[1];
    }
    std::mt19937 Random;
    uint8_t Bytes[2] = {0, 0};
};

TLineRun PlayOverLine(TStepClock& clock, TPlatformWindow& window, double loss, size_t frames, uint32_t seed)
{
    clock.PerYield = 0;
    TSessionLink link(seed);
    link.LossRatio = loss;
    link.DelayMs = 40;
    link.ReorderMs = 30;
    TSessionPair pair = CreateSessionPair(link);
    struct TSide {
        explicit TSide(uint32_t s) : Scene(s) {}
        TPlayerScene Scene;
        TGameObj World;
        std::unique_ptr<TDPlayObj> Play;
    };
    TSide host(seed * 2 + 1);
    TSide guest(seed * 2 + 2);
    host.Play = ConnectedPlay(*pair.Host, true, 2);
    guest.Play = ConnectedPlay(*pair.Guest, false, 1);
    TSide* sides[2] = {&host, &guest};
    for (TSide* side : sides) {
        side->Scene.Init(int32_t(NetPhaseOddStage));
        side->Scene.Frames.reserve(frames + 64);
    }
    auto step = [&](TSide& side) {
        GameObj = &side.World;
        DPlay = side.Play.get();
        side.Scene.Run(&window);
        side.World.FrameSkip = 0;
    };
    const uint32_t start = clock.Now;
    // A stalled line ends the run long before the slowest rate a test asks about.
    const uint32_t limit = uint32_t(frames) * 1000u;
    while (host.Scene.Frames.size() < frames || guest.Scene.Frames.size() < frames) {
        if (clock.Now - start > limit)
            break;
        step(host);
        step(guest);
        clock.Now++;
    }
    TLineRun run;
    run.Lost = link.Lost;
    run.Sent = link.Sent;
    run.Rate = double(std::min(host.Scene.Frames.size(), guest.Scene.Frames.size())) * 1000.0
        / double(clock.Now - start);
    run.Identical = host.Scene.Frames.size() >= frames && guest.Scene.Frames.size() >= frames;
    for (size_t k = 0; run.Identical && k < frames; k++) {
        const TNetInput& h = host.Scene.Frames[k];
        const TNetInput& g = guest.Scene.Frames[k];
        run.Identical = h.FrameNo == int32_t(k) && g.FrameNo == int32_t(k) && h.Local[0] == g.Remote[0]
            && h.Local[1] == g.Remote[1] && h.Remote[0] == g.Local[0] && h.Remote[1] == g.Local[1];
    }
    return run;
}

TEST_F(TsceneTest, ALossyLineKeepsTheRate)
{
    // Without loss the pace is the sampling's: a record when more than 16 ms have passed, so
    // every 17 ms on this clock, 1000 / 17 = 58.8 a second, less the start. A lost record must cost no more
    // than a few frames, which the catch-up wins back.
    struct Case {
        double loss;
        double minRate;
        const char* name;
    };
    const Case cases[] = {
        {0.00, 58.7, "rate_at_0_percent_loss"},
        {0.01, 55.0, "rate_at_1_percent_loss"},
        {0.05, 55.0, "rate_at_5_percent_loss"},
        {0.10, 45.0, "rate_at_10_percent_loss"},
        {0.20, 45.0, "rate_at_20_percent_loss"},
    };
    for (const Case& c : cases) {
        TLineRun run = PlayOverLine(Clock, Window, c.loss, 10000, 7);
        RecordProperty(c.name, std::to_string(run.Rate));
        EXPECT_TRUE(run.Identical) << "loss " << c.loss;
        EXPECT_GE(run.Rate, c.minRate) << "loss " << c.loss;
        if (c.loss > 0.0) {
            EXPECT_GT(run.Lost, uint32_t(run.Sent * c.loss / 2)) << "loss " << c.loss;
        }
    }
}

} // namespace
