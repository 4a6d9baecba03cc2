#include "platform/Resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The voices are carried inside the executable and found by name whatever its case.
TEST(ResourcesTest, VoicesAreFoundByNameWithoutRegardToCase)
{
    struct TCase {
        const char* Type;
        const char* Name;
    } cases[] = {{"WAVE", "bye"}, {"wave", "BYE"}, {"WAVE", "AngelBow"}, {"Wave", "angelbow"},
                 {"WAVE", "Ahya"}, {"WAVE", "onegai"}};
    for (const TCase& c : cases) {
        const TProgramResource* resource = FindProgramResource(c.Type, c.Name);
        ASSERT_NE(resource, nullptr) << c.Type << " " << c.Name;
        ASSERT_GT(resource->Size, 44u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource->Data), 4), "RIFF");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource->Data) + 8, 4), "WAVE");
    }
    EXPECT_EQ(FindProgramResource("WAVE", "nothing"), nullptr);
    EXPECT_EQ(FindProgramResource("MIDI", "bye"), nullptr);
    EXPECT_EQ(FindProgramResource("", ""), nullptr);
}

// The songs are carried the same way, each a Standard MIDI File with its loop point where the
// game reads it: a "Repeat=" text among the first 256 bytes.
TEST(ResourcesTest, SongsAreMidiFilesWithTheirLoopPointUpFront)
{
    const char* const songs[] = {"title",  "playerselect", "stage1", "stage2",  "stage2main", "stage5",
                                 "boss1", "bossbubble",   "pinch",  "ranking", "nameentry"};
    for (const char* name : songs) {
        const TProgramResource* resource = FindProgramResource("MIDI", name);
        ASSERT_NE(resource, nullptr) << name;
        const size_t size = resource->Size < 256 ? resource->Size : 256;
        const std::string head(reinterpret_cast<const char*>(resource->Data), size);
        EXPECT_EQ(head.compare(0, 4, "MThd"), 0) << name;
        const size_t found = head.find("Repeat=");
        ASSERT_NE(found, std::string::npos) << name;
        // The text's length byte stands just before it; the tick is the rest of the text.
        ASSERT_GE(found, 1u);
        const size_t length = static_cast<uint8_t>(head[found - 1]);
        ASSERT_GT(length, 7u) << name;
        ASSERT_LE(found + length, head.size()) << name;
        const std::string tick = head.substr(found + 7, length - 7);
        ASSERT_EQ(tick.find_first_not_of("0123456789"), std::string::npos) << name << ": " << tick;
        // Every song has a lead-in, so a loop point at 0 means the score lost its loop mark.
        EXPECT_GT(std::stol(tick), 0) << name;
        EXPECT_EQ(std::stol(tick) % 480, 0) << name << ": " << tick;
    }
}
