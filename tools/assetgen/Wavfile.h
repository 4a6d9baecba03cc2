// RIFF WAVE files: the one form the game plays (16-bit PCM, canonical 44-byte header) and a
// reader for what other programs write.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TWave {
    int Channels = 1;
    int SampleRate = 44100;
    std::vector<int16_t> Samples; // interleaved frames
};

// Writes mono 16-bit PCM. Answers "" or what went wrong.
std::string WriteWave(const std::string& path, int sampleRate, const std::vector<int16_t>& samples);

// Reads 16-bit PCM. Every chunk size is checked against the bytes at hand, so a damaged file is
// an error, never a read past the end.
bool ParseWave(const std::string& bytes, TWave& wave, std::string& error);
bool ReadWave(const std::string& path, TWave& wave, std::string& error);
