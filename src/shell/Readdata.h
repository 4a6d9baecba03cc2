// The game's text data files (enemy timetables, dialogue scripts) as one flat list of tokens:
// lines starting with '#' and empty lines are skipped, the rest is split at commas outside
// double quotes, with blanks outside quotes dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TReadData {
public:
    TReadData();
    virtual ~TReadData();

    // False when the file cannot be read (the tokens are then empty); otherwise the file's tokens
    // replace the old ones and reading starts again at the first.
    bool Load(const std::string& fileName);
    // The same rules over bytes already in memory.
    void LoadFromText(const char* text, size_t size);

    // The next token as a number; 0 with Failed set past the end or when it is no number (the
    // token is used up either way).
    double ReadNumber();
    // The next token; "" with Failed set past the end.
    std::string ReadString();

    int32_t Index = 0;
    std::vector<std::string> Tokens;
    bool Failed = false;  // the last read ran past the end or did not convert
};

// A number as the data files write it: optional sign, digits with an optional decimal point,
// optional exponent, blanks around it allowed; always a '.' whatever the locale. False (and 0)
// for anything else, including an empty text, "inf", "nan", hexadecimal and values beyond a double.
// Departs: the locale's own conversion would take "inf", "nan" and hexadecimal, and read "3.5"
// as 3 under a comma locale.
bool TextToNumber(const std::string& text, double& value);
