/*
 * Turns a text script into key states and drives a stage frame by frame on a fake clock and input,
 * inside a temporary working folder. The constructor points the program's global pointers at
 * objects the harness owns, and the destructor clears them again. Each run first resets the state
 * left by an earlier one and builds the players from the recorder's header. Then, for each frame,
 * it sets the keys, advances the clock, runs the stage, optionally heals the players and calls the
 * caller back. A separate contact sheet gathers shrunken frames into one picture.
 */
#include "harness/Harness.h"

#include "heroines/Characters.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "support/Png.h"
#include "support/Testplayer.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Replay.h"
#include "world/Tsstagebase.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

// Ties a script word to its bit in a button mask and to the slot of a reader's Config that holds
// its key code.
struct TButtonName {
    const char* Name;
    int Button;
    int Key;
};
// Parse and PressButtons both go through this table, so a button missing here can be neither
// scripted nor pressed.
const TButtonName ButtonNames[] = {
    {"up", kbUp, kcKeyUp}, {"down", kbDown, kcKeyDown}, {"left", kbLeft, kcKeyLeft},
    {"right", kbRight, kcKeyRight}, {"shot", kbShot, kcKeyShot}, {"charge", kbCharge, kcKeyCharge},
    {"crystal", kbCrystal, kcKeyCrystal}, {"disguise", kbDisguise, kcKeyDisguise}, {"pause", kbPause, kcKeyPause},
};

// Player 2 gets keys of its own, none of player 1's defaults, so a script can tell them apart.
const int32_t SecondPlayerKeys[] = {'I', 'K', 'J', 'L', 'U', 'O', 'N', 'M', 'P'};

const TDisplaySetting WindowSetting = {1, 0, 0, 640, 480, 16};

// Accepts plain digits only, so signs and spaces fail. On a bad character value is left partly
// built, so use it only after a true answer.
bool ParseFrame(const std::string& text, int32_t& value)
{
    // Nine digits at most keep the sum below within int32_t: 999999999 fits, while ten digits
    // might not.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

// Reads one span per line, replacing any script held before. "5-7 right shot" becomes From 5, To
// 7, Player 0 with the two buttons' bits set; a lone "6" gives From and To both 6.
bool TInputScript::Parse(const std::string& text, std::string& error)
{
    Spans.clear();
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        number++;
        // Cut before the words are split, so a comment may follow buttons. Blank and comment lines
        // make no span but still count in the line number of an error.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string range;
        if (!(words >> range))
            continue;
        TSpan span = {0, 0, 0, 0};
        const size_t dash = range.find('-');
        // The text on both sides of the dash must be a number: "-4" fails because the part before
        // its dash is empty.
        const bool ok = dash == std::string::npos
                            ? ParseFrame(range, span.From) && ParseFrame(range, span.To)
                            : ParseFrame(range.substr(0, dash), span.From) && ParseFrame(range.substr(dash + 1), span.To);
        if (!ok || span.To < span.From) {
            error = "line " + std::to_string(number) + ": bad frame range \"" + range + "\"";
            return false;
        }
        std::string word;
        while (words >> word) {
            // The player holds for the whole line wherever it stands, and the last one named wins;
            // two players need two lines.
            if (word == "p1" || word == "p2") {
                span.Player = word == "p1" ? 0 : 1;
                continue;
            }
            bool known = false;
            for (const TButtonName& b : ButtonNames) {
                if (word == b.Name) {
                    span.Buttons |= 1u << b.Button;
                    known = true;
                }
            }
            if (!known) {
                error = "line " + std::to_string(number) + ": unknown button \"" + word + "\"";
                return false;
            }
        }
        Spans.push_back(span);
    }
    return true;
}

// Overlapping spans add up, so one line can hold a direction while another taps Shot. Both ends of
// a span count.
uint32_t TInputScript::Buttons(int32_t frame, int32_t player) const
{
    uint32_t buttons = 0;
    for (const TSpan& s : Spans)
        if (s.Player == player && frame >= s.From && frame <= s.To)
            buttons |= s.Buttons;
    return buttons;
}

THarness::THarness(const std::string& key, const std::string& timetable, const std::string& gameFolder)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/lmv_harness_XXXXXX";
    const char* made = mkdtemp(pattern);
    Folder = made ? made : "";
    char* here = getcwd(nullptr, 0);
    // Taken before the chdir below, as the destructor needs the way back.
    SavedFolder = here ? here : ".";
    free(here);
    if (!Folder.empty()) {
        std::filesystem::create_directory(Folder + "/data");
        std::ofstream(Folder + "/data/enc_" + key + ".txt") << timetable;
        std::error_code error;
        // The target should be an absolute path: a relative one would be looked up from the link's
        // own folder. A failed link is ignored.
        if (!gameFolder.empty())
            std::filesystem::create_directory_symlink(gameFolder + "/bmp", Folder + "/bmp", error);
        if (chdir(Folder.c_str()) != 0)
            Folder.clear();
    }

    SetClockSource(&Clock);
    SetInputSource(&Input);
    Window.ClientWidth = 512;
    Window.ClientHeight = 384;
    Display.reset(new TDDrawObj);
    Display->Initialize(&Window, 512, 384, WindowSetting);
    World.reset(new TGameObj);
    Reader1.reset(new TKeyInputEx);
    Reader2.reset(new TKeyInputEx);
    Reader1->Init(0);
    Reader2->Init(1);
    // Relies on the nine key slots following kcKeyUp in the same order as SecondPlayerKeys.
    for (int i = 0; i < 9; i++)
        Reader2->Config[kcKeyUp + i] = SecondPlayerKeys[i];
    Recorder.reset(new TReplay);
    DDraw = Display.get();
    GameObj = World.get();
    KeyInput1 = Reader1.get();
    KeyInput2 = Reader2.get();
    Replay = Recorder.get();
    // The stage's dialogue cast, made as the program makes it.
    NewCharacter = MakeCharacter;
}

// The globals are cleared in the body, while the objects still exist; the members that own them
// are freed only afterwards.
THarness::~THarness()
{
    Players[0] = Players[1] = nullptr;
    CurrentPlayer = nullptr;
    Replay = nullptr;
    KeyInput1 = KeyInput2 = nullptr;
    GameObj = nullptr;
    DDraw = nullptr;
    SetInputSource(nullptr);
    SetClockSource(nullptr);
    if (!Folder.empty()) {
        // The process must leave the folder before it is removed, and nothing is deleted if it
        // cannot.
        if (chdir(SavedFolder.c_str()) == 0) {
            std::error_code error;
            std::filesystem::remove_all(Folder, error);
        }
    }
}

void THarness::StartGame(const THarnessConfig& config)
{
    // The effects' random table and its read position start alike in every run.
    MyMath.Seed(1);
    TMyMath::Index = 0;
    Clock.Now = config.ClockStart;
    // The frame wait's deadline belongs to the clock of an earlier run: on this clock, which stands
    // still while it is read, a deadline just ahead would never pass.
    WaitStarted = 0;
    World->BG = config.BG;
    // A boss's stage-clear wipe in an earlier run leaves its centre in the world, and the state
    // hash reads it: every run starts from the centre of a world just made.
    World->TransitionCenterX = 0;
    World->TransitionCenterY = 0;
    Recorder->Playback = config.Playback;
    Recorder->Stopped = false;

    TReplayHeader header;
    header.Players = uint8_t(config.Players == 2 ? 2 : 1);
    // Four bits per player, player 1 in the low ones: ids 3 and 5 pack to 3 + 5 * 16 = 83, and 83
    // >> 4 gives 5 back below.
    header.Characters = uint8_t((config.Characters[0] & 15) | (config.Characters[1] & 15) << 4);
    header.Difficulty = uint8_t(config.Difficulty);
    header.FirstStage = uint8_t(config.StageNo - 1);
    TReplayStageRecord start;
    for (int32_t i = 0; i < 2; i++)
        start.Items[i] = int16_t(config.Crystals[i]);
    // Comes before the players are made: they are built from header and start, not from config, so
    // that a playback can take the recording's crystals.
    Recorder->BeginGame(header, start);

    World->PlayerCount = header.Players;
    World->Difficulty = int8_t(header.Difficulty);
    // The last run's players live until here, so a caller can still read their scores after Run.
    // In a one-player game the second slot stays null.
    for (int32_t i = 0; i < 2; i++) {
        Player[i].reset();
        Character[i].reset();
        Players[i] = nullptr;
    }
    for (int32_t i = 0; i < header.Players; i++) {
        if (config.RealCharacters) {
            // When MakeCharacter gives nothing for an id, the slot falls through to a test player.
            Character[i].reset(MakeCharacter((header.Characters >> (4 * i)) & 15));
            if (Character[i]) {
                Character[i]->SetPlayerNo(i);
                Character[i]->Difficulty = int8_t(header.Difficulty);
                Character[i]->Crystals = start.Items[i];
                Character[i]->Power = TPlayerBase::LevelForCrystals(start.Items[i]);
                Players[i] = Character[i].get();
                continue;
            }
        }
        Player[i].reset(new TTestPlayer);
        Player[i]->CharacterId = int8_t((header.Characters >> (4 * i)) & 15);
        Player[i]->PlayerNo = i;
        Player[i]->Difficulty = int8_t(header.Difficulty);
        Player[i]->Crystals = start.Items[i];
        Players[i] = Player[i].get();
    }
    CurrentPlayer = Players[0];
}

// Sets every key of both readers on each frame, released ones too, so a key goes up as soon as its
// span ends. Steer is also asked about player 2 in a one-player game and must cope with the empty
// slot.
void THarness::PressButtons(const TInputScript& script, int32_t frame)
{
    TKeyInputEx* readers[2] = {Reader1.get(), Reader2.get()};
    for (int32_t p = 0; p < 2; p++) {
        uint32_t buttons = script.Buttons(frame, p);
        if (Steer)
            buttons = Steer(frame, p, buttons);
        for (const TButtonName& b : ButtonNames)
            Input.SetKey(readers[p]->Config[b.Key], (buttons >> b.Button) & 1);
    }
}

// The stage stays the caller's. With no frames to run the answer is 0.
int32_t THarness::Run(const THarnessConfig& config, TSStageBase* stage, const TInputScript& script,
    const std::function<void(int32_t frame, int32_t result, TSStageBase& stage)>& each)
{
    StartGame(config);
    stage->Window = &Window;
    stage->Init(config.StageNo);
    // Read after Init, so hit points set there count as the starting ones.
    for (int32_t i = 0; i < 2; i++)
        StartHp[i] = Players[i] ? Players[i]->Hp : 0;
    int32_t result = 0;
    StoppedFrame = 0;
    for (int32_t frame = 1; frame <= config.Frames; frame++) {
        PressButtons(script, frame);
        // 60 frames a second on the fake clock: 17, 17, 16 ms.
        Clock.Advance(frame % 3 == 0 ? 16 : 17);
        result = stage->Run(&Window);
        // Healing comes before the callback, which therefore sees restored hit points. Damage
        // dealt inside the callback lasts through the next stage frame and is healed after it.
        if (config.KeepAlive)
            RestoreHitPoints();
        // Keeps the first frame on which the recorder is found stopped; later frames leave it
        // alone.
        if (StoppedFrame == 0 && Recorder->Stopped)
            StoppedFrame = frame;
        if (each)
            each(frame, result, *stage);
        if (result == 2 || result == -1)
            break;
    }
    return result;
}

// Only raises hit points: a player who has gained more than the starting number keeps them.
void THarness::RestoreHitPoints()
{
    for (int32_t i = 0; i < 2; i++)
        if (Players[i] && Players[i]->Hp < StartHp[i])
            Players[i]->Hp = StartHp[i];
}

// A relative path is taken from the harness's temporary folder, which goes away with the harness.
bool THarness::WriteShownFrame(const std::string& path)
{
    const TShownPicture& shown = Window.Display.LastShown();
    return WritePng(path, shown.Width, shown.Height, shown.Pixels);
}

void TContactSheet::Add(const TShownPicture& frame)
{
    std::vector<uint32_t> tile(size_t(TileWidth) * TileHeight, 0);
    // A frame smaller than 512 by 384 still adds a tile, left black, so later tiles keep their
    // places.
    if (frame.Width >= 2 * TileWidth && frame.Height >= 2 * TileHeight) {
        // Every other pixel of every other row: enough to see what is drawn where.
        for (int32_t y = 0; y < TileHeight; y++)
            for (int32_t x = 0; x < TileWidth; x++)
                tile[size_t(y) * TileWidth + size_t(x)] = frame.At(2 * x, 2 * y);
    }
    Tiles.push_back(std::move(tile));
}

bool TContactSheet::Write(const std::string& path) const
{
    if (Tiles.empty())
        return false;
    // Rounds up to whole rows: 7 tiles give (7 + 5) / 6 = 2 rows, and the seventh starts at left
    // 0, top 194.
    const int32_t rows = int32_t((Tiles.size() + Columns - 1) / Columns);
    const int32_t width = Columns * (TileWidth + 2);
    const int32_t height = rows * (TileHeight + 2);
    // A grey gap between the tiles, so that a black frame shows as one.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0x808080);
    for (size_t i = 0; i < Tiles.size(); i++) {
        const int32_t left = int32_t(i % Columns) * (TileWidth + 2);
        const int32_t top = int32_t(i / Columns) * (TileHeight + 2);
        for (int32_t y = 0; y < TileHeight; y++)
            for (int32_t x = 0; x < TileWidth; x++)
                pixels[size_t(top + y) * size_t(width) + size_t(left + x)] = Tiles[i][size_t(y) * TileWidth + size_t(x)];
    }
    return WritePng(path, width, height, pixels);
}

// Call it after construction, with an absolute path. Errors are ignored, so a language folder the
// game lacks is passed over.
void THarness::LinkGameData(const std::string& game) const
{
    std::error_code ignored;
    for (const char* language : {"Japanese", "German", "Chinese"})
        std::filesystem::create_directory_symlink(game + "/data/" + language, Folder + "/data/" + language, ignored);
    // The timetable the constructor wrote stays in force: a link cannot be made over an existing
    // name, and that failure is ignored too.
    for (const auto& entry : std::filesystem::directory_iterator(game + "/data", ignored))
        if (entry.path().filename().string().rfind("enc_", 0) == 0)
            std::filesystem::create_symlink(entry.path(), Folder + "/data/" + entry.path().filename().string(), ignored);
}
