/*
 * Holds a menu as parallel vectors sharing one row index, and steps the cursor and the chosen
 * value through them. A table is built top to bottom: AddItem appends to every vector, and the
 * value calls then act on that newest row. Input later changes only Cursor and Chosen, wrapping at
 * both ends.
 */
#include "frontend/Menutable.h"

#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Soundslot.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

void PlaySound(int32_t slot)
{
    if (DSound)
        DSound->Play(slot);
}

std::string Folded(const std::string& text)
{
    std::string folded = text;
    // The cast matters: tolower is undefined for negative values other than EOF, which a signed
    // char above 127 would give.
    for (char& c : folded)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

}  // namespace

TMenuTable::TMenuTable() : Count(0), Cursor(0) {}

TMenuTable::~TMenuTable() = default;

void TMenuTable::Clear()
{
    Captions.clear();
    Choices.clear();
    Enabled.clear();
    Chosen.clear();
    Count = 0;
    Cursor = 0;
}

void TMenuTable::AddItem(const std::string& caption)
{
    Captions.push_back(caption);
    Enabled.push_back(true);
    Chosen.push_back(0);
    Choices.emplace_back();
    Count++;
}

void TMenuTable::AddChoice(const std::string& text)
{
    if (Count > 0)
        Choices.back().push_back(text);
}

void TMenuTable::SetChoice(int32_t i)
{
    if (Count > 0 && i >= 0 && size_t(i) < Choices.back().size())
        Chosen.back() = i;
}

void TMenuTable::SortItems()
{
    // Stable, so captions that differ only in case keep the order they were added in.
    std::stable_sort(Captions.begin(), Captions.end(), [](const std::string& a, const std::string& b) {
        return std::strcoll(Folded(a).c_str(), Folded(b).c_str()) < 0;
    });
}

std::string TMenuTable::GetItemText(int32_t i) const
{
    if (i < 0 || i >= Count)
        return std::string();
    return Captions[size_t(i)];
}

std::string TMenuTable::GetChoiceText(int32_t i) const
{
    if (i < 0 || i >= Count)
        return std::string();
    const std::vector<std::string>& values = Choices[size_t(i)];
    // A row without values has Chosen 0 and an empty list, so the check below answers an empty
    // string.
    const int32_t chosen = Chosen[size_t(i)];
    if (chosen < 0 || size_t(chosen) >= values.size())
        return std::string();
    return values[size_t(chosen)];
}

void TMenuTable::Input(const TKeyBlock& block)
{
    if (Count <= 0)
        return;
    // A cursor set from outside the table would index past the rows.
    if (Cursor < 0 || Cursor >= Count)
        Cursor = 0;

    // With no values n is 0, and the n > 0 tests below keep the modulo from dividing by zero.
    const int32_t n = int32_t(Choices[size_t(Cursor)].size());
    int32_t& chosen = Chosen[size_t(Cursor)];
    if (chosen < 0 || chosen >= n)
        chosen = 0;
    // One move per call, up and down before the values. Adding Count first avoids a negative
    // remainder: up from row 0 of 3 gives (0 + 3 - 1) % 3 = 2.
    if (block.Button[kbUp]) {
        PlaySound(CursorSound);
        Cursor = (Cursor + Count - 1) % Count;
    } else if (block.Button[kbDown]) {
        PlaySound(CursorSound);
        Cursor = (Cursor + 1) % Count;
    } else if (n > 0 && block.Button[kbLeft]) {
        PlaySound(CursorSound);
        chosen = (chosen + n - 1) % n;
    } else if (n > 0 && block.Button[kbRight]) {
        PlaySound(CursorSound);
        chosen = (chosen + 1) % n;
    }

    if (block.Button[kbClick])
        PlaySound(ClickSound);
}
