/*
 * Checks that parseJson accepts 64 levels of nesting and throws beyond that, counts brackets only
 * outside strings, and reads a 50000-element array.
 */
#include "model/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;

namespace {

std::string nested(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST(JsonReader, NestingLimit)
{
    EXPECT_NO_THROW(parseJson(nested(64)));
    EXPECT_THROW(parseJson(nested(65)), JsonDecodeError);
    // The enclosing object is a level too: 1 + 64 = 65.
    EXPECT_THROW(parseJson("{\"a\":" + nested(64) + "}"), JsonDecodeError);
}

TEST(JsonReader, BracketsInsideStringsAreNotNesting)
{
    const std::string brackets(200, '[');
    // 200 brackets would break the limit of 64 if string contents counted. The value of "t" ends
    // in an escaped backslash, so the quote after it closes the string.
    const auto doc = parseJson(R"({"s":")" + brackets + R"(\"[{","t":"\\"})");
    EXPECT_EQ(doc.at("s").get<std::string>(), brackets + "\"[{");
    EXPECT_EQ(doc.at("t").get<std::string>(), "\\");
    EXPECT_THROW(parseJson(R"({"s":"\"})"), JsonDecodeError);
}

TEST(JsonReader, LongArraysOfObjects)
{
    std::string text = "[";
    for (int i = 0; i < 50000; ++i)
        text += (i ? ",{\"t\":" : "{\"t\":") + std::to_string(i) + "}";
    text += "]";
    const auto doc = parseJson(text);
    ASSERT_EQ(doc.size(), 50000u);
    EXPECT_EQ(doc.back().at("t").get<int>(), 49999);
}
