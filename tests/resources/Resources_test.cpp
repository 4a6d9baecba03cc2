#include "platform/Resource.h"

#include <gtest/gtest.h>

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
