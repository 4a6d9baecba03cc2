// The dialogue script player: a conversation in speech balloons read from a per-language text
// file, shown one line at a time in a text window at the bottom of the frame, advanced by the
// player's decide press, with lines picked by the player's character.
#pragma once
#include <cstdint>
#include <string>

struct TTextStyle;

class TActor;
class TReadData;

constexpr int32_t EventLineCount = 20;
constexpr int32_t EventSpeakerCount = 8;
constexpr int32_t EventNameCount = 7;

class TEventScript {
public:
    struct TEventData {
        int32_t Kind = 0;  // 0 any other word (silent), 1 Talk, 2 Action, 3 If
        int32_t Arg = 0;   // Talk and Action: the speaker; If: a character id
        std::string Text;
    };

    TEventScript();

    // "data\<language>\" + name, then "setting.txt" of the same folder.
    void Load(const std::string& name);
    // The records of a script already open in a reader; LineCount is the number read.
    void ReadLines(TReadData& reader);
    // The character set, the face and the seven names of "setting.txt".
    void ReadSetting(TReadData& reader);

    // Up to eight speakers, ending at the first null; null itself gives none.
    void Start(TActor* const* speakers);
    void Stop();
    // The player's decide press.
    void Advance();
    // Once per frame, after the frame's sprites are drawn.
    void Update();

    TEventData Lines[EventLineCount];
    int32_t CharSet;
    std::string FontFace;
    std::string SpeakerNames[EventNameCount];
    int32_t Cursor = 0;
    uint8_t Running = 0;
    int32_t LineCount = 0;
    TActor* Speakers[EventSpeakerCount] = {};
    int32_t LineTimer = 0;

private:
    bool AllSpeakersReady() const;
    // The character of speaker entry 6, which scripts call the player; 0 without one.
    int32_t PlayerCharacter() const;
    // Null when no speaker answers the line's speaker number.
    TActor* FindSpeaker(int32_t arg) const;
    // Null outside the lines read.
    const TEventData* LineAt(int32_t index) const;
    void End();
    void DrawLine(const std::string& text);
    // The style the lines are drawn in.
    TTextStyle LineStyle() const;
    void ReplaceName(const char* pattern, const std::string& name);

    bool SettingRead = false;
    // Kept from frame to frame, so that drawing a line allocates nothing once they have grown.
    std::string Shown;
    std::string ShortName;
    std::string FirstPart;
    std::string RestPart;
};
