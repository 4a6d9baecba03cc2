/*
 * Lists the replay files of the user folder as menu rows and loads the one decided on. Init builds
 * the list once; after that each Frame draws a window of ReplayListRows rows beginning at Top. A
 * row's caption is the sole record of its file: BuildList writes name and date into it, and
 * ScreenInput cuts the name back out with ReplayFileName. Scroll has to run before the drawing,
 * because the cursor bar, the arrows and the rows are all placed relative to Top.
 */
#include "frontend/Tsloadreplay.h"

#include "frontend/Menutable.h"
#include "platform/Path.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "world/Replay.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char* const UserFolder = "user";
const char* const UserPrefix = "user\\";
const char* const Extension = ".dat";
const char* const UpperExtension = ".DAT";
const size_t ExtensionLength = 4;
const char* const NoFile = "NO FILE";
// Shorter names are padded so that the dates line up.
const size_t NameColumn = 12;

const int32_t TitleX = 256;
const int32_t TitleY = 50;
const uint32_t TitleColor = 0x5AFFD5;  // COLORREF
const int32_t TitleHeight = 28;
const int32_t TitleWeight = 400;
const uint32_t ListColor = 0x3278;  // COLORREF
const int32_t ListHeight = 20;
const int32_t ListWeight = 700;
const int32_t OutlineColor = 0x3278;  // COLORREF

const int32_t ListX = 100;
const int32_t ListY = 70;
const int32_t ArrowX = 64;
const int32_t DownArrowY = 350;

// "*.dat" as the system's file search reads it: any case.
bool IsReplayName(const char* name)
{
    const size_t n = std::strlen(name);
    if (n < ExtensionLength)
        return false;
    const char* ext = name + n - ExtensionLength;
    for (size_t i = 0; i < ExtensionLength; i++) {
        char c = ext[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != Extension[i])
            return false;
    }
    return true;
}

}  // namespace

TTextStyle ReplayTitleStyle()
{
    return MenuTextStyle(int32_t(TitleColor), TitleHeight, TitleWeight, true, int32_t(OutlineColor));
}

TTextStyle ReplayListStyle()
{
    // Starts from the title's style so that whatever is not overridden here stays common to both
    // texts.
    TTextStyle style = ReplayTitleStyle();
    style.Centered = 0;
    style.Color = int32_t(ListColor);
    style.Height = ListHeight;
    style.Weight = ListWeight;
    style.Outline = 0;
    return style;
}

std::string ReplayFileName(const std::string& caption, bool upperToo)
{
    // "ab.dat" padded and followed by its date gives back "ab.dat". A lower-case match wins even
    // behind an upper-case one: "A.DAT.dat" is returned whole.
    size_t at = caption.find(Extension);
    if (at == std::string::npos && upperToo)
        at = caption.find(UpperExtension);
    if (at == std::string::npos)
        return std::string();
    return caption.substr(0, at + ExtensionLength);
}

bool ReplayFileTime(const std::string& gamePath, std::string& text)
{
    struct stat st;
    // A folder whose name ends in ".dat" is turned away here, which also keeps it off the list.
    if (stat(NativePath(gamePath).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const time_t when = st.st_mtime;
    struct tm local;
    if (!localtime_r(&when, &local))
        return false;
    char buffer[32];
    // tm_year counts from 1900, so 2024 arrives as 124 and prints as 24. The text is in local
    // time, and it is left untouched when the function fails.
    std::snprintf(buffer, sizeof(buffer), "%02d/%02d/%02d %02d:%02d:%02d", (local.tm_year + 1900) % 100,
        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    text = buffer;
    return true;
}

TScene* MakeLoadReplay() { return new TSLoadReplay; }

TSLoadReplay::TSLoadReplay() : TSTitleBase(), Top(0) {}

void TSLoadReplay::Init(int32_t)
{
    Top = 0;
    if (DDraw) {
        DDraw->Clear(0);
        DDraw->Present(Window);
    }
    StartFadeIn();
    LoadResources();
    BuildList();
}

void TSLoadReplay::BuildList()
{
    Menu->Clear();
    // A missing folder is no error: the list stays empty and gets the NO FILE row below.
    DIR* folder = opendir(NativePath(UserFolder).c_str());
    if (folder) {
        while (const dirent* entry = readdir(folder)) {
            if (!IsReplayName(entry->d_name))
                continue;
            const std::string name = entry->d_name;
            std::string date;
            if (!ReplayFileTime(UserPrefix + name, date))
                continue;
            std::string caption = name;
            // "run1.dat" has 8 characters and gets 4 blanks; a name longer than 12 is kept whole
            // and pushes its date to the right.
            if (caption.size() < NameColumn)
                caption.append(NameColumn - caption.size(), ' ');
            Menu->AddItem(caption + " " + date);
        }
        closedir(folder);
    }
    // readdir promises no order, so the rows are sorted after they are all in.
    Menu->SortItems();
    if (Menu->Count == 0)
        Menu->AddItem(NoFile);
}

void TSLoadReplay::Scroll()
{
    // d is the cursor's row within the window. With Top 5 and the cursor on 5, Top becomes 4 and
    // the cursor has a row above it again.
    const int32_t d = Menu->Cursor - Top;
    if (d <= 0 && Top > 0) {
        // A cursor above the window has wrapped round to the first row.
        Top = d < 0 ? 0 : Top - 1;
    } else if (d > ReplayListRows - 2 && Top < Menu->Count - ReplayListRows) {
        // With 20 files and Top 0, cursor 14 moves Top to 1, while a cursor wrapped to 19 lies
        // outside the window and sends Top to 20 - 15 = 5. With 15 rows or fewer the limit is not
        // above 0, so Top stays 0.
        Top = d >= ReplayListRows ? Menu->Count - ReplayListRows : Top + 1;
    }
}

int32_t TSLoadReplay::Frame()
{
    DrawWallpaper();
    if (GameObj) {
        GameObj->TextStyle = ReplayTitleStyle();
        GameObj->DrawText("LOAD REPLAY", TitleX, TitleY);
        GameObj->TextStyle = ReplayListStyle();
    }

    Scroll();
    DrawCursorRow(ListX, ListY, Menu->Cursor - Top);
    if (DDraw) {
        DDraw->UnlockBack();
        // The font draws "}" as an arrow up and "~" as one down; each shows only while rows are
        // hidden beyond that edge.
        if (Top > 0)
            DDraw->DrawText("}", ArrowX, ListY);
        if (Top < Menu->Count - ReplayListRows)
            DDraw->DrawText("~", ArrowX, DownArrowY);
    }
    for (int32_t i = 0; i < ReplayListRows && Top + i < Menu->Count && GameObj; i++)
        GameObj->DrawText(Menu->Captions[size_t(Top + i)], ListX, ListY + MenuRowHeight * i);

    return EndFrame();
}

int32_t TSLoadReplay::ScreenInput()
{
    if (!KeyInput1)
        return 0;
    KeyInput1->Update();
    // Cancel is tried only after the decision, so a decision wins when both come in the same
    // frame.
    const bool cancel = KeyInput1->Pressed[kbCancel] != 0;
    if (MenuInput(*KeyInput1)) {
        StartFadeOut();
        const std::string name = ReplayFileName(Menu->GetItemText(Menu->Cursor), true);
        // Deciding on the NO FILE row closes the screen and leaves the recorder as it was.
        if (Menu->GetItemText(Menu->Cursor) != NoFile && !name.empty() && Replay)
            Replay->LoadFromFile(UserPrefix + name);
    } else if (cancel) {
        StartFadeOut();
    }
    return 0;
}
