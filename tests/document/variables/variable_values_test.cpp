/*
 * Runs small tables of JSON text through the variable helpers and compares what comes back.
 * Coercion either yields a value of the requested type or an empty optional, and the rows pin down
 * which conversions are accepted. The remaining tests follow a type name to its label and starting
 * value, a property name to its binding and the value written through it, and a prefix to a fresh
 * id. Nothing is shared between tests, so each table can grow on its own.
 */
#include "document/variables/variable_values.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zuv::doc;

TEST(VariableValues, CoercionByType) {
    struct Row {
        VariableType type;
        const char* input;    // JSON text
        const char* expected; // JSON text, or nullptr when invalid
    };
    // Colours need a hash and 3, 6 or 8 hex digits, and keep their letter case; 4 digits are
    // refused. Number text may have spaces around it, so " 2.5 " gives 2.5, but "12px" fails
    // because the whole text has to be numeric. Strings accept numbers but not booleans, and
    // booleans accept the text "false" but not the number 1.
    const std::vector<Row> rows = {
        {VariableType::Color, R"("#abc")", R"("#abc")"},
        {VariableType::Color, R"("#A1B2C3")", R"("#A1B2C3")"},
        {VariableType::Color, R"("#a1b2c3d4")", R"("#a1b2c3d4")"},
        {VariableType::Color, R"("#abcd")", nullptr},
        {VariableType::Color, R"("abc")", nullptr},
        {VariableType::Color, R"("#ggg")", nullptr},
        {VariableType::Color, "12", nullptr},
        {VariableType::Number, "12", "12"},
        {VariableType::Number, R"("12")", "12"},
        {VariableType::Number, R"(" 2.5 ")", "2.5"},
        {VariableType::Number, R"("12px")", nullptr},
        {VariableType::Number, "true", nullptr},
        {VariableType::Number, "null", nullptr},
        {VariableType::String, R"("hi")", R"("hi")"},
        {VariableType::String, "3", R"("3")"},
        {VariableType::String, "1.5", R"("1.5")"},
        {VariableType::String, "false", nullptr},
        {VariableType::Boolean, "true", "true"},
        {VariableType::Boolean, R"("false")", "false"},
        {VariableType::Boolean, R"("yes")", nullptr},
        {VariableType::Boolean, "1", nullptr},
    };
    for (const Row& r : rows) {
        Json in = Json::parse(r.input);
        auto out = coerceVariableValue(r.type, &in);
        if (!r.expected) {
            EXPECT_FALSE(out.has_value()) << r.input;
        } else {
            // Stops the test before the dereference below, which would be undefined on an empty
            // optional.
            ASSERT_TRUE(out.has_value()) << r.input;
            EXPECT_EQ(*out, Json::parse(r.expected)) << r.input;
        }
    }
    // A null pointer is a different input from the JSON null in the table; both give no value.
    EXPECT_FALSE(coerceVariableValue(VariableType::Number, nullptr).has_value());
}

TEST(VariableValues, TypesAndLabels) {
    struct Row {
        const char* name;
        const char* label;
        const char* starting; // JSON text
    };
    const std::vector<Row> rows = {{"color", "Color", R"("#000000")"},
                                   {"number", "Number", "0"},
                                   {"string", "Text", R"("")"},
                                   {"boolean", "Boolean", "false"}};
    for (const Row& r : rows) {
        Json name = r.name;
        auto t = parseVariableType(&name);
        ASSERT_TRUE(t.has_value()) << r.name;
        EXPECT_EQ(variableTypeName(*t), r.name);
        EXPECT_EQ(variableTypeLabel(*t), r.label);
        EXPECT_EQ(defaultVariableValue(*t), Json::parse(r.starting));
    }
    Json bad = "colour";
    EXPECT_FALSE(parseVariableType(&bad).has_value());
}

TEST(VariableValues, BindingClamps) {
    struct Row {
        const char* property;
        const char* value;
        const char* written;
    };
    // Opacity is held at both ends, so 3 becomes 1 and -1 becomes 0. Lengths are only raised to 0:
    // padding of 1e9 passes unchanged, as do colours and text.
    const std::vector<Row> rows = {
        {"opacity", "3", "1"},        {"opacity", "-1", "0"},
        {"opacity", "0.5", "0.5"},    {"cornerRadius", "-4", "0"},
        {"cornerRadius", "40", "40"}, {"gap", "-1", "0"},
        {"padding", "1e9", "1e9"},    {"fill", R"("#fff")", R"("#fff")"},
        {"text", R"("x")", R"("x")"},
    };
    for (const Row& r : rows) {
        // The lookup returns a pointer that is null for a property without a binding, as "width"
        // shows below.
        const BindingField* b = bindingForProperty(r.property);
        ASSERT_NE(b, nullptr) << r.property;
        EXPECT_EQ(valueForBinding(*b, Json::parse(r.value)), Json::parse(r.written)) << r.property;
    }
    EXPECT_EQ(bindingForProperty("width"), nullptr);
}

TEST(VariableValues, NewIdsCarryTheirPrefix) {
    for (const char* prefix : {"collection:", "mode:", "variable:"}) {
        std::string a = newVariablesId(prefix), b = newVariablesId(prefix);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(a.rfind(prefix, 0), 0u);
        // Exactly 36 characters follow the prefix, so a "mode:" id has 5 + 36 = 41.
        EXPECT_EQ(a.size(), std::string(prefix).size() + 36);
        EXPECT_NE(a, b);
    }
}
