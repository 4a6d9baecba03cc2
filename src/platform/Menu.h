// The window's menu as a model: items with captions, radio groups, check marks and handlers.
// The window draws it; the game builds it and reacts to clicks.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMenuItem {
public:
    TMenuItem(const std::string& name, const std::string& caption) : Name(name), Caption(caption) {}
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    // Adds a child item and answers it.
    TMenuItem* Add(const std::string& name, const std::string& caption, std::function<void(TMenuItem*)> onClick = nullptr);

    // Checking a radio item unchecks the other radio items of its group among its siblings.
    void SetChecked(bool checked);
    bool Checked() const { return CheckedFlag; }

    // Runs the handler, as a click on an enabled item does.
    void Click();

    // The item of that name here or below; null when there is none.
    TMenuItem* Find(const std::string& name);

    int Count() const { return int(Items.size()); }
    TMenuItem* Item(int i) const { return Items[size_t(i)].get(); }
    TMenuItem* Parent() const { return Owner; }

    std::string Name;
    std::string Caption;
    bool Enabled = true;
    bool RadioItem = false;
    int GroupIndex = 0;
    std::function<void(TMenuItem*)> OnClick;

private:
    std::vector<std::unique_ptr<TMenuItem>> Items;
    TMenuItem* Owner = nullptr;
    bool CheckedFlag = false;
};

// The menu bar: its items are the bar's captions.
class TMainMenu : public TMenuItem {
public:
    explicit TMainMenu(const std::string& name) : TMenuItem(name, std::string()) {}
};
