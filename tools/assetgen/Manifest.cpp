/*
 * Turns the manifest text into entries, one per line that holds words, and multiplies those that
 * stand for a series. ReadManifest splits each line, checks its shape and stops at the first bad
 * one; what a kind or an option means is left to the caller. ExpandSeries takes such a list and
 * returns a new one, reading the frame count through IntOption, which falls back to a default.
 */
#include "Manifest.h"

#include <fstream>
#include <sstream>

std::string TManifestEntry::Option(const std::string& key, const std::string& def) const
{
    auto it = Options.find(key);
    return it == Options.end() ? def : it->second;
}

int TManifestEntry::IntOption(const std::string& key, int def) const
{
    auto it = Options.find(key);
    if (it == Options.end())
        return def;
    try {
        return std::stoi(it->second);
    } catch (...) {
        return def;
    }
}

// Entries are appended; after a failure the list still holds those of the lines above the bad one.
bool ReadManifest(const std::string& fileName, std::vector<TManifestEntry>& entries, std::string& error)
{
    std::ifstream in(fileName);
    if (!in) {
        error = fileName + ": cannot be read";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        size_t hash = line.find('#');
        std::string text = hash == std::string::npos ? line : line.substr(0, hash);
        std::istringstream words(text);
        TManifestEntry entry;
        std::string size;
        if (!(words >> entry.Kind))
            continue;
        if (!(words >> entry.Output >> size >> entry.Source)) {
            error = fileName + ":" + std::to_string(number) + ": needs kind, output, size and source";
            return false;
        }
        // Without an 'x', find gives npos, x + 1 wraps to 0 and both conversions read the whole
        // text; the npos test below then refuses it. A failed conversion sets x to npos to end in
        // the same message.
        if (size != "-") {
            size_t x = size.find('x');
            try {
                entry.Width = std::stoi(size.substr(0, x));
                entry.Height = std::stoi(size.substr(x + 1));
            } catch (...) {
                x = std::string::npos;
            }
            if (x == std::string::npos || entry.Width <= 0 || entry.Height <= 0) {
                error = fileName + ":" + std::to_string(number) + ": size must be WIDTHxHEIGHT or -";
                return false;
            }
        }
        std::string option;
        while (words >> option) {
            size_t eq = option.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = fileName + ":" + std::to_string(number) + ": option '" + option + "' is not key=value";
                return false;
            }
            // Split at the first '=', so a value may hold more of them or be empty; a repeated key
            // keeps its last value.
            entry.Options[option.substr(0, eq)] = option.substr(eq + 1);
        }
        entry.Line = number;
        entry.Text = text;
        entries.push_back(entry);
    }
    return true;
}

std::vector<TManifestEntry> ExpandSeries(const std::vector<TManifestEntry>& entries)
{
    std::vector<TManifestEntry> result;
    for (const TManifestEntry& entry : entries) {
        int count = entry.IntOption("series", 0);
        if (count <= 0) {
            result.push_back(entry);
            continue;
        }
        size_t dot = entry.Output.rfind('.');
        // With series=2, bmp/a.bmp gives bmp/a00.bmp and bmp/a01.bmp. Without a dot, substr(0,
        // npos) takes the whole name and the extension is empty.
        std::string base = entry.Output.substr(0, dot);
        std::string extension = dot == std::string::npos ? std::string() : entry.Output.substr(dot);
        for (int j = 0; j < count; j++) {
            TManifestEntry frame = entry;
            frame.Output = base + "0" + std::to_string(j) + extension;
            size_t mark = frame.Source.find("{j}");
            if (mark != std::string::npos)
                frame.Source.replace(mark, 3, std::to_string(j));
            frame.Options.erase("series");
            frame.Options["frame"] = std::to_string(j);
            // The frames share one manifest line; the suffix makes their Text differ.
            frame.Text = entry.Text + " frame=" + std::to_string(j);
            result.push_back(frame);
        }
    }
    return result;
}
