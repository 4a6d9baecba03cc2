// Runs a test in another current folder, and goes back at its end.
#pragma once
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

class TCurrentFolder {
public:
    explicit TCurrentFolder(const std::string& folder)
    {
        char* here = getcwd(nullptr, 0);
        Saved = here ? here : ".";
        free(here);
        Entered = chdir(folder.c_str()) == 0;
    }
    ~TCurrentFolder()
    {
        if (chdir(Saved.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << Saved;
    }
    TCurrentFolder(const TCurrentFolder&) = delete;
    TCurrentFolder& operator=(const TCurrentFolder&) = delete;
    bool Entered;

private:
    std::string Saved;
};
