/*
 * Checks that SavedViewReferences finds the string references in a saved view's JSON payload and
 * edits them in place on the original text. Each case gives find() a payload, renames or removes
 * references by index, may append one id to "selected", then compares payload() byte for byte with
 * the expected text and checks that it still parses as JSON. The second test gives find() payloads
 * it must refuse.
 */
#include "AnatomyCore/Database/Internal/SavedViewReferences.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

using namespace morvena;

// A saved view's references edited on its own bytes: renamed where an id
// moves, removed with their comma where none is left, added at a list's end.
// Everything else, spacing and escapes included, stays as it was written.
TEST(SavedViewReferences, editsOnlyTheReferencesAndKeepsTheRestByteForByte)
{
    const struct {
        const char* payload;
        std::map<std::string, std::string> renamed; // "" removes
        const char* appended; // to "selected"
        const char* expected;
    } cases[] = {
        {R"({"hiddenStructures":["a", "b" ,"c"],"x":1})", {{"b", ""}}, "",
            R"({"hiddenStructures":["a", "c"],"x":1})"},
        {R"({"hiddenStructures":["a","b","c","d"]})", {{"a", ""}, {"c", ""}, {"d", ""}}, "",
            R"({"hiddenStructures":["b"]})"},
        {R"({"hiddenStructures":[ "a" , "b" ]})", {{"a", ""}, {"b", ""}}, "", R"({"hiddenStructures":[  ]})"},
        {R"({"selected":["caf\u00e9",7,"b"], "ghost":"a"})", {{"café", "cafe_2"}, {"b", ""}}, "n",
            R"({"selected":["cafe_2",7,"n"], "ghost":"a"})"},
        {R"({"selected":[],"isolatedStructures":["x\"y"]})", {{"x\"y", "z"}}, "n",
            R"({"selected":["n"],"isolatedStructures":["z"]})"},
        {R"({"selected":["a"],"nested":{"selected":["a"]},"selected":["a"]})", {{"a", "b"}}, "c",
            R"({"selected":["b"],"nested":{"selected":["a"]},"selected":["b","c"]})"},
    };
    for (const auto& [payload, renamed, appended, expected] : cases) {
        auto references = SavedViewReferences::find(payload);
        ASSERT_TRUE(references) << payload;
        // Removing does not shift later indices, as the second case shows. References a,b,c,d with
        // a, c and d removed leave "b" only if i still reaches 3 after two removals, so
        // references() keeps its size.
        for (std::size_t i = 0; i < references->references().size(); ++i) {
            const auto found = renamed.find(references->references()[i].id);
            if (found == renamed.end())
                continue;
            if (found->second.empty())
                references->remove(i);
            else
                references->rename(i, found->second);
        }
        // names() is false before append() and true after, so it must see the edit just made.
        if (*appended != '\0') {
            EXPECT_FALSE(references->names("selected", appended));
            EXPECT_TRUE(references->append("selected", appended));
            EXPECT_TRUE(references->names("selected", appended));
        }
        EXPECT_EQ(references->payload(), expected);
        // Every edit, including emptying a list to "[  ]", must leave JSON that a strict parser
        // accepts.
        EXPECT_TRUE(nlohmann::json::accept(references->payload())) << payload;
    }
}

TEST(SavedViewReferences, aPayloadThatIsNoViewStateIsLeftUnchecked)
{
    // Seventy nested arrays: find() must refuse a payload nested this deep.
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    for (const auto& payload : std::vector<std::string> {
             "", "{", "[\"a\"]", "\"a\"", "{\"selected\":[\"a\"]} x", "{\"a\":" + deep + "}"})
        EXPECT_FALSE(SavedViewReferences::find(payload)) << payload;
    // A view state with no "selected" list gets none created, so append() fails.
    EXPECT_FALSE(SavedViewReferences::find(R"({"ghost":true})")->append("selected", "a"));
}
