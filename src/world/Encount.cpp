#include "world/Encount.h"

#include "shell/Readdata.h"

#include <algorithm>
#include <cmath>

namespace {

// Departs: A stage has a few hundred entries; a record asking for millions of copies would stall the
// stage start and eat memory, so reading stops here.
const size_t MaxEntries = 65536;
// Positions are kept in 1/128 px and must stay inside an int32.
const double MaxPixels = 16777215.0;

const TEncount Terminator = {-1, 1, 0, 0, 0};

// Truncated toward zero; false for a value an int32 cannot hold.
bool ToInt32(double value, double limit, int32_t& out)
{
    if (!(std::fabs(value) < limit + 1.0))
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

void TEncountTable::Load(const std::string& key)
{
    Cursor = 0;
    Clock = 0;
    SkipAt = -1;
    if (key == Key)
        return;
    Key = key;
    ReadFile("data\\enc_" + key + ".txt");
}

void TEncountTable::ReadFile(const std::string& fileName)
{
    Entries.clear();
    TReadData reader;
    if (reader.Load(fileName)) {
        int32_t base = 0;
        while (Entries.size() < MaxEntries) {
            // Departs: The seven numbers stand or fall together: one bad number ends the list.
            double number[7];
            bool failed = false;
            for (double& n : number) {
                n = reader.ReadNumber();
                failed = failed || reader.Failed;
            }
            TEncount entry;
            int32_t count = 0, interval = 0, x = 0, y = 0;
            if (failed || !ToInt32(number[0], INT32_MAX, entry.Kind) ||
                !ToInt32(number[1] + base, INT32_MAX, entry.Time) || !ToInt32(number[2], MaxPixels, x) ||
                !ToInt32(number[3], MaxPixels, y) || !ToInt32(number[4], INT32_MAX, entry.Param) ||
                !ToInt32(number[5], INT32_MAX, count) || !ToInt32(number[6], INT32_MAX, interval) || count < 1)
                break;
            entry.X = x * 128;
            entry.Y = y * 128;
            Entries.push_back(entry);
            for (int32_t d = 1; d < count && Entries.size() < MaxEntries; d++) {
                const int64_t time = int64_t(entry.Time) + int64_t(d) * interval;
                if (time < INT32_MIN || time > INT32_MAX)
                    break;
                TEncount copy = entry;
                copy.Time = int32_t(time);
                Entries.push_back(copy);
            }
            base = entry.Time;
        }
        // Departs: Entries due on one frame keep their file order: it decides record indices and draws.
        std::stable_sort(Entries.begin(), Entries.end(),
            [](const TEncount& a, const TEncount& b) { return a.Time < b.Time; });
    }
    Entries.push_back(Terminator);
}

void TEncountTable::Tick()
{
    Clock++;
    if (Clock == SkipAt)
        Clock = Entries[size_t(Cursor)].Time;
}

bool TEncountTable::IsDue()
{
    const TEncount& next = Entries[size_t(Cursor)];
    if (Clock >= next.Time && next.Kind >= 0) {
        SkipAt = -1;
        return true;
    }
    return false;
}

void TEncountTable::TakeEntry(TEncount& entry)
{
    entry = Entries[size_t(Cursor)];
    if (size_t(Cursor) + 1 < Entries.size())
        Cursor++;
}

void TEncountTable::ArmSkip()
{
    if (SkipAt == -1)
        SkipAt = Clock + 50;
}
