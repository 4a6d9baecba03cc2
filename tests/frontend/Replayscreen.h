// A replay screen's surroundings: the menu screen's, run from the test's folder with the replay
// held in memory, and files in the user folder dated as the test says.
#pragma once
#include "frontend/Menuscreen.h"
#include "shell/Keyinputex.h"
#include "support/Currentfolder.h"
#include "world/Replay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

// A recording of stages first..last by the given characters.
inline void Record(TReplay& r, uint8_t characters, uint8_t players, uint8_t first, uint8_t last)
{
    TReplayHeader header;
    header.Characters = characters;
    header.FirstStage = first;
    header.Players = players;
    TReplayStageRecord stage;
    r.BeginGame(header, stage);
    for (int32_t s = first; s <= last; s++) {
        // BeginGame already opens the first stage, so stages 2 to 4 need only two NextStage calls.
        if (s > first)
            r.NextStage(stage);
        // Length and held button both depend on the stage, which lets stages be told apart: stage
        // 2 gets five frames with button 2 held, stage 5 gets eight with button 1.
        for (int i = 0; i < 3 + s; i++) {
            TKeyBlock held, pressed;
            std::memset(&held, 0, sizeof(held));
            std::memset(&pressed, 0, sizeof(pressed));
            held.Button[s % 4] = 1;
            r.ProcessKeys(held, pressed);
        }
    }
}

inline time_t LocalTime(int year, int month, int day, int hour, int min, int sec)
{
    struct tm local;
    std::memset(&local, 0, sizeof(local));
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = min;
    local.tm_sec = sec;
    // A negative value makes mktime work out for itself whether summer time applies on that date.
    local.tm_isdst = -1;
    return mktime(&local);
}

template <class TScreen>
class TReplayScreenTest : public TMenuScreenOf<TScreen> {
protected:
    explicit TReplayScreenTest(time_t fileTime) : FileTime(fileTime) {}
    void SetUp() override
    {
        TMenuScreenOf<TScreen>::SetUp();
        Here.reset(new TCurrentFolder(this->Folder.Path));
        ASSERT_TRUE(Here->Entered);
        Replay = &Held;
        this->World->BG = 0;
    }
    void TearDown() override
    {
        // The screen goes while Replay and the current folder are still in place; the base class
        // would reset it only after both are gone.
        this->Screen.reset();
        Replay = nullptr;
        Here.reset();
        TMenuScreenOf<TScreen>::TearDown();
    }

    void UserFile(const std::string& name, const std::string& bytes)
    {
        // The result is not checked, since the folder already exists from the second file on.
        mkdir(this->Folder.File("user").c_str(), 0755);
        this->Folder.Write("user/" + name, bytes);
        // The times are set after the write, which would otherwise leave the file dated now.
        const struct utimbuf times = {FileTime, FileTime};
        utime(this->Folder.File("user/" + name).c_str(), &times);
    }
    // Runs one frame with the key down and one with it up. Both must answer 0, so this suits only
    // keys that do not close the screen at once.
    void Tap(int key)
    {
        this->Keys.Press(key);
        ASSERT_EQ(this->Run(), 0);
        this->Keys.Release(key);
        ASSERT_EQ(this->Run(), 0);
    }

    const time_t FileTime;
    std::unique_ptr<TCurrentFolder> Here;
    TReplay Held;
};
