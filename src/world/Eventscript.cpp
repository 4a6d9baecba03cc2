/*
 * Plays a conversation: Load reads the script and the language's settings, Start sets the speakers
 * and the cursor, and from then on Update shows the line under the cursor each frame while Advance
 * moves the cursor on a press. Talk lines are drawn with their speaker's balloon, If lines choose
 * between the two lines after them, and Action lines are carried out by Advance. Both wait for the
 * speakers through InTalk, which End clears again. LineTimer, counted by Update and zeroed by
 * Advance, tells a quick second press from a slow one.
 */
#include "world/Eventscript.h"

#include "platform/Font.h"
#include "shell/Ddrawobj.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Readdata.h"
#include "shell/Soundslot.h"
#include "world/Actor.h"
#include "world/Gameobj.h"

#include <algorithm>
#include <cstdint>

namespace {

const int32_t KindSilent = 0;
const int32_t KindTalk = 1;
const int32_t KindAction = 2;
const int32_t KindIf = 3;

// These two stand in a line's Arg for whoever plays; FindSpeaker turns them into a character id.
// Other numbers are taken as the character id itself.
const int32_t SpeakerPlayer = 10;
const int32_t SpeakerPartner = 20;
// Scripts call speaker entry 6 the player.
const int32_t PlayerEntry = 6;
// The partner is the next character in a ring of five: character 1 has 2, character 4 has 0.
const int32_t PartnerCycle = 5;

// Starts above SkipFrames, so the first press of a conversation does not count as a quick second
// one.
const int32_t InitialLineTimer = 256;
// A second press within this many frames skips the rest of the conversation.
const int32_t SkipFrames = 12;
// Past the end the cursor only has to stay past it; the bound keeps endless presses from
// overflowing it.
const int32_t CursorLimit = 1 << 20;

// Longer texts would run far off the frame anyway; the bound keeps a stray file from making
// every frame lay out kilobytes of text.
const size_t MaxTextBytes = 256;
// A line with its three names put in.
const size_t MaxShownBytes = 4 * MaxTextBytes + 8;

const int32_t WindowTop = 284;
const int32_t WindowHeight = 100;
const int32_t FrameWidth = 512;
const int32_t WindowOpacity = 180;
// Eight rows above the window lose 23 of opacity each, from 180 down to 19, which softens its
// upper edge.
const int32_t FadeRows = 8;
const int32_t FadeStep = 23;
const uint16_t WindowColor = 0xFFFF;

const int32_t TextColor = 12920;  // red 120, green 50, blue 0
const int32_t TextHeight = 16;
const int32_t TextWeight = 400;
const int32_t TextX = 20;
const int32_t FirstLineY = 300;
const int32_t SecondLineY = 318;

// At 8 px a byte, 60 bytes from x 20 end at x 500, just inside the frame.
const size_t OneLineBytes = 60;
const size_t BreakSearchFrom = 30;
const size_t MaxRestBytes = 58;
const size_t FallbackBreak = 20;

struct TLanguageText {
    const char* Folder;
    uint8_t CharSet;
    const char* Quote;  // the opening quote the second line is indented to
    int32_t ByteWidth;  // px
};

// In the order of GameObj->Language; any number outside 0..2 uses the first entry.
const TLanguageText LanguageTexts[3] = {
    {"Japanese", ShiftJisCharset, "\x81\x75", 8},
    {"German", AnsiCharset, "''", 6},
    {"Chinese", ChineseBig5Charset, "\xA1\x75", 8},
};

const TLanguageText& LanguageText()
{
    const int32_t language = GameObj ? GameObj->Language : 0;
    return LanguageTexts[language >= 1 && language <= 2 ? language : 0];
}

bool IsLead(uint8_t b)
{
    return GameObj ? GameObj->IsLeadByte(b) : TGameObj::IsLeadByteOf(0, b);
}

// Cut on a character boundary, never inside a double-byte character.
void LimitText(std::string& text)
{
    if (text.size() <= MaxTextBytes)
        return;
    // Walks whole characters from the start, since a byte alone does not tell whether it is a
    // second half. If a double-byte character starts at byte 255, next would be 257, so the text
    // is cut to 255 bytes.
    size_t end = 0;
    while (end < text.size()) {
        size_t next = end + (IsLead(uint8_t(text[end])) ? 2 : 1);
        if (next > MaxTextBytes)
            break;
        end = next;
    }
    text.resize(end);
}

}  // namespace

TEventScript::TEventScript() : CharSet(ShiftJisCharset)
{
    Shown.reserve(MaxShownBytes);
    ShortName.reserve(MaxTextBytes);
    FirstPart.reserve(MaxShownBytes);
    RestPart.reserve(MaxShownBytes);
}

void TEventScript::Load(const std::string& name)
{
    const TLanguageText& language = LanguageText();
    // Once a "setting.txt" has been read its character set stays, and the language's default no
    // longer replaces it.
    if (!SettingRead)
        CharSet = language.CharSet;
    const std::string folder = std::string("data\\") + language.Folder + "\\";

    TReadData reader;
    if (!reader.Load(folder + name)) {
        // With no lines Update ends the conversation as soon as the speakers are ready, and LineAt
        // refuses whatever an earlier script left in Lines.
        LineCount = 0;
        return;
    }
    ReadLines(reader);

    TReadData setting;
    if (setting.Load(folder + "setting.txt"))
        ReadSetting(setting);

    // The first line shown must not stop a frame to open the face and draw its glyphs.
    if (GameObj) {
        // The style takes its face and character set from the settings, so it can be built only
        // after they are read.
        const TTextStyle style = LineStyle();
        for (int32_t i = 0; i < LineCount; i++)
            GameObj->PrepareText(style, Lines[i].Text);
        for (const std::string& speaker : SpeakerNames)
            GameObj->PrepareText(style, speaker);
    }
}

void TEventScript::ReadLines(TReadData& reader)
{
    int32_t count = 0;
    // Three fields make a record: word, number, text. An empty word ends the script, and records
    // past the twentieth stay unread.
    while (count < EventLineCount) {
        const std::string word = reader.ReadString();
        if (word.empty())
            break;
        TEventData& line = Lines[count];
        if (word == "Talk")
            line.Kind = KindTalk;
        else if (word == "Action")
            line.Kind = KindAction;
        else if (word == "If")
            line.Kind = KindIf;
        else
            line.Kind = KindSilent;
        line.Arg = Trunc32(reader.ReadNumber());
        line.Text = reader.ReadString();
        LimitText(line.Text);
        count++;
    }
    LineCount = count;
}

void TEventScript::ReadSetting(TReadData& reader)
{
    // The fields are read strictly in file order: character set, face, then the names in the order
    // of their character ids.
    CharSet = Trunc32(reader.ReadNumber());
    FontFace = reader.ReadString();
    LimitText(FontFace);
    for (std::string& name : SpeakerNames) {
        name = reader.ReadString();
        LimitText(name);
    }
    SettingRead = true;
}

void TEventScript::Start(TActor* const* speakers)
{
    Cursor = 0;
    Running = 1;
    LineTimer = InitialLineTimer;
    // Once a null is met nothing behind it is read, so a shorter list only has to end in null; the
    // remaining entries become null. Entry 6 is therefore the player only when six speakers stand
    // before it.
    bool ended = speakers == nullptr;
    for (int32_t i = 0; i < EventSpeakerCount; i++) {
        if (!ended && !speakers[i])
            ended = true;
        Speakers[i] = ended ? nullptr : speakers[i];
    }
}

void TEventScript::Stop()
{
    // Unlike End, this leaves the speakers' InTalk as it is.
    Running = 0;
}

void TEventScript::Advance()
{
    // A press is ignored while any speaker is not yet in the talk.
    if (!AllSpeakersReady())
        return;

    for (TActor* speaker : Speakers)
        if (speaker)
            speaker->HideTalkBalloon();
    if (DSound)
        DSound->Play(CursorSound);

    // After the first of two alternatives the second is passed over.
    if (Cursor < CursorLimit)
        Cursor++;
    if (Cursor >= 2) {
        const TEventData* before = LineAt(Cursor - 2);
        if (before && before->Kind == KindIf && Cursor < CursorLimit)
            Cursor++;
    }

    // LineTimer still holds the frames since the last press here, which is why it is zeroed only
    // at the end.
    if (Cursor >= LineCount || LineTimer < SkipFrames) {
        End();
    } else {
        const TEventData* line = LineAt(Cursor);
        // The action is carried out at the press itself, and the cursor then rests on the line
        // after it, which the next Update shows.
        if (line && line->Kind == KindAction) {
            TActor* speaker = FindSpeaker(line->Arg);
            if (speaker)
                speaker->Action();
            Cursor++;
        }
    }

    LineTimer = 0;
}

void TEventScript::Update()
{
    if (!Running)
        return;
    // Only the opening line waits for the speakers; later lines are shown without this test.
    if (Cursor == 0 && !AllSpeakersReady())
        return;
    if (LineTimer < INT32_MAX)
        LineTimer++;

    // An action on the last line leaves the cursor past the end, and the conversation then ends
    // here.
    if (Cursor >= LineCount) {
        End();
        return;
    }

    const TEventData* line = LineAt(Cursor);
    // Resolved in the same frame, so the chosen line is drawn without a gap: a match goes to the
    // next line, anything else to the one after it.
    if (line && line->Kind == KindIf) {
        Cursor += line->Arg == PlayerCharacter() ? 1 : 2;
        line = LineAt(Cursor);
    }

    if (line && line->Kind == KindTalk) {
        TActor* speaker = FindSpeaker(line->Arg);
        if (speaker)
            speaker->ShowTalkBalloon();
        DrawLine(line->Text);
    }
}

bool TEventScript::AllSpeakersReady() const
{
    for (const TActor* speaker : Speakers)
        if (speaker && !speaker->InTalk)
            return false;
    return true;
}

int32_t TEventScript::PlayerCharacter() const
{
    return Speakers[PlayerEntry] ? Speakers[PlayerEntry]->GetCharacterId() : 0;
}

TActor* TEventScript::FindSpeaker(int32_t arg) const
{
    // The first speaker with the wanted id answers. The partner is found only if it is among the
    // speakers, and the 64-bit sum keeps the largest id from overflowing.
    int32_t wanted = arg;
    if (arg == SpeakerPlayer)
        wanted = PlayerCharacter();
    else if (arg == SpeakerPartner)
        wanted = int32_t((int64_t(PlayerCharacter()) + 1) % PartnerCycle);
    for (TActor* speaker : Speakers)
        if (speaker && speaker->GetCharacterId() == wanted)
            return speaker;
    return nullptr;
}

const TEventScript::TEventData* TEventScript::LineAt(int32_t index) const
{
    if (index < 0 || index >= LineCount || index >= EventLineCount)
        return nullptr;
    return &Lines[index];
}

void TEventScript::End()
{
    // Clearing InTalk releases every speaker from the conversation, balloon or not.
    Running = 0;
    for (TActor* speaker : Speakers)
        if (speaker)
            speaker->InTalk = 0;
}

TTextStyle TEventScript::LineStyle() const
{
    // Used both to prepare the glyphs and to draw, so the font made ready in Load is the one the
    // lines need.
    TTextStyle style;
    style.Surface = BackSurfaceId;
    style.Centered = 0;
    style.Color = TextColor;
    style.Height = TextHeight;
    style.Weight = TextWeight;
    style.Escapement = 0;
    style.CharSet = uint8_t(uint32_t(CharSet));
    style.SetFace(FontFace);
    style.OutlineColor = 0;
    style.Outline = 0;
    return style;
}

void TEventScript::ReplaceName(const char* pattern, const std::string& name)
{
    // Replaces the first match and no other; a text without the pattern stays as it is.
    const std::string::size_type at = Shown.find(pattern);
    if (at != std::string::npos)
        Shown.replace(at, std::char_traits<char>::length(pattern), name);
}

void TEventScript::DrawLine(const std::string& text)
{
    if (!GameObj)
        return;
    // Only pixels are skipped on a frame whose drawing is skipped.
    const bool drawn = GameObj->FrameSkip <= 0 && DDraw;

    if (drawn) {
        DDraw->FillRectBlend({0, WindowTop, FrameWidth, WindowHeight}, WindowOpacity, WindowColor);
        for (int32_t i = 0; i < FadeRows; i++)
            DDraw->FillRectBlend({0, WindowTop - 1 - i, FrameWidth, 1}, WindowOpacity - FadeStep * i, WindowColor);
    }

    // The dialogue's style stays the world's style afterwards.
    GameObj->TextStyle = LineStyle();

    if (!drawn)
        return;

    // Names not in 0..6 (no "setting.txt", an odd character id) are put in as nothing.
    static const std::string NoName;
    const int32_t player = PlayerCharacter();
    const int64_t partner = (int64_t(player) + 1) % PartnerCycle;
    const std::string& playerName = player >= 0 && player < EventNameCount ? SpeakerNames[player] : NoName;
    const std::string& partnerName = partner >= 0 && partner < EventNameCount ? SpeakerNames[partner] : NoName;
    // The short name is the full one without its first byte pair 82 B1; a name without that pair
    // is used whole.
    ShortName.assign(playerName);
    const std::string::size_type cut = ShortName.find("\x82\xB1");
    if (cut != std::string::npos)
        ShortName.erase(cut, 2);

    // The order matters: "Player" is part of both other patterns, and replacing it first would
    // break them and leave a stray "!" or "S".
    Shown.assign(text);
    ReplaceName("!Player", partnerName);
    ReplaceName("PlayerS", ShortName);
    ReplaceName("Player", playerName);

    const size_t length = Shown.size();
    if (length <= OneLineBytes) {
        GameObj->DrawText(Shown, TextX, FirstLineY);
        return;
    }

    // The second line starts under the opening quote.
    const TLanguageText& language = LanguageText();
    // A quote at byte 8 of a text with 8 px bytes gives 9 * 8 = 72 px, so the second line starts
    // at x 92. Without a quote it starts level with the first.
    int32_t indent = 0;
    const std::string::size_type quote =
        GameObj->Language >= 0 && GameObj->Language <= 2 ? Shown.find(language.Quote) : std::string::npos;
    if (quote != std::string::npos)
        indent = int32_t(quote + 1) * language.ByteWidth;

    // Break at the first space after the 30th byte, unless that leaves too much for the second
    // line; positions are 1-based from here on.
    size_t g = FallbackBreak;
    // With a space at index 35, g is 6 and the first line takes 36 bytes, the space included. A
    // text of 90 bytes leaves 54, which fits; one of 100 leaves 64, more than 58, so the break
    // falls back to 20 + 30 = 50 bytes.
    const std::string::size_type space = Shown.find(' ', BreakSearchFrom);
    if (space != std::string::npos) {
        g = space - BreakSearchFrom + 1;
        if (length - (g + BreakSearchFrom) > MaxRestBytes)
            g = FallbackBreak;
    }

    // Never inside a double-byte character.
    size_t position = 1;
    while (position <= g + BreakSearchFrom && position <= length)
        position += IsLead(uint8_t(Shown[position - 1])) ? 2 : 1;
    const size_t first = std::min(position - 1, length);

    FirstPart.assign(Shown, 0, first);
    RestPart.assign(Shown, first, std::string::npos);
    GameObj->DrawText(FirstPart, TextX, FirstLineY);
    GameObj->DrawText(RestPart, TextX + indent, SecondLineY);
}
