/*
 * Builds and searches a tree of menu items; each parent owns its children through pointers, so an
 * item keeps its address when more are added beside it.
 */
#include "platform/Menu.h"

TMenuItem* TMenuItem::Add(const std::string& name, const std::string& caption, std::function<void(TMenuItem*)> onClick)
{
    Items.emplace_back(new TMenuItem(name, caption));
    TMenuItem* item = Items.back().get();
    item->Owner = this;
    item->OnClick = std::move(onClick);
    return item;
}

void TMenuItem::SetChecked(bool checked)
{
    CheckedFlag = checked;
    // Unchecking stops here, so a radio group may end up with nothing checked.
    if (!checked || !RadioItem || !Owner)
        return;
    for (auto& sibling : Owner->Items) {
        if (sibling.get() != this && sibling->RadioItem && sibling->GroupIndex == GroupIndex)
            sibling->CheckedFlag = false;
    }
}

void TMenuItem::Click()
{
    if (Enabled && OnClick)
        OnClick(this);
}

TMenuItem* TMenuItem::Find(const std::string& name)
{
    if (Name == name)
        return this;
    // Depth first: of two items with the same name, the one in the earlier branch is found.
    for (auto& item : Items) {
        if (TMenuItem* found = item->Find(name))
            return found;
    }
    return nullptr;
}
