// The rows of a menu screen: a caption per row, its values to choose from, whether it can be
// decided, and the cursor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TKeyBlock;

class TMenuTable {
public:
    TMenuTable();
    virtual ~TMenuTable();

    void Clear();
    void AddItem(const std::string& caption);
    // Both act on the last row, and do nothing without one.
    void AddChoice(const std::string& text);
    // Ignored unless i names one of the last row's values.
    void SetChoice(int32_t i);
    // The captions alone; only for tables whose rows have no values and are all enabled.
    void SortItems();
    // Rows outside the table give an empty string.
    std::string GetItemText(int32_t i) const;
    std::string GetChoiceText(int32_t i) const;
    // One frame of the auto-repeat block: moves the cursor or the value, and plays the sounds.
    void Input(const TKeyBlock& block);

    std::vector<std::string> Captions;
    std::vector<std::vector<std::string>> Choices;
    std::vector<bool> Enabled;
    int32_t Count;
    int32_t Cursor;
    std::vector<int32_t> Chosen;
};
