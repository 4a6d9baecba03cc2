/*
 * Runs one stage: Init prepares the world, images, sprites and players, and Frame then advances
 * everything by one step until it reports a pause or an end. Within a frame the timetable spawns
 * first, then players, background, cast and sprites move, and drawing follows. Buttons come from
 * the key readers or from the exchanged network record, pass through the replay if there is one,
 * and reach the player's Update. A closing transition, started by setting TransitionMode and a
 * negative step on GameObj, is what ends the stage.
 */
#include "world/Tsstagebase.h"

#include "music/Musicobj.h"
#include "network/Dplayobj.h"
#include "platform/Clock.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "world/Enemybase.h"
#include "world/Enemyboss.h"
#include "world/Eventscript.h"
#include "world/Playerbase.h"
#include "world/Replay.h"
#include "world/Sharedsprites.h"
#include "world/Spritebase.h"
#include "world/Spritegroup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// RunTimetable takes the enemy group for empty when exactly this many records are free, so the
// group must be allocated with this size.
const int32_t EnemyGroupSize = 80;
const int32_t FallEndY = 450 * Px;
const int32_t BannerFrames = 150;
const int32_t FpsPeriod = 1000;
const int32_t MaxHearts = 7;
const int32_t PinchTrack = 0;

// Byte 0 of a frame's buttons: held directions, Shot and Charge, then pressed Charge and Crystal.
const int HeldBits[6] = {kbUp, kbDown, kbLeft, kbRight, kbShot, kbCharge};
const uint8_t PressedChargeBit = 0x40;
const uint8_t PressedCrystalBit = 0x80;
// Byte 1.
const uint8_t PressedDisguiseBit = 0x80;
const uint8_t PressedShotBit = 0x40;

// Gives 0 until there is a world and a first player, and 2 only when both players exist, so loops
// up to this count can use Players[i] without a null test.
int32_t PlayerCount()
{
    if (!GameObj || !Players[0])
        return 0;
    return GameObj->PlayerCount == 2 && Players[1] ? 2 : 1;
}

// The character colour of the current player with each byte doubled, at most 255.
int32_t PlayerColor()
{
    int32_t id = CurrentPlayer ? CurrentPlayer->CharacterId : 0;
    id = std::clamp(id, 0, CharacterCount - 1);
    const uint32_t color = CharacterColor[id];
    uint32_t doubled = 0;
    // Each byte is capped on its own, so no carry spills into the next: 0x903010 becomes 0xFF6020.
    for (int shift = 0; shift < 24; shift += 8)
        doubled |= std::min<uint32_t>(((color >> shift) & 0xFF) * 2, 255) << shift;
    return int32_t(doubled);
}

// Sets nothing but Image. The other fields come from Fill in InitSprites.
void Load(TSpriteData& target, const char* name, uint8_t flags, int32_t count, int32_t color)
{
    const TImageLoadInfo info = {flags, count, color};
    target.Image = GameObj->LoadImage(name, &info);
}

// A template as the tables give it; its image stays.
void Fill(TSpriteData& t, TSpriteBase* behavior, uint8_t mode, int32_t param, int32_t type,
    int32_t left = 0, int32_t top = 0, int32_t right = 0, int32_t bottom = 0)
{
    ResetTemplate(t, behavior);
    t.DrawMode = mode;
    t.Param = param;
    t.Type = type;
    SetHitBox(t, left, top, right, bottom);
}

std::string Format(const char* format, int32_t value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

}  // namespace

// The order of HeldBits is the order of the bits sent, so both machines must share it. Up and Shot
// held, with Shot newly pressed, give the bytes 0x11 and 0x40.
void PackNetButtons(const TKeyBlock& held, const TKeyBlock& pressed, uint8_t (&bytes)[2])
{
    uint8_t b0 = 0;
    for (int i = 0; i < 6; i++)
        if (held.Button[HeldBits[i]])
            b0 |= uint8_t(1 << i);
    if (pressed.Button[kbCharge])
        b0 |= PressedChargeBit;
    if (pressed.Button[kbCrystal])
        b0 |= PressedCrystalBit;
    uint8_t b1 = 0;
    if (pressed.Button[kbDisguise])
        b1 |= PressedDisguiseBit;
    if (pressed.Button[kbShot])
        b1 |= PressedShotBit;
    bytes[0] = b0;
    bytes[1] = b1;
}

void UnpackNetButtons(const uint8_t (&bytes)[2], TKeyBlock& held, TKeyBlock& pressed)
{
    // Both blocks are cleared first because the two bytes carry only six held and four pressed
    // buttons; the rest, such as pause and cancel, read as not pressed.
    std::memset(&held, 0, sizeof(held));
    std::memset(&pressed, 0, sizeof(pressed));
    for (int i = 0; i < 6; i++)
        held.Button[HeldBits[i]] = (bytes[0] >> i) & 1;
    pressed.Button[kbCharge] = (bytes[0] & PressedChargeBit) ? 1 : 0;
    pressed.Button[kbCrystal] = (bytes[0] & PressedCrystalBit) ? 1 : 0;
    pressed.Button[kbDisguise] = (bytes[1] & PressedDisguiseBit) ? 1 : 0;
    pressed.Button[kbShot] = (bytes[1] & PressedShotBit) ? 1 : 0;
}

// InitSprites picks behaviours by their position in this array, so the order here and the numbers
// there must change together.
TSStageBase::TSStageBase()
{
    Script = new TEventScript;
    Encounters = new TEncountTable;
    Behaviors[0] = new TSprSeed;
    Behaviors[1] = new TSprParticle;
    Behaviors[2] = new TSprParticleO;
    Behaviors[3] = new TSprBombObj;
    Behaviors[4] = new TSprEnShotA;
    Behaviors[5] = new TSprEnShotB;
    Behaviors[6] = new TSprEnShotKM;
    Behaviors[7] = new TSprEnShotH;
    Behaviors[8] = new TSprEnShotO;
    Behaviors[9] = new TSprEnShotExp;
    Behaviors[10] = new TEnSecret;
}

// The stage owns its boss, script, timetable, cast and behaviours, but not the players or the
// world. Sprite records hold plain pointers to the behaviours, so they must not be moved once this
// has run.
TSStageBase::~TSStageBase()
{
    delete Boss;
    delete Script;
    delete Encounters;
    for (TPlayerBase*& member : Cast) {
        delete member;
        member = nullptr;
    }
    for (TSpriteBase*& behavior : Behaviors) {
        delete behavior;
        behavior = nullptr;
    }
}

void TSStageBase::Init(int32_t stageNo)
{
    StageNo = stageNo;
    if (MusicObj)
        MusicObj->Play(stageNo);

    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }

    // Frame ends the stage when the mode is set while level and step are both 0. The level starts
    // at 0 here, so it is the non-zero step that keeps the first frame from ending it.
    GameObj->TransitionMode = 1;
    GameObj->TransitionLevel = 0;
    GameObj->TransitionStep = 50;
    GameObj->Result = 0;

    if (Replay)
        Replay->SetStopped(false);
    NetSyncOff = 0;

    std::string key;
    // A dialogue left running from before would hold up the timetable, which waits while the
    // script runs.
    Script->Stop();
    GetStageKey(key);
    Script->Load("evt_" + key + ".txt");
    GetStageKey(key);
    Encounters->Load(key);

    // Has to come before InitSprites, which takes new text slots for the floating texts and the
    // game over.
    GameObj->ClearPolyLinesAndTexts();
    GameOverSprite = 0;
    GameOverShown = false;

    CreateBoss();
    // Images come before sprites, because InitSprites spawns the players and the stage's sprites
    // from templates that must already have theirs.
    LoadResources();
    InitSprites();

    // Once a boss is beaten the players still pick up crystals and score that the stopped
    // recording does not see; a playback therefore starts every stage from what the file kept.
    const bool playback = Replay && Replay->Playback && Replay->PlayStage >= 0 &&
                          Replay->PlayStage < TReplay::StageCount;
    for (int32_t i = 0; i < PlayerCount(); i++) {
        TPlayerBase* player = Players[i];
        if (playback) {
            // Power is worked out from the restored crystals, so Crystals has to be set first.
            // ResetForStage then runs on the restored values.
            const TReplayStageRecord& start = Replay->Stage[Replay->PlayStage];
            player->Score = start.Score[i];
            player->Hp = start.Hp[i];
            player->Crystals = start.Items[i];
            player->Power = TPlayerBase::LevelForCrystals(player->Crystals);
        }
        player->ResetForStage();
    }

    // Set after the loading, so the time that took does not count towards the first rate.
    NextFpsTime = PlatformTicks() + FpsPeriod;
    FrameTally = 0;
    Fps = 0;
}

void TSStageBase::LoadResources()
{
    // Drops the images of the stage before, so every template that uses a picture has to load its
    // own again below.
    GameObj->ReleaseImages();
    Load(TplCrystal, "seed.bmp", 0, 0, 0);
    for (int32_t i = 0; i < PlayerCount(); i++)
        Players[i]->LoadGraphics(true);
    Load(TplShotL, "eshot_L.bmp", 0, 0, 0);
    Load(TplShotH, "eshot_h.bmp", 0, 0, 0);
    Load(TplShotA, "eshot_a.bmp", 0x11, 8, 0);
    Load(TplShotExp, "eshot_exp.bmp", 0x11, 8, 0);
    Load(TplShotB, "eshot_b.bmp", 0x10, 32, 0);
    Load(TplShotO, "eshot_O.bmp", 0x12, 4, 0);
    // Eight surfaces in a row: each picture and its upside-down copy.
    Load(TplShotKM, "eshot_km00.bmp", 0x40, 4, 0);
    // Only the first picture's number is kept, in TplShotKM, and the others are reached by
    // counting on from it. Nothing else may be loaded between these four calls.
    TSpriteData unused;
    Load(unused, "eshot_km01.bmp", 0x40, 4, 0);
    Load(unused, "eshot_km02.bmp", 0x40, 4, 0);
    Load(unused, "eshot_km03.bmp", 0x40, 4, 0);
    // The same bitmap as TplParticle, loaded separately because the trail has a fixed colour and
    // the particle takes the player's.
    Load(TplTrail, "particle.bmp", 0, 4, 15794020);
    const int32_t color = PlayerColor();
    Load(TplParticleO, "particle_o.bmp", 0x10, 16, color);
    Load(TplParticleS, "particle_s.bmp", 0x10, 32, color);
    Load(TplParticle, "particle.bmp", 0, 0, color);
    Load(TplParticleL, "particle_l.bmp", 0, 0, color);
    Load(TplCard, "e_badcard.bmp", 0, 0, 0);
    LoadStageGraphics();
    // Cast members still present lost their images to the release above, so they load them again.
    for (TPlayerBase* member : Cast)
        if (member)
            member->LoadGraphics(false);
}

void TSStageBase::InitSprites()
{
    GameObj->ResetSprites();
    // For a text template Image is a text slot, not a picture: Frame hands it to SetSlotText. Fill
    // keeps Image, so the slot survives the filling below.
    TplFloatText.Image = GameObj->AllocTextSlot();
    TplGameOver.Image = GameObj->AllocTextSlot();
    ReserveGroups();
    GameObj->AllocGroup(PlayerGroup, 22);
    GameObj->AllocGroup(PlayerBodyGroup, 100);
    GameObj->AllocGroup(PlayerPartGroup, 20);
    for (int32_t i = 0; i < PlayerCount(); i++)
        Players[i]->AllocShotGroups();
    // With BG at 0 the particles get a tenth of the records.
    GameObj->AllocGroup(ParticleGroup, GameObj->BG != 0 ? 100 : 10);
    GameObj->AllocGroup(BulletGroup, 380);
    GameObj->AllocGroup(StageTopGroup, 39);
    GameObj->AllocGroup(HudGroup, 3);

    Fill(TplParticle, Behaviors[1], Additive, 256, 0);
    TplParticle.Work4 = -8;
    Fill(TplParticleS, Behaviors[1], Additive, 256, 0);
    TplParticleS.Work4 = -6;
    Fill(TplParticleL, Behaviors[1], Additive, 256, 0);
    Fill(TplParticleO, Behaviors[2], Additive, 256, 0);
    TplParticleO.Work4 = -5;
    // The card's own behaviour, type and box go back in as arguments. They are passed by value, so
    // they outlast the reset inside Fill.
    Fill(TplCard, TplCard.Behavior, Shown, 128, TplCard.Type, TplCard.HitLeft, TplCard.HitTop, TplCard.HitRight,
        TplCard.HitBottom);
    // Box edges are relative to the sprite's position. This one runs from -5 to 4 px, so it is 9
    // px wide and high.
    Fill(TplShotA, Behaviors[4], Shown, 128, 0x8004, -5 * Px, -5 * Px, 4 * Px, 4 * Px);
    Fill(TplShotB, Behaviors[5], Shown, 128, 0x8004, -2 * Px, -2 * Px, 1 * Px, 1 * Px);
    Fill(TplShotExp, Behaviors[9], Shown, 128, 0x8000);
    TplShotExp.Hp = 60;
    Fill(TplShotH, Behaviors[7], Additive, 256, 0x8004, -6 * Px, -6 * Px, 5 * Px, 5 * Px);
    Fill(TplShotO, Behaviors[8], Shown, 128, 0x8004, -12 * Px, -12 * Px, 11 * Px, 11 * Px);
    // Shares its behaviour with TplShotB but has another type and a long flat box, 55 by 5 px.
    Fill(TplShotL, Behaviors[5], Shown, 128, 0x8010, -28 * Px, -3 * Px, 27 * Px, 2 * Px);
    Fill(TplShotKM, Behaviors[6], Shown, 128, 0x8004, -4 * Px, -4 * Px, 3 * Px, 3 * Px);
    Fill(TplTrail, nullptr, Additive, 256, 0);
    Fill(TplCrystal, Behaviors[0], Shown, 128, 0x20, -16 * Px, -16 * Px, 15 * Px, 15 * Px);
    Fill(TplBomb, Behaviors[3], Hidden, 128, 0);
    TplBomb.Work1 = 50;
    TplBomb.Work2 = 50;
    Fill(TplFloatText, Behaviors[1], TextMode, 90, 0);
    TplFloatText.Work4 = -1;
    Fill(TplSecret, Behaviors[10], Hidden, 128, 0x8100, -16 * Px, -16 * Px, 15 * Px, 15 * Px);
    TplSecret.Hp = 2500;
    Fill(TplGameOver, nullptr, TextMode, 128, 0);

    for (int32_t i = 0; i < PlayerCount(); i++)
        Players[i]->Spawn();
    // Comes last, so the stage's own setup finds the groups allocated, the templates filled and
    // the players spawned.
    InitStageSprites();
}

// Returns StagePaused, StageCleared or StageEnded when the caller has to act, and 0 while the
// stage goes on.
int32_t TSStageBase::Frame()
{
    // Runs before MoveSprites, so an enemy spawned now also makes its first move in this frame.
    RunTimetable();

    const bool network = NetworkActive();
    // In a network game the keys are not polled here; MovePlayers takes both players' buttons from
    // the exchanged Input.
    if (!network) {
        if (KeyInput1)
            KeyInput1->Update();
        if (KeyInput2)
            KeyInput2->Update();
    }

    MovePlayers();
    for (int32_t i = 0; i < PlayerCount(); i++) {
        // The loop leaves CurrentPlayer at the last player for the steps that follow.
        CurrentPlayer = Players[i];
        CurrentPlayer->UpdateFairy();
    }
    UpdateBackground();
    for (TPlayerBase*& member : Cast) {
        // A member whose CastStep returns true is finished. Its sprites are removed while the
        // object still exists, and the entry becomes null so that later loops pass over it.
        if (member && member->CastStep()) {
            member->RemoveSprites();
            delete member;
            member = nullptr;
        }
    }
    MoveSprites();
    GameObj->DrawSprites();
    DrawHud();
    GameObj->UpdateTransition();
    // A skipped frame is still moved and counted in full; it is just not presented.
    if (GameObj->FrameSkip <= 0 && DDraw)
        DDraw->Present(Window);

    // The pause comes before the end, so a pause during the closing fade still pauses.
    const bool pause = (KeyInput1 && KeyInput1->Pressed[kbPause]) || (KeyInput2 && KeyInput2->Pressed[kbPause]);
    if (pause && !network) {
        FrameTally = 0;
        return StagePaused;
    }

    // While a transition runs, the cancel key and the game over below are not looked at. Once
    // level and step have both reached 0, Result decides between cleared and ended.
    if (GameObj->TransitionMode != 0) {
        if (GameObj->TransitionLevel == 0 && GameObj->TransitionStep == 0)
            return GameObj->Result == StageCleared ? StageCleared : StageEnded;
    } else {
        const bool cancel =
            (KeyInput1 && KeyInput1->Pressed[kbCancel]) || (KeyInput2 && KeyInput2->Pressed[kbCancel]);
        if (Replay && Replay->Playback && cancel) {
            GameObj->TransitionMode = 1;
            GameObj->TransitionStep = -10;
            GameObj->Result = 1;
        }
        const int32_t players = PlayerCount();
        // Players[1] is read only when there are two players, as the test for one player comes
        // first.
        if (players > 0 && Players[0]->State == DefeatedState &&
            (players == 1 || Players[1]->State == DefeatedState)) {
            // The sprite is made once. If no record was free the number stays 0 and the next frame
            // tries again.
            if (GameOverSprite == 0) {
                GameOverSprite = GameObj->CreateSprite(&TplGameOver, HudGroup, 24576, 32768);
                if (GameOverSprite != 0)
                    GameObj->SetSlotText(GameObj->Sprites[GameOverSprite].Image, "GAME OVER");
            }
            // Departs: the game over goes on without its text when the record cannot be made,
            // rather than waiting for it for ever.
            GameOverShown = true;
            if (Replay)
                Replay->SetStopped(true);
            if (MusicObj)
                MusicObj->Halt();
        }
    }

    // Catches every closing transition by the sign of its step, whichever code started it. Init
    // sets the flag back to 0.
    if (GameObj->TransitionStep < 0)
        NetSyncOff = 1;
    return 0;
}

// Spawns what the timetable has due. The clock stands still while a dialogue runs, so no entry is
// lost to a long conversation.
void TSStageBase::RunTimetable()
{
    if (Script->Running)
        return;
    Encounters->Tick();
    // A loop, since several entries can fall due on one tick.
    while (Encounters->IsDue()) {
        TEncount entry;
        Encounters->TakeEntry(entry);
        Spawn(entry);
    }
    // Tested after the spawning, so enemies that have just appeared already count as present.
    if (GameObj->FreeCount(EnemyGroup) == EnemyGroupSize)
        Encounters->ArmSkip();
}

void TSStageBase::NetButtons(int32_t i, TKeyBlock& held, TKeyBlock& pressed) const
{
    // On both machines player 1 is the guest's input and player 2 the host's.
    const uint8_t record[4] = {Input.Local[0], Input.Local[1], Input.Remote[0], Input.Remote[1]};
    // On the host player 1 starts at byte 2, the remote pair, and player 2 at byte 0, the local
    // pair. On the guest it is the other way round, so both machines move each player by the same
    // buttons.
    const int32_t first = NetworkHost() ? 2 - 2 * i : 2 * i;
    const uint8_t bytes[2] = {record[first], record[first + 1]};
    UnpackNetButtons(bytes, held, pressed);
}

// Gathers each player's buttons, gives the replay its turn and then updates the player. Entering
// and defeated players leave the loop before ProcessKeys, so recording and playback both pass over
// those frames.
void TSStageBase::MovePlayers()
{
    const bool network = NetworkActive();
    for (int32_t i = 0; i < PlayerCount(); i++) {
        TPlayerBase* player = Players[i];
        CurrentPlayer = player;

        TKeyBlock held = {};
        TKeyBlock pressed = {};
        TKeyInputEx* reader = i == 0 ? KeyInput1 : KeyInput2;
        if (network) {
            NetButtons(i, held, pressed);
        } else if (reader) {
            held = reader->HeldBlock();
            pressed = reader->PressedBlock();
        }

        if (player->State == EnteringState) {
            player->EnterStep();
            continue;
        }
        if (player->State == DefeatedState) {
            const TSpriteData* body = LiveRecord(player->MainSprite);
            // The body falls until it is below 450 px. After that, or when its record is gone,
            // only the parts are updated.
            if (body && body->Y < FallEndY)
                player->FallStep();
            else
                player->UpdateParts();
            // Shot or Charge of a defeated player starts the closing fade. GameOverShown lets this
            // work even when the text got no sprite.
            if ((GameOverSprite != 0 || GameOverShown) && (pressed.Button[kbShot] || pressed.Button[kbCharge])) {
                GameObj->TransitionMode = 1;
                GameObj->TransitionStep = -10;
            }
            continue;
        }

        const TSpriteData* bossBody = Boss ? LiveRecord(Boss->BodySprite) : nullptr;
        // The boss is beaten but its body still exists: the results are showing. LiveRecord gives
        // null for body 0, so a boss that has not appeared does not count as beaten.
        if (bossBody && bossBody->Hp <= 0) {
            if (Replay)
                Replay->SetStopped(true);
            // The recording stops at the boss's defeat, so during a playback the viewer's own Shot
            // has to move the results along.
            if (Replay && Replay->Playback && KeyInput1 && KeyInput1->Pressed[kbShot])
                pressed.Button[kbShot] = 1;
            if (pressed.Button[kbShot])
                Boss->ResultButton();
        }

        if (Script->Running) {
            // Shot advances the text; the replay keeps the advance as a pressed Crystal.
            if (Replay && Replay->Playback) {
                // A playback reads its keys before the text is advanced and turns the stored
                // Crystal back into Shot. A recording is written further down, after Shot has been
                // turned into Crystal. Swapping either order would lose the advance.
                Replay->ProcessKeys(held, pressed);
                pressed.Button[kbShot] = pressed.Button[kbCrystal];
            }
            // Drops the player's real Crystal press, so that a Crystal in the recording of a
            // dialogue can only mean an advance.
            pressed.Button[kbCrystal] = 0;
            if (pressed.Button[kbShot]) {
                Script->Advance();
                pressed.Button[kbCrystal] = 1;
            }
            if (Replay && !Replay->Playback)
                Replay->ProcessKeys(held, pressed);
            // Crystal served only as a mark for the replay and must not reach Update as a real
            // press.
            pressed.Button[kbCrystal] = 0;
            pressed.Button[kbDisguise] = 0;
        } else if (Replay) {
            Replay->ProcessKeys(held, pressed);
        }
        player->Update(held, pressed);
    }
}

void TSStageBase::SpawnSecret(int32_t x, int32_t y)
{
    const int32_t secret = GameObj->CreateSprite(&TplSecret, SecretGroup, x, y);
    // Record 0 is the scratch record and means that nothing was created. Work1 and Work2 keep the
    // place where the secret appeared.
    if (secret != 0) {
        GameObj->Sprites[secret].Work1 = x;
        GameObj->Sprites[secret].Work2 = y;
    }
}

// Fills the cast with the characters that no living player is using, in order of id, and starts
// the dialogue. With one living player as character 2, the members are tried as 0, 1, 3 and so on.
// A defeated player's character can appear as a member.
void TSStageBase::CreateCast()
{
    // The members of an earlier scene leave no records or balloons behind.
    for (TPlayerBase*& member : Cast) {
        if (member) {
            member->HideTalkBalloon();
            member->RemoveSprites();
            delete member;
            member = nullptr;
        }
    }

    const int32_t players = PlayerCount();
    int32_t slot = 0;
    for (int32_t id = 0; id < CharacterCount && slot < CastCount; id++) {
        bool playing = false;
        for (int32_t i = 0; i < players; i++)
            playing = playing || (Players[i]->CharacterId == id && Players[i]->Hp > 0);
        if (playing)
            continue;
        TPlayerBase* member = NewCharacter ? NewCharacter(id) : nullptr;
        // A character that cannot be made uses up no place in the cast.
        if (!member)
            continue;
        member->LoadGraphics(false);
        member->SpawnForTalk();
        member->InTalk = 1;
        Cast[slot++] = member;
    }

    // The script addresses its speakers by position. The cast comes first and the boss is at 7.
    // Two players take 5 and 6 if 5 is free; otherwise a free 6 goes to player 1 if alive, else to
    // player 2, or to nobody in a one-player game.
    TActor* speakers[9] = {};
    for (int32_t k = 0; k < CastCount; k++)
        speakers[k] = Cast[k];
    speakers[7] = Boss;
    if (!speakers[5] && players == 2) {
        speakers[5] = Players[0];
        speakers[6] = Players[1];
    }
    if (!speakers[6] && players > 0)
        speakers[6] = Players[0]->Hp > 0 ? Players[0] : (players == 2 ? Players[1] : nullptr);
    Script->Start(speakers);

    for (int32_t i = 0; i < players; i++)
        if (Players[i]->Hp > 0)
            Players[i]->InTalk = 1;
}

void TSStageBase::MoveSprites()
{
    // Starts at 1 to leave out the scratch record. The walk goes up by index, so a sprite created
    // during it moves in this frame if its record lies further on, and otherwise in the next.
    for (int32_t i = 1; i < SentinelIndex; i++) {
        TSpriteBase* behavior = GameObj->Sprites[i].Behavior;
        if (behavior)
            behavior->Move(i);
    }
}

void TSStageBase::UpdateBackground()
{
    TSpriteData* first = LiveRecord(BgTile[0]);
    TSpriteData* second = LiveRecord(BgTile[1]);
    // Without tiles nothing covers the last picture, so the screen is filled with the plain colour
    // instead.
    if (BgTile[0] == 0 && BgTile[1] == 0) {
        if (DDraw)
            DDraw->Clear(uint16_t(ClearColor));
        return;
    }
    if (!first || !second)
        return;
    // The tiles scroll at a quarter of the background's speed; the shift floors.
    first->X = int32_t(uint32_t(first->X) + uint32_t(GameObj->ScrollX >> 2));
    // The sum is unsigned so that it wraps instead of overflowing. A scroll of -10 moves the tile
    // by -3.
    first->Y = int32_t(uint32_t(first->Y) + uint32_t(GameObj->ScrollY >> 2));
    // Past -256 px the first tile jumps to 256 px, about where the second one stood, and the
    // second is then placed 512 px to its right.
    if (first->X < -32767)
        first->X = 32768;
    second->X = int32_t(uint32_t(first->X) + 65536u);
    second->Y = first->Y;
}

// Fills the local half of the record to be sent. Each machine reads its own first key reader,
// whichever player it controls; NetButtons sorts that out. Without a reader the buttons go out as
// zero.
void TSStageBase::GetInput(TNetInput& input)
{
    input.FrameNo = int32_t(uint32_t(NextLocalFrame) | PhaseTag);
    TKeyBlock held = {};
    TKeyBlock pressed = {};
    if (KeyInput1) {
        held = KeyInput1->HeldBlock();
        pressed = KeyInput1->PressedBlock();
    }
    PackNetButtons(held, pressed, input.Local);
}

void TSStageBase::DrawHud()
{
    // Only pixels are skipped on a frame that is not drawn: the count, the boss's payments and
    // the dialogue go on.
    TDDrawObj* display = GameObj->FrameSkip <= 0 ? DDraw : nullptr;

    if (display && GameObj->ShowBuffer && NetworkActive()) {
        int32_t remote = 0, local = 0;
        // An entry with frame number 0 is not counted; each comparison adds 0 or 1.
        for (int32_t k = 0; k < NetPendingSize; k++) {
            remote += RemotePending[k].FrameNo != 0;
            local += LocalPending[k].FrameNo != 0;
        }
        display->DrawTextStr(Format("key buffer partner:%02d", remote), 10, 50);
        display->DrawTextStr(Format("key buffer my:%02d", local), 10, 70);
    }

    if (display && FrameCount < BannerFrames) {
        static const char* const Words[3] = {" EASY ", "NORMAL", "EXPERT"};
        // Without a current player the banner says NORMAL. The clamp keeps the index within the
        // three words.
        const int32_t difficulty = CurrentPlayer ? std::clamp<int32_t>(CurrentPlayer->Difficulty, 0, 2) : 1;
        display->DrawTextStr("STAGE " + std::to_string(StageNo) + " \"" + Words[difficulty] + "\"", 160, 184);
    }

    const uint32_t now = PlatformTicks();
    // The signed difference stays right when the tick counter wraps: 5 against 0xFFFFFFF0 gives
    // 21, so the period is over.
    if (int32_t(now - NextFpsTime) >= 0) {
        if (Replay)
            Replay->CountFps(FrameTally);
        Fps = FrameTally;
        FrameTally = 0;
        // Counted from now, not from the missed time, so a long stall is not followed by a burst
        // of short periods.
        NextFpsTime = now + FpsPeriod;
    }
    FrameTally++;

    if (display) {
        if (Replay && Replay->Playback) {
            // Bit 5 of the frame count makes the word blink, 32 frames off and 32 on.
            if (FrameCount & 0x20)
                display->DrawTextStr("REPLAY", 430, 30);
            const int32_t stage = std::clamp<int32_t>(Replay->PlayStage, 0, TReplay::StageCount - 1);
            char text[64];
            // The average is stored in 1/128 frames per second: 7680 shows as 60.00.
            std::snprintf(text, sizeof(text), "fps:%03d/%04.2f", Fps, Replay->Stage[stage].AvgFps / 128.0);
            display->DrawTextStr(text, 346, 358);
        } else {
            display->DrawTextStr(Format("fps:%03d", Fps), 418, 358);
        }
        // Departs: at most MaxHearts hearts, which the line has room for.
        for (int32_t i = 0; i < PlayerCount(); i++) {
            const TPlayerBase* player = Players[i];
            const int32_t y = 10 + 348 * i;
            display->DrawTextStr(std::string("p") + static_cast<char>(uint8_t(0xB1 + i)) + Format(":%07d", player->Score), 10, y);
            // The lower bound matters as well: a negative Hp turned into size_t would ask for an
            // enormous string.
            display->DrawTextStr("hp:" + std::string(size_t(std::clamp(player->Hp, 0, MaxHearts)), '['), 140, y);
            display->DrawTextStr(Format("_:%03d", player->Crystals), 236, y);
        }
    }

    DrawBossHud();
    // Comes after MovePlayers has passed on this frame's Shot, and last in the HUD, whether or not
    // the frame is drawn.
    if (Script->Running)
        Script->Update();
}

void TSStageBase::DrawBossHud()
{
    if (Boss && Boss->BodySprite != 0)
        Boss->DrawHud();
    // Play is called again on each frame while a player's Pinch is set.
    for (int32_t i = 0; i < PlayerCount(); i++)
        if (Players[i]->Pinch && MusicObj)
            MusicObj->Play(PinchTrack);
}
