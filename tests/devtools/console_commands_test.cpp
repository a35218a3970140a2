// The command registry through ConsoleCommands: overloads told apart by their parameters,
// typed parameters read from text (numbers, booleans, 2-vectors, lists, quoted text, a type
// of our own), nested commands, class-level methods, the error texts of an unknown name and of
// parameters no overload takes, help, and the methods a provider cannot offer.
#include <gtest/gtest.h>

#include "devtools/ConsoleCommands.h"
#include "devtools/GMCommand.h"
#include "engine/core/Log.h"
#include "engine/render/Quality.h"

using namespace Brantle::GMConsole;

namespace {

enum class Fruit { Apple, Pear };

}  // namespace

// Turns one parameter word into a Fruit, whatever its case. An empty result means the word does
// not fit, so "pick plum" ends in the no-match error instead of a wrong fruit. This has to stand
// outside the unnamed namespace, which does not enclose TextConverter, and before Tools registers
// Pick, since a template may not be specialised after its first use.
template <>
struct Brantle::GMConsole::TextConverter<Fruit> {
    static constexpr const char* name = "Fruit";
    static std::optional<Fruit> parse(std::string_view text) {
        if (detail::equalsNoCase(text, "apple")) return Fruit::Apple;
        if (detail::equalsNoCase(text, "pear")) return Fruit::Pear;
        return std::nullopt;
    }
};

namespace {

// Must stay without a TextConverter: the tests of unknown names and of the warning need a method
// whose parameter no text can give.
struct Unreadable {};

// The provider behind the Registry tests. Its answers are shaped so that the text alone shows
// which overload ran and with what. The counter goes up in Echo and Touch alone, so a zero speaks
// for these two.
struct Tools {
    static constexpr const char* kCommandClassName = "Tools";
    int calls = 0;

    std::string Echo(std::string text) { ++calls; return "echo:" + text; }
    std::string Add(int a, int b) { return std::to_string(a + b); }
    std::string Add(float a, float b) { return "float " + detail::resultText(double(a + b)); }
    std::string Add(std::string a, std::string b) { return a + b; }
    bool Flip(bool on) { return !on; }
    double Length(engine::Vec2 v) { return v.length(); }
    std::string Sum(std::vector<int> values) {
        int total = 0;
        for (int v : values) total += v;
        return std::to_string(total) + " of " + std::to_string(values.size());
    }
    std::string Pick(Fruit f) { return f == Fruit::Apple ? "apple" : "pear"; }
    void Touch() { ++calls; }
    std::string Hidden(Unreadable) { return "never"; }
    std::string ToString() { return "object"; }
    static std::string Version() { return "v7"; }

    // The order of the Add lines matters. The words 2 and 3 can be read as ints, floats or
    // strings, and the overload registered first wins, giving "5"; with the string one in front
    // the answer would be "23". Each cast picks one member of the overloaded three, which
    // &Tools::Add by itself leaves open.
    static void DescribeCommands(CommandTable<Tools>& t) {
        t.method("Echo", &Tools::Echo, "Says the text back", {"text"});
        t.method("Add", static_cast<std::string (Tools::*)(int, int)>(&Tools::Add), "Adds whole numbers", {"a", "b"});
        t.method("Add", static_cast<std::string (Tools::*)(float, float)>(&Tools::Add), "Adds numbers", {"a", "b"});
        t.method("Add", static_cast<std::string (Tools::*)(std::string, std::string)>(&Tools::Add), "Joins texts");
        t.method("Flip", &Tools::Flip, "Not", {"on"});
        t.method("Length", &Tools::Length, "A vector's length", {"v"});
        t.method("Sum", &Tools::Sum, "Adds a list", {"values"});
        t.method("Pick", &Tools::Pick, "A fruit", {"fruit"});
        t.method("Touch", &Tools::Touch, "Counts a call");
        // Registered like the rest, yet dropped when the provider is added, as nothing converts
        // text to Unreadable; afterwards the name is simply unknown.
        t.method("Hidden", &Tools::Hidden, "Takes what text cannot be");
        t.method("ToString", &Tools::ToString, "Left out like the object's own methods");
        t.staticMethod("Version", &Tools::Version, "The tools' version", {}, "A class-level method");
    }
};

class Registry : public ::testing::Test {
protected:
    // The registry is static and outlives a test, so it is emptied on both sides of each one.
    // TearDown clears it while tools, whose address it was given, still exists.
    void SetUp() override {
        engine::Log::setEchoToStderr(false);
        ConsoleCommands::Clear();
        ConsoleCommands::AddCommandProvider(&tools);
    }
    void TearDown() override {
        ConsoleCommands::Clear();
        engine::Log::setEchoToStderr(true);
    }
    std::string run(std::string_view command) { return ConsoleCommands::ExecuteCommand(command, &tools); }
    Tools tools;
};

// Results come back as text: a bool as True or False, a double without needless decimals (the
// length of [3, 4] is the root of 9 + 16, so "5"), nothing as an empty text. In add (add 1 2) (add
// 3 4) the inner commands answer "3" and "7", which are then read as ints for the outer one.
TEST_F(Registry, CommandsRunWithTheirParametersReadIntoTheirTypes) {
    struct Case {
        const char* command;
        const char* result;
    };
    for (const Case c : {
             Case{"echo hello", "echo:hello"},
             Case{"ECHO \"two words\"", "echo:two words"},
             Case{"echo \"say \\\"hi\\\"\"", "echo:say \"hi\""},
             Case{"   echo    padded   ", "echo:padded"},
             Case{"add 2 3", "5"},           // the int overload comes first
             Case{"add 2.5 1", "float 3.5"},  // ints do not take 2.5: the float one does
             Case{"add ab cd", "abcd"},
             Case{"add -4 +1", "-3"},
             Case{"flip true", "False"},
             Case{"flip OFF", "True"},
             Case{"flip 1", "False"},
             Case{"length [3, 4]", "5"},
             Case{"length {6 8}", "10"},
             Case{"length 0,2", "2"},
             Case{"sum [1, 2, 3]", "6 of 3"},
             Case{"sum {4 5}", "9 of 2"},
             Case{"sum []", "0 of 0"},
             Case{"pick Pear", "pear"},
             Case{"touch", ""},
             Case{"echo (add 1 2)", "echo:3"},              // nested: run first, its result stands in
             Case{"add (add 1 2) (add 3 4)", "10"},
             Case{"echo (echo (add 20 22))", "echo:echo:42"},
             Case{"tools.version", "v7"},                     // class.method
             Case{"version", "v7"},
         })
        EXPECT_EQ(run(c.command), c.result) << c.command;
}

// ExecuteCommand answers a failure with a text. The name in it is in lower case, as NoPe shows,
// and in [[1]] the outer brackets belong to the message, the inner ones to the typed group. One
// number does not fill a 2-vector, and nan is not taken as a number. For echo (nope) the inner
// name is reported, because the nested command runs before echo does.
TEST_F(Registry, UnknownNamesAndUnmatchedParametersGiveTheErrorTexts) {
    struct Case {
        const char* command;
        const char* result;
    };
    for (const Case c : {
             Case{"nope", "ERROR: Unknown command \"nope\""},
             Case{"NoPe 1 2", "ERROR: Unknown command \"nope\""},
             Case{"tostring", "ERROR: Unknown command \"tostring\""},
             Case{"hidden x", "ERROR: Unknown command \"hidden\""},
             Case{"", "ERROR: Unknown command \"\""},
             Case{"tools.nothing", "ERROR: Unknown command \"tools.nothing\""},
             Case{"echo", "ERROR: Could not find matching parameter list for command \"echo\" with parameters []."},
             Case{"echo a b", "ERROR: Could not find matching parameter list for command \"echo\" with parameters [a, b]."},
             Case{"flip maybe", "ERROR: Could not find matching parameter list for command \"flip\" with parameters [maybe]."},
             Case{"length [1]", "ERROR: Could not find matching parameter list for command \"length\" with parameters [[1]]."},
             Case{"sum [1, x]", "ERROR: Could not find matching parameter list for command \"sum\" with parameters [[1, x]]."},
             Case{"pick plum", "ERROR: Could not find matching parameter list for command \"pick\" with parameters [plum]."},
             Case{"length [1, nan]", "ERROR: Could not find matching parameter list for command \"length\" with parameters [[1, nan]]."},
             Case{"echo (nope)", "ERROR: Unknown command \"nope\""},
             Case{"echo \"open", "ERROR: The quote of \"open is not closed"},
             Case{"echo [1, 2", "ERROR: The bracket of [1, 2 is not closed"},
         })
        EXPECT_EQ(run(c.command), c.result) << c.command;
    EXPECT_EQ(tools.calls, 0);  // nothing ran
    // Execute is the throwing form: a caller has to catch what ExecuteCommand would have turned
    // into an error text.
    EXPECT_THROW(ConsoleCommands::Execute("nope", &tools), ConsoleCommandException);
}

// A token is either a text or a nested command still to be run. Quotes are taken off, while square
// and curly brackets stay in the text. Of the round brackets just the outer pair goes: (inner
// (deep)) leaves "inner (deep)", with its own nested command still unsplit.
TEST_F(Registry, SplitParamsKeepsGroupsWholeAndMarksNestedCommands) {
    const auto tokens = ConsoleCommands::SplitParams("  cmd \"a b\" [1, [2, 3]] {x y} (inner (deep)) last ");
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(std::get<std::string>(tokens[0]), "cmd");
    EXPECT_EQ(std::get<std::string>(tokens[1]), "a b");
    EXPECT_EQ(std::get<std::string>(tokens[2]), "[1, [2, 3]]");
    EXPECT_EQ(std::get<std::string>(tokens[3]), "{x y}");
    EXPECT_EQ(std::get<ConsoleCommandWrapper>(tokens[4]).command, "inner (deep)");
    EXPECT_EQ(std::get<std::string>(tokens[5]), "last");
    EXPECT_TRUE(ConsoleCommands::SplitParams("   ").empty());
}

TEST_F(Registry, MethodsWithoutAConversionAreLeftOutInOneWarning) {
    // The warning is written while a provider is being added, which SetUp has already done, so the
    // capture opens first and the provider is added afresh under it.
    engine::LogCapture log;
    ConsoleCommands::Clear();
    ConsoleCommands::AddCommandProvider(&tools);
    const auto warnings = log.lines("WARNING!");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("WARNING!\n\nThe following console methods contain parameters with no supported "
                                "conversion:\n\n", 0),
              0u);
    EXPECT_NE(warnings[0].find("Tools.Hidden(unsupported)"), std::string::npos);
    EXPECT_TRUE(ConsoleCommands::GetCommand("hidden").empty());
    EXPECT_EQ(ConsoleCommands::GetCommand("ADD").size(), 3u);  // adding again did not double them
}

// Positions within the one help text prove the order, Add before Echo before Version. An entry is
// the signature, then the description and the longer detail on lines of their own; C++ types go by
// console names, such as int[] for a vector of int.
TEST_F(Registry, HelpListsEveryCommandSortedAndOneCommandUnderALongLine) {
    const std::string all = ConsoleCommands::GetAllCommandHelps();
    EXPECT_EQ(all.rfind("-----------------------\n", 0), 0u);
    const size_t add = all.find("> Add(int a, int b)\n    Adds whole numbers\n");
    const size_t echo = all.find("> Echo(string text)\n    Says the text back\n");
    const size_t version = all.find("> Version()\n    The tools' version\n    A class-level method\n");
    ASSERT_NE(add, std::string::npos);
    ASSERT_NE(echo, std::string::npos);
    ASSERT_NE(version, std::string::npos);
    EXPECT_LT(add, echo);
    EXPECT_LT(echo, version);
    EXPECT_NE(all.find("> Sum(int[] values)"), std::string::npos);
    EXPECT_NE(all.find("> Length(Vector2 v)"), std::string::npos);

    const std::string one = ConsoleCommands::GetCommandHelp("add");
    EXPECT_EQ(one.rfind("--------------------------------", 0), 0u);
    EXPECT_NE(one.find("> Add(float a, float b)"), std::string::npos);
    EXPECT_EQ(one.find("Echo"), std::string::npos);
    EXPECT_EQ(ConsoleCommands::GetCommandHelp("nope"), "Command \"nope\" not found.");
}

TEST_F(Registry, ExecuteCommandLogsWhatItRunsOnTheLastProvider) {
    engine::LogCapture log;
    EXPECT_EQ(ConsoleCommands::ExecuteCommand("echo hi"), "echo:hi");
    EXPECT_EQ(log.lines("Execute:"), (std::vector<std::string>{"Execute:echo hi"}));
}

// The game's own provider.
class GMCommands : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::setEchoToStderr(false);
        ConsoleCommands::Clear();
        ConsoleCommands::AddCommandProvider(&gm);
    }
    void TearDown() override {
        // The quality level belongs to the renderer, not to gm, so a lowered one would otherwise
        // last into the next test, which may count on starting at High (3).
        engine::Quality::setLevel(engine::Quality::kDefaultLevel);
        ConsoleCommands::Clear();
        engine::Log::setEchoToStderr(true);
    }
    GMCommand gm;
};

// Two refusals are told apart. The 9 reads well as an int, so the method runs and itself answers
// that there is no such level; "high" is no int, so no overload fits and the method is not
// reached.
TEST_F(GMCommands, QualitySetsTheRendererLevelAndAnswersItsNameAndNumber) {
    EXPECT_EQ(ConsoleCommands::ExecuteCommand("checkquality"), "High (3)");
    EXPECT_EQ(ConsoleCommands::ExecuteCommand("quality 2"), "Quality now set to: Medium (2)");
    EXPECT_EQ(engine::Quality::level(), 2);
    EXPECT_FLOAT_EQ(engine::Quality::particleDensity(), 0.75f);
    EXPECT_EQ(ConsoleCommands::ExecuteCommand("Quality 0"), "Quality now set to: Lowest (0)");
    EXPECT_FALSE(engine::Quality::vsyncAt(0));
    // A level that does not exist is refused and changes nothing.
    EXPECT_EQ(ConsoleCommands::ExecuteCommand("quality 9"), "Quality level 9 does not exist (0 to 3); it stays Lowest (0)");
    EXPECT_EQ(engine::Quality::level(), 0);
    EXPECT_EQ(ConsoleCommands::ExecuteCommand("quality high"),
              "ERROR: Could not find matching parameter list for command \"quality\" with parameters [high].");
}

TEST_F(GMCommands, HelpNamesEveryCommandOfTheConsole) {
    const std::string help = ConsoleCommands::ExecuteCommand("help");
    for (const char* name : {"> AdsBanner()", "> AdsFull()", "> AdsReward()", "> CheckQuality()", "> Help()",
                             "> Help(string command)", "> InitAds()", "> Quality(int value)"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
    // The nested command runs first, and its answer "High (3)" goes to help as one parameter
    // despite the space, so help looks for a command of that name. Split at the space it would be
    // two parameters, which neither form of Help takes.
    EXPECT_EQ(ConsoleCommands::ExecuteCommand("help (checkquality)"), "Command \"High (3)\" not found.");
    EXPECT_NE(ConsoleCommands::ExecuteCommand("help quality").find("> Quality(int value)"), std::string::npos);
}

}  // namespace
