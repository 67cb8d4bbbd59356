/*
 * Pins the exact text writeJson gives in its compact and pretty sorted styles, then checks typed
 * lookups through JsonObject on parsed text. What cannot be written must throw JsonEncodeError,
 * and what cannot be read as asked must throw JsonDecodeError.
 */
#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ostrel;

TEST(JsonWriter, CompactKeepsInsertionOrderAndEscapesSlashes)
{
    OrderedJson doc;
    doc["zeta"] = 1;
    doc["alpha"] = "a/b\"c\n";
    // The expected text shows the number forms: 2.0 loses its fraction and 1e-7 gets a two-digit
    // exponent.
    doc["list"] = OrderedJson::array({1.5, -0.25, 2.0, 1e-7});
    doc["empty"] = OrderedJson::object();
    EXPECT_EQ(writeJson(doc, JsonStyle::Compact),
              R"({"zeta":1,"alpha":"a\/b\"c\n","list":[1.5,-0.25,2,1e-07],"empty":{}})");
}

TEST(JsonWriter, PrettySortedIndentsAndSortsEveryLevel)
{
    OrderedJson doc;
    // "y" goes in before "x" here and "b" before "a", so both levels have to be reordered.
    doc["b"] = OrderedJson{{"y", true}, {"x", OrderedJson::array({1, 2})}};
    doc["a"] = OrderedJson::array();
    EXPECT_EQ(writeJson(doc, JsonStyle::PrettySorted),
              "{\n  \"a\" : [],\n  \"b\" : {\n    \"x\" : [\n      1,\n      2\n    ],\n    \"y\" : true\n  }\n}");
}

TEST(JsonWriter, NonFiniteNumbersFail)
{
    for (double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        OrderedJson doc{{"x", bad}};
        EXPECT_THROW(writeJson(doc, JsonStyle::Compact), JsonEncodeError);
    }
}

TEST(JsonWriter, ParsedDocumentsWriteBackByteForByte)
{
    // 1.0000000000000002 is the next double after 1 and needs all 17 digits; one digit fewer would
    // write it back as 1.
    const std::string text = R"({"t":0.1,"n":3,"s":"\/x","d":1.0000000000000002})";
    auto parsed = OrderedJson::parse(text);
    EXPECT_EQ(writeJson(parsed, JsonStyle::Compact), text);
}

TEST(JsonReader, TypedAccessAndFailures)
{
    auto doc = parseJson(R"({"i":2,"f":2.5,"w":3.0,"s":"x","n":null,"b":true,"a":[1]})");
    JsonObject object(doc);
    EXPECT_EQ(object.integer("i"), 2);
    EXPECT_EQ(object.integer("w"), 3);
    EXPECT_DOUBLE_EQ(object.number("i"), 2.0);
    // 2.5 has a fractional part and is refused as an integer, while 3.0 above is taken as 3.
    EXPECT_THROW(object.integer("f"), JsonDecodeError);
    EXPECT_THROW(object.string("i"), JsonDecodeError);
    EXPECT_FALSE(object.optionalString("n").has_value());
    EXPECT_FALSE(object.optionalString("missing").has_value());
    EXPECT_THROW(object.number("missing"), JsonDecodeError);
    EXPECT_THROW(object.optionalBoolean("s"), JsonDecodeError);
    EXPECT_EQ(object.array("a").size(), 1u);
}

TEST(JsonReader, RejectsBadSyntaxAndDeepNesting)
{
    EXPECT_THROW(parseJson("{\"a\":"), JsonDecodeError);
    EXPECT_THROW(parseJson(std::string(100000, '[')), JsonDecodeError);
    EXPECT_THROW(JsonObject(parseJson("[1]")), JsonDecodeError);
}
