/*
 * Runs a bare stage frame by frame and checks what the base class does for it: record groups,
 * banner and score rows, the spawn timetable, pausing and ending, input from keys, network or
 * replay, and the dialogue cast. The fixture points the global readers, recorder, players and
 * input source at its own members before the stage is made, and clears them afterwards. Start
 * initialises the stage and skips its opening fade; Step runs one frame and returns 0 while play
 * goes on. Tests that call MovePlayers or GetInput directly must first update the reader
 * themselves.
 */
#include "world/Tsstagebase.h"

#include "platform/Input.h"
#include "shell/Keyinputex.h"
#include "support/Codefont.h"
#include "support/Currentfolder.h"
#include "support/Netplay.h"
#include "support/Phasetag.h"
#include "support/Testplayer.h"
#include "support/Worlddisplay.h"
#include "world/Eventscript.h"
#include "world/Replay.h"
#include "world/Sharedsprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TSpawned {
    int32_t Frame;
    int32_t Kind;
    bool operator==(const TSpawned& o) const { return Frame == o.Frame && Kind == o.Kind; }
};

// Lets a failed comparison print frames and kinds instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const TSpawned& s)
{
    return out << "{frame " << s.Frame << ", kind " << s.Kind << "}";
}

// A stage of nothing but what the base gives; it notes what the base asks of it.
class TUnitStage : public TSStageBase {
public:
    // The key selects the timetable file, here data/enc_Unit.txt.
    void GetStageKey(std::string& key) override { key = "Unit"; }
    void CreateBoss() override { Calls.push_back("CreateBoss"); }
    void LoadStageGraphics() override { Calls.push_back("LoadStageGraphics"); }
    void InitStageSprites() override { Calls.push_back("InitStageSprites"); }
    void ReserveGroups() override
    {
        for (int32_t g = 0; g < 5; g++)
            GameObj->AllocGroup(g, Sizes[g]);
    }
    // Notes the frame and kind instead of creating a sprite, so spawn times can be compared
    // without using up records.
    void Spawn(TEncount entry) override { Spawned.push_back({FrameCount, entry.Kind}); }

    int32_t Sizes[5] = {51, 6, 1, 80, 4};  // the sunset stage's
    std::vector<TSpawned> Spawned;
    std::vector<std::string> Calls;
};

// A session that is always up and never carries anything: network play without a peer.
class StageBaseTest : public TWorldDisplayTest {
protected:
    // Taken when the fixture is built, before a test can install its own factory; TearDown puts it
    // back.
    TPlayerBase* (*SavedCharacter)(int32_t) = NewCharacter;
    StageBaseTest()
    {
        Folder.Write("font.bmp", CodeFontBmp());
        FontFile = Folder.File("font.bmp");
    }

    void SetUp() override
    {
        TWorldDisplayTest::SetUp();
        // A failed assertion in the base SetUp returns only from that function, so it has to be
        // checked before building on the display.
        if (HasFatalFailure())
            return;
        std::filesystem::create_directory(Folder.File("data"));
        // Relative paths such as data/enc_Unit.txt now resolve inside the temporary folder.
        Here.reset(new TCurrentFolder(Folder.Path));
        SetInputSource(&Input);
        Reader1.Init(0);
        Reader2.Init(1);
        // Follows the order of the nine consecutive settings from kcKeyUp. The second reader gets
        // keys of its own, so that the two players can be driven separately.
        const int32_t secondKeys[9] = {'I', 'K', 'J', 'L', 'U', 'O', 'N', 'M', 'P'};
        for (int i = 0; i < 9; i++)
            Reader2.Config[kcKeyUp + i] = secondKeys[i];
        KeyInput1 = &Reader1;
        KeyInput2 = &Reader2;
        Replay = &Recorder;
        // Has to be set before Init, which sizes the particle group by it.
        World->BG = 2;
        SetPlayers(1);
        Stage.reset(new TUnitStage);
    }

    void TearDown() override
    {
        // The stage goes first, while the players, readers and recorder it was using are still in
        // place. The globals are cleared next, since they point at members of this fixture.
        Stage.reset();
        Players[0] = Players[1] = nullptr;
        CurrentPlayer = nullptr;
        NewCharacter = SavedCharacter;
        DPlay = nullptr;
        Replay = nullptr;
        KeyInput1 = KeyInput2 = nullptr;
        SetInputSource(nullptr);
        Here.reset();
        TWorldDisplayTest::TearDown();
    }

    // Both player objects are prepared, but a slot beyond count stays null, which is how the
    // second player is absent. Difficulty returns to 1 on each call, so a test that wants another
    // must set it afterwards.
    void SetPlayers(int32_t count)
    {
        World->PlayerCount = count;
        for (int32_t i = 0; i < 2; i++) {
            Player[i].PlayerNo = i;
            Player[i].CharacterId = int8_t(i);
            Player[i].Difficulty = 1;
            Players[i] = i < count ? &Player[i] : nullptr;
        }
        CurrentPlayer = Players[0];
    }

    // Starts the stage and ends its opening fade, so that frames show what they draw.
    void Start(int32_t stageNo = 1)
    {
        Stage->Window = &Window;
        Stage->ClearColor = 0;
        Stage->Init(stageNo);
        // Init leaves the picture at level 0, rising by 50. Level 256 is fully visible, and mode 0
        // with step 0 keeps it there.
        World->TransitionMode = 0;
        World->TransitionLevel = 256;
        World->TransitionStep = 0;
    }

    int32_t Step() { return Stage->Run(&Window); }

    // Looks the key up in the reader's own settings, so the same call works for either player. The
    // reader sees the change only at its next update.
    void Hold(TKeyInputEx& reader, int configIndex, bool down) { Input.SetKey(reader.Config[configIndex], down); }

    std::string TextAt(int32_t x, int32_t y)
    {
        // Any pixel that is not black counts as part of a glyph.
        return ReadCodeText([this](int32_t px, int32_t py) { return FramePixel(px, py) != 0; }, x, y);
    }

    std::unique_ptr<TCurrentFolder> Here;
    TFakeInput Input;
    TKeyInputEx Reader1;
    TKeyInputEx Reader2;
    TReplay Recorder;
    TTestPlayer Player[2];
    std::unique_ptr<TUnitStage> Stage;
};

TEST_F(StageBaseTest, GroupsAreReservedInTheirOrder)
{
    Start(1);
    // Each group starts where the one before ends, and record 0 belongs to none of them: 1 + 51 =
    // 52, 52 + 6 = 58, 58 + 1 = 59, 59 + 80 = 139, 139 + 4 = 143. The stage's five groups come
    // first, then three from the base.
    const int32_t firsts[8] = {1, 52, 58, 59, 139, 143, 165, 265};
    for (int32_t g = 0; g < 8; g++)
        EXPECT_EQ(World->FirstSlot[g], firsts[g]) << g;
    // Character 0's shot groups: 8, 8, 5, 5, 5, 5, 4, 4 records.
    const int32_t shots[8] = {285, 293, 301, 306, 311, 316, 321, 325};
    for (int32_t g = 0; g < 8; g++)
        EXPECT_EQ(World->FirstSlot[8 + g], shots[g]) << 8 + g;
    // With one player, nothing is reserved here, and group 24 follows directly at 325 + 4 = 329.
    EXPECT_EQ(World->FreeCount(16), 0);
    const int32_t lasts[4] = {329, 429, 809, 848};
    for (int32_t g = 0; g < 4; g++)
        EXPECT_EQ(World->FirstSlot[24 + g], lasts[g]) << 24 + g;
    EXPECT_EQ(World->FreeCount(24), 100);

    // Without background detail the particle group is small.
    World->BG = 0;
    Start(1);
    EXPECT_EQ(World->FreeCount(24), 10);
    // Ten records instead of 100 bring the next group forward from 429 to 329 + 10 = 339.
    EXPECT_EQ(World->FirstSlot[25], 339);
    const std::vector<std::string> calls = {"CreateBoss", "LoadStageGraphics", "InitStageSprites"};
    // The list has grown over both starts, so only the last three entries belong to the second
    // one.
    EXPECT_EQ(std::vector<std::string>(Stage->Calls.end() - 3, Stage->Calls.end()), calls);
    EXPECT_EQ(Player[0].Calls.Spawn, 2);
    EXPECT_EQ(Player[0].Calls.ResetForStage, 2);
}

TEST_F(StageBaseTest, StartOpensWithAFadeAndRestartsTheRecording)
{
    // Set beforehand so that the zero expected below can only come from Init.
    Recorder.Stopped = 1;
    Stage->Window = &Window;
    // Called directly because Start would overwrite the fade values under test.
    Stage->Init(2);
    EXPECT_EQ(Stage->StageNo, 2);
    EXPECT_EQ(World->TransitionMode, 1);
    EXPECT_EQ(World->TransitionLevel, 0);
    EXPECT_EQ(World->TransitionStep, 50);
    EXPECT_EQ(Recorder.Stopped, 0);
    EXPECT_EQ(Stage->NetSyncOff, 0);
    EXPECT_EQ(TplShotA.Type, 0x8004);
    EXPECT_EQ(TplCrystal.HitLeft, -2048);
    EXPECT_EQ(TplBomb.Work1, 50);
    EXPECT_EQ(TplFloatText.DrawMode, 12);
    EXPECT_NE(TplFloatText.Image, Stage->TplGameOver.Image);
    EXPECT_EQ(Stage->TplSecret.Hp, 2500);
}

TEST_F(StageBaseTest, BannerShowsForTheFirst149Frames)
{
    struct TCase {
        int8_t Difficulty;
        const char* Banner;
    };
    // EASY is padded with spaces to six characters, as wide as the other two names.
    const TCase cases[] = {{1, "STAGE 3 \"NORMAL\""}, {0, "STAGE 3 \" EASY \""}, {2, "STAGE 3 \"EXPERT\""}};
    for (const TCase& c : cases) {
        // A new stage for each difficulty starts the banner's frame count again.
        Stage.reset(new TUnitStage);
        Player[0].Difficulty = c.Difficulty;
        Start(3);
        for (int32_t frame = 1; frame <= 150; frame++) {
            Step();
            if (frame == 1 || frame == 149) {
                EXPECT_EQ(TextAt(160, 184), c.Banner) << frame;
            }
        }
        EXPECT_EQ(TextAt(160, 184), "");
    }
}

// Characters are 12 px wide. Player 2's text starts at x = 140, so its ninth cell falls on x =
// 236, where the crystal count begins. The label and seven hearts fill ten cells, two of them
// shared. Overlaid patterns combine like the character codes: '[' with '_' gives 0x5B | 0x5F,
// still '_', and '[' with ':' gives 0x5B | 0x3A = 0x7B, which reads as '{'.
TEST_F(StageBaseTest, HudShowsEachPlayersScoreHeartsAndCrystals)
{
    SetPlayers(2);
    Start();
    Player[0].Score = 1234;
    Player[0].Hp = 4;
    Player[0].Crystals = 5;
    Player[1].Score = 7;
    Player[1].Hp = 9;  // seven hearts at most
    Player[1].Crystals = 120;
    Step();
    EXPECT_EQ(TextAt(10, 10), "p\xB1:0001234");
    EXPECT_EQ(TextAt(140, 10), "hp:[[[[");
    EXPECT_EQ(TextAt(236, 10), "_:005");
    EXPECT_EQ(TextAt(10, 358), "p\xB2:0000007");
    // Seven hearts run two cells into the crystal count, whose glyphs are drawn over them: the
    // cells of '[' and '_', '[' and ':' hold both patterns.
    EXPECT_EQ(TextAt(140, 358), "hp:[[[[[_{120");
    EXPECT_EQ(TextAt(418, 358), "fps:000");

    // Without hearts only the label remains.
    Player[1].Hp = 0;
    Step();
    EXPECT_EQ(TextAt(140, 358), "hp:");

    // One player: nothing on the second row but the frame rate.
    SetPlayers(1);
    Step();
    EXPECT_EQ(TextAt(10, 358), "");
}

TEST_F(StageBaseTest, TimetableSpawnsOnTimeAndStandsStillInADialogue)
{
    // The second number is the wait since the previous entry and the last one the gap before a
    // repeat: 3, then 3 + 2 = 5, then 5 + 3 = 8. The dialogue holds the clock for 16 frames, so
    // times 5 and 8 fall on frames 21 and 24.
    Folder.Write("data/enc_Unit.txt", "1, 3, 0, 0, 0, 1, 0\n2, 2, 0, 0, 0, 2, 3\n");
    Start();
    for (int32_t frame = 1; frame <= 4; frame++)
        Step();
    // A speaker who has not flown in yet holds the script at its first line.
    TTestPlayer late;
    TActor* speakers[2] = {&late, nullptr};
    Stage->Script->Start(speakers);
    for (int32_t frame = 5; frame <= 20; frame++)
        Step();
    Stage->Script->Stop();
    for (int32_t frame = 21; frame <= 30; frame++)
        Step();
    // Times 3, 5 and 8; the clock stood still over frames 5..20.
    const std::vector<TSpawned> expected = {{3, 1}, {21, 2}, {24, 2}};
    EXPECT_EQ(Stage->Spawned, expected);
}

TEST_F(StageBaseTest, PauseComesBeforeTheEndOfTheStage)
{
    Start();
    // Sets up a fade-out that has already reached black, so the stage is due to end on the very
    // next frame.
    World->TransitionMode = 1;
    World->TransitionLevel = 0;
    World->TransitionStep = 0;
    World->Result = 2;
    Hold(Reader1, kcKeyPause, true);
    // Pause wins over the finished fade, and the paused frame is not tallied. Once the key is up,
    // the same state ends the stage and returns the waiting result.
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(Stage->FrameTally, 0);
    Hold(Reader1, kcKeyPause, false);
    EXPECT_EQ(Step(), 2);
    World->Result = 0;
    EXPECT_EQ(Step(), -1);
}

TEST_F(StageBaseTest, NetworkPlayIgnoresPauseAndReadsTheLockStepRecord)
{
    TTestSession session;
    std::unique_ptr<TDPlayObj> play = ConnectedPlay(session, false);
    DPlay = play.get();
    SetPlayers(2);
    Start();
    Stage->NetSyncOff = 1;
    Hold(Reader1, kcKeyPause, true);
    Reader1.Update();
    // The same key makes a local game return 1; here play has to go on, as the peer would not stop
    // with it.
    EXPECT_EQ(Step(), 0);

    // Player 1 is the guest's input on both machines.
    Stage->Input.Local[0] = 0x08;   // this machine: Right
    Stage->Input.Local[1] = 0x40;   //   and a new Shot
    Stage->Input.Remote[0] = 0x81;  // the peer: Up and a new Crystal
    Stage->Input.Remote[1] = 0x80;  //   and a new Disguise
    // Reads one record from both sides. On the guest the local input drives Player[0] and the
    // remote input Player[1]; on the host they change places. The checks for a zero button catch
    // input that reaches both players.
    for (bool host : {false, true}) {
        play->Host = host;
        Stage->MovePlayers();
        const TTestPlayer& mine = Player[host ? 1 : 0];
        const TTestPlayer& peer = Player[host ? 0 : 1];
        EXPECT_EQ(mine.Held.Button[kbRight], 1) << host;
        EXPECT_EQ(mine.Pressed.Button[kbShot], 1) << host;
        EXPECT_EQ(mine.Held.Button[kbUp], 0) << host;
        EXPECT_EQ(peer.Held.Button[kbUp], 1) << host;
        EXPECT_EQ(peer.Pressed.Button[kbCrystal], 1) << host;
        EXPECT_EQ(peer.Pressed.Button[kbDisguise], 1) << host;
        EXPECT_EQ(peer.Held.Button[kbRight], 0) << host;
    }
}

TEST_F(StageBaseTest, EachReaderDrivesItsOwnPlayer)
{
    Start();
    Hold(Reader1, kcKeyRight, true);
    // Held from the start, although the second player is absent at first: the key must have no
    // effect until SetPlayers(2).
    Hold(Reader2, kcKeyLeft, true);
    Step();
    EXPECT_EQ(Player[0].Held.Button[kbRight], 1);
    EXPECT_EQ(Player[0].Held.Button[kbLeft], 0);
    // One player: the second never runs.
    EXPECT_EQ(Player[1].Calls.Update, 0);
    EXPECT_EQ(Player[1].Calls.UpdateFairy, 0);

    SetPlayers(2);
    Start();
    Step();
    EXPECT_EQ(Player[1].Held.Button[kbLeft], 1);
    EXPECT_EQ(Player[1].Held.Button[kbRight], 0);
    EXPECT_EQ(Player[1].Calls.UpdateFairy, 1);
}

TEST_F(StageBaseTest, GameOverShowsOnceThenADefeatedPlayersShotEndsTheStage)
{
    for (bool groupFull : {false, true}) {
        Stage.reset(new TUnitStage);
        SetPlayers(2);
        Start();
        // Group 27 holds three records. Filling it leaves none for the GAME OVER text, and the
        // stage must still end on a shot. This comes after Start, because Init lays the groups out
        // afresh.
        if (groupFull)
            for (int k = 0; k < 3; k++)
                World->CreateSprite(&World->DefaultRecord, 27, 0, 0);
        Player[0].State = 3;
        EXPECT_EQ(Step(), 0);
        EXPECT_EQ(Stage->GameOverSprite, 0) << "one player still flies";
        Player[1].State = 3;
        // Run twice after the second defeat: the text must appear once only, leaving two of the
        // group's three records free.
        Step();
        Step();
        EXPECT_EQ(Recorder.Stopped, 1);
        if (!groupFull) {
            ASSERT_NE(Stage->GameOverSprite, 0);
            EXPECT_EQ(World->SlotText(World->Sprites[Stage->GameOverSprite].Image), "GAME OVER");
            EXPECT_EQ(World->FreeCount(27), 2);
        }
        // The second player's key is used to show that a shot from either defeated player is
        // enough, not just the first one's.
        Hold(Reader2, kcKeyShot, true);
        int32_t result = 0;
        int32_t frames = 0;
        while (result == 0 && frames < 100) {
            result = Step();
            frames++;
        }
        Hold(Reader2, kcKeyShot, false);
        EXPECT_EQ(result, -1) << groupFull;
        // 256 down to 0 in steps of 10 over 26 frames, and the frame that finds it finished.
        EXPECT_EQ(frames, 27) << groupFull;
        EXPECT_GE(Player[0].Calls.FallStep + Player[0].Calls.UpdateParts, 3);
    }
}

TEST_F(StageBaseTest, CancelDuringPlaybackEndsTheStage)
{
    TReplayHeader header;
    TReplayStageRecord start;
    Recorder.BeginGame(header, start);
    Recorder.Playback = 1;
    Start();
    Hold(Reader1, kcKeyCharge, true);  // the Charge key is also Cancel
    // The cancelling frame still returns 0. It only starts a fade of -10 a frame, which needs 26
    // frames from 256, well inside the 40 allowed below.
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(World->TransitionMode, 1);
    EXPECT_EQ(World->TransitionStep, -10);
    EXPECT_EQ(World->Result, 1);
    int32_t result = 0;
    for (int32_t frame = 0; frame < 40 && result == 0; frame++)
        result = Step();
    EXPECT_EQ(result, -1);
}

TEST_F(StageBaseTest, PlaybackStartsEachStageFromTheStoredValues)
{
    TReplayHeader header;
    header.FirstStage = 2;
    TReplayStageRecord start;
    Recorder.BeginGame(header, start);
    // Entry 2 holds the values for stage 3, as the array counts from zero.
    Recorder.Stage[2].Score[0] = 5000;
    Recorder.Stage[2].Hp[0] = 3;
    Recorder.Stage[2].Items[0] = 45;
    Recorder.Playback = 1;
    // Begun a second time, now with Playback set, so the game starts as a replay and the values
    // stored above must survive the call.
    Recorder.BeginGame(header, start);
    // These differ from the stored values, so a stage that left the player alone would fail the
    // checks.
    Player[0].Score = 1;
    Player[0].Hp = 9;
    Player[0].Crystals = 60;
    Start(3);
    EXPECT_EQ(Player[0].Score, 5000);
    EXPECT_EQ(Player[0].Hp, 3);
    EXPECT_EQ(Player[0].Crystals, 45);
    EXPECT_EQ(Player[0].Power, 2);
}

TEST_F(StageBaseTest, DialogueShotIsRecordedAsCrystalAndCrystalNeverReachesThePlayer)
{
    TReplayHeader header;
    TReplayStageRecord start;
    Recorder.BeginGame(header, start);
    Start();
    TTestPlayer late;
    TActor* speakers[2] = {&late, nullptr};
    Stage->Script->Start(speakers);
    Hold(Reader1, kcKeyShot, true);
    // MovePlayers does not go through Step here, so the reader is updated by hand to turn the held
    // key into a new press.
    Reader1.Update();
    Stage->MovePlayers();
    EXPECT_EQ(Player[0].Pressed.Button[kbCrystal], 0);
    // Bit 0x80 of the first byte marks a new Crystal press, although the key held was Shot.
    EXPECT_EQ(Recorder.Stream[0] & 0x80, 0x80);
    Hold(Reader1, kcKeyShot, false);
    Hold(Reader1, kcKeyCrystal, true);
    Reader1.Update();
    Stage->MovePlayers();
    EXPECT_EQ(Player[0].Pressed.Button[kbCrystal], 0);
}

TEST_F(StageBaseTest, CastReplacesTheEarlierOneWithoutLeavingRecords)
{
    // Makes test players in place of real characters; having no captures, the lambda converts to
    // the plain function pointer that NewCharacter is.
    NewCharacter = [](int32_t id) -> TPlayerBase* {
        TTestPlayer* p = new TTestPlayer;
        p->CharacterId = int8_t(id);
        return p;
    };
    Start();
    Stage->CreateCast();
    // Player 1 plays character 0: the other six form the cast; the player speaks as entry 6.
    int32_t members = 0;
    for (TPlayerBase* member : Stage->Cast)
        members += member != nullptr;
    EXPECT_EQ(members, 6);
    EXPECT_EQ(Stage->Cast[0]->CharacterId, 1);
    EXPECT_EQ(Stage->Script->Speakers[5], Stage->Cast[5]);
    EXPECT_EQ(Stage->Script->Speakers[6], &Player[0]);
    EXPECT_EQ(Player[0].InTalk, 1);

    // Measured with the first cast in place, so a second cast added on top of it would show as
    // fewer free records.
    const int32_t freeBefore = World->FreeCount(6);
    for (TPlayerBase* member : Stage->Cast)
        if (member)
            member->ShowTalkBalloon();
    // Each of the six balloons takes one of the group's 20 records. The second CreateCast must
    // give them all back along with the old members.
    EXPECT_EQ(World->FreeCount(7), 20 - 6);
    Stage->CreateCast();
    EXPECT_EQ(World->FreeCount(7), 20);
    EXPECT_EQ(World->FreeCount(6), freeBefore);
}

TEST_F(StageBaseTest, RecordsMadeDuringTheMovePassMoveOnlyWhenTheyComeLater)
{
    struct TSpawner : public TSpriteBase {
        void Move(int32_t index) override
        {
            TSpriteData& self = GameObj->Sprites[index];
            self.Work1++;
            if (self.Work2 == 1) {
                // Cleared before the copy is made; otherwise the copy would inherit the request
                // and spawn in its turn.
                self.Work2 = 0;
                Made = GameObj->CreateSprite(&self, 0, 0, 0);
            }
        }
        int32_t Made = 0;
    } spawner;
    for (bool makerFirst : {false, true}) {
        World->ResetSprites();
        // With room for just two records, releasing one leaves a single free place, so the copy's
        // position relative to its maker is known.
        World->AllocGroup(0, 2);
        const int32_t a = World->CreateSprite(&World->DefaultRecord, 0, 0, 0);
        const int32_t b = World->CreateSprite(&World->DefaultRecord, 0, 0, 0);
        // Sorted because the order in which a group hands out its records is not assumed.
        const int32_t low = std::min(a, b), high = std::max(a, b);
        const int32_t maker = makerFirst ? low : high;
        const int32_t freed = makerFirst ? high : low;
        World->Sprites[maker].Behavior = &spawner;
        World->Sprites[maker].Work2 = 1;
        World->ReleaseSprite(freed);
        Stage->MoveSprites();
        ASSERT_EQ(spawner.Made, freed);
        EXPECT_EQ(World->Sprites[maker].Work1, 1);
        // The copy is made after the maker's own move; the pass reaches it only further on.
        EXPECT_EQ(World->Sprites[freed].Work1, makerFirst ? 2 : 1) << makerFirst;
    }
}

TEST_F(StageBaseTest, LockStepRecordCarriesTheFirstReader)
{
    Start();
    Hold(Reader1, kcKeyLeft, true);
    Hold(Reader1, kcKeyShot, true);
    Reader1.Update();
    Stage->NextLocalFrame = 5;
    Stage->PhaseTag = StagePhaseTag(2);
    TNetInput record = {};
    Stage->GetInput(record);
    // The phase tag shares the number with the frame counter, so its bits must stay clear of the
    // frame's.
    EXPECT_EQ(uint32_t(record.FrameNo), 5u | StagePhaseTag(2));
    // The first byte carries held keys, Left as 0x04 and Shot as 0x10; the second marks the new
    // Shot press as 0x40.
    EXPECT_EQ(record.Local[0], 0x04 | 0x10);
    EXPECT_EQ(record.Local[1], 0x40);
}

} // namespace
