// The command registry. Sections: text helpers and conversions, registration, reading a
// command line, running a command, help.
#include "devtools/ConsoleCommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "engine/core/Log.h"

namespace Brantle::GMConsole {

// ---------------------------------------------------------------------------------------
// Text helpers and conversions
// ---------------------------------------------------------------------------------------

namespace detail {

// isspace is undefined for negative values, which a plain char can hold for non-ASCII bytes, hence
// the cast.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Returns a view into the caller's text, so it is valid only as long as that text is. Text made
// only of spaces gives an empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal is given no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Registration and lookup both build their map keys with this, which is what makes command names
// match in any case.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// The 0 for any other character lets callers use the result directly as the test for an opening
// bracket.
char closerOf(char open) {
    switch (open) {
        case '[': return ']';
        case '{': return '}';
        case '(': return ')';
        default: return 0;
    }
}

// The length of the bracketed group that text begins with (brackets of any kind counted,
// quoted text skipped), or none when it does not close.
std::optional<size_t> groupLength(std::string_view text) {
    // A stack of the closers still awaited, innermost last. For "[1, (2)] x" it grows to two
    // entries, the ')' at index 6 pops one, and the ']' at index 7 empties it, giving length 8.
    std::vector<char> expected;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Steps over the escaped character, so that \" inside quotes does not end the quoted
            // part.
            if (c == '\\' && i + 1 < text.size()) ++i;
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        else if (const char close = closerOf(c)) expected.push_back(close);
        else if (!expected.empty() && c == expected.back()) {
            // Only the closer of the innermost open bracket gets here; the group ends when the
            // last awaited closer is popped.
            expected.pop_back();
            if (expected.empty()) return i + 1;
        }
    }
    return std::nullopt;
}

// The text of a double-quoted string that text begins with, and its length with the quotes.
std::optional<std::pair<std::string, size_t>> quotedString(std::string_view text) {
    std::string out;
    // Starts at 1 because callers have already seen the opening quote at 0.
    for (size_t i = 1; i < text.size(); ++i) {
        // Only \" is an escape; a backslash before anything else is kept as text. The input "a\"b"
        // with its outer quotes yields a"b and length 6.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            out.push_back('"');
            ++i;
        } else if (text[i] == '"') {
            return std::make_pair(std::move(out), i + 1);
        } else {
            out.push_back(text[i]);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> listElements(std::string_view text) {
    text = trim(text);
    if (!text.empty() && (text.front() == '[' || text.front() == '{')) {
        // The outer brackets are removed only if the group they open spans the whole text. "[1,
        // 2][3]" has a first group of 6 characters out of 9 and is refused.
        const auto length = groupLength(text);
        if (!length || *length != text.size()) return std::nullopt;
        text = trim(text.substr(1, text.size() - 2));
    }
    std::vector<std::string> out;
    // Each pass takes one element and at most one comma after it, so the text shrinks every time.
    // "a,,b" gives "a", an empty element and "b", while a comma at the end adds nothing.
    while (!text.empty()) {
        size_t length = 0;
        std::string element;
        if (text.front() == '"') {
            const auto q = quotedString(text);
            if (!q) return std::nullopt;
            element = q->first;
            length = q->second;
        } else if (closerOf(text.front())) {
            const auto g = groupLength(text);
            if (!g) return std::nullopt;
            length = *g;
            // An inner group keeps its brackets, so the element's own parser can read it as a list
            // again: "[[1, 2], [3]]" gives "[1, 2]" and "[3]".
            element = std::string(text.substr(0, length));
        } else {
            // find_first_of gives npos for the last element, and the minimum turns that into the
            // rest of the text.
            length = std::min(text.find_first_of(", \t"), text.size());
            element = std::string(text.substr(0, length));
        }
        out.push_back(std::move(element));
        text = trim(text.substr(length));
        if (!text.empty() && text.front() == ',') text = trim(text.substr(1));
    }
    return out;
}

std::string resultText(bool value) { return value ? "True" : "False"; }

std::string resultText(double value) {
    char buffer[64];
    // Without a precision argument, to_chars writes the fewest digits that read back as the same
    // value, so 2.0 becomes "2". Integer results of commands, widened to double, therefore print
    // without a decimal point.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

}  // namespace detail

std::optional<bool> CommandParam<bool>::parse(std::string_view text) {
    text = detail::trim(text);
    // Whole words are compared in any case, and text in neither list is a failed conversion rather
    // than false. That lets the matching move on to another overload.
    for (const char* yes : {"true", "1", "yes", "on"})
        if (detail::equalsNoCase(text, yes)) return true;
    for (const char* no : {"false", "0", "no", "off"})
        if (detail::equalsNoCase(text, no)) return false;
    return std::nullopt;
}

std::optional<engine::Vec2> CommandParam<engine::Vec2>::parse(std::string_view text) {
    // The brackets are optional here because listElements accepts a bare list: "[1, 2.5]" and
    // "1,2.5" both give x = 1 and y = 2.5. Any other number of elements fails.
    const auto elements = detail::listElements(text);
    if (!elements || elements->size() != 2) return std::nullopt;
    const auto x = detail::parseNumber<float>((*elements)[0]);
    const auto y = detail::parseNumber<float>((*elements)[1]);
    if (!x || !y) return std::nullopt;
    return engine::Vec2{*x, *y};
}

bool CmdMethodInfo::supported() const {
    // True for a method without parameters, since all_of holds on an empty range.
    return std::all_of(parameters.begin(), parameters.end(), [](const CmdParameterInfo& p) { return p.supported; });
}

// ---------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------

namespace {

struct Registry {
    std::map<std::string, std::vector<CmdMethodInfo>> methods;
    // These pointers are not owned. ConsoleCommandType::Of returns a function-level static, which
    // satisfies the need for a type to outlive its entry here.
    std::vector<const ConsoleCommandType*> types;  // every type added, for class.method
    void* provider = nullptr;                       // the last provider added
};

Registry& registry() {
    // Built on first use, so registering a command does not depend on the order in which globals
    // are initialised.
    static Registry r;
    return r;
}

bool isObjectMethod(std::string_view name) {
    for (const char* skipped : {"ToString", "Equals", "GetHashCode", "GetType"})
        if (name == skipped) return true;
    return false;
}

void rememberType(const ConsoleCommandType& type) {
    auto& types = registry().types;
    // Types are told apart by address. A second entry for the same type would make
    // FindStaticMethods return its methods twice.
    if (std::find(types.begin(), types.end(), &type) == types.end()) types.push_back(&type);
}

}  // namespace

std::map<std::string, std::vector<CmdMethodInfo>>& ConsoleCommands::consoleMethods() { return registry().methods; }

void ConsoleCommands::AddCommandProvider(void* instance, const ConsoleCommandType& type) {
    rememberType(type);
    // Each call replaces the previous provider here, but methods registered earlier keep the
    // instance stored in their own entry.
    registry().provider = instance;
    std::vector<std::string> leftOut;
    for (const CmdMethodInfo& method : type.methods()) {
        if (isObjectMethod(method.methodName)) continue;
        if (!method.supported()) {
            leftOut.push_back(type.name() + "." + method.declaration);
            continue;
        }
        // The type's table is shared by every registration of that type, so the instance is set on
        // a copy.
        CmdMethodInfo info = method;
        info.instance = method.isStatic ? nullptr : instance;
        auto& overloads = consoleMethods()[detail::lower(method.methodName)];
        // Adding the same provider again replaces its overloads instead of doubling them.
        std::erase_if(overloads, [&](const CmdMethodInfo& o) {
            // The instance is not compared: adding a second object of the same type takes over the
            // commands of the first. Methods of other types with the same name stay as further
            // overloads.
            return o.instanceType == info.instanceType && o.declaration == info.declaration;
        });
        overloads.push_back(std::move(info));
    }
    if (!leftOut.empty()) {
        std::string text = "WARNING!\n\nThe following console methods contain parameters with no supported conversion:\n\n";
        for (const std::string& name : leftOut) text += name + "\n";
        engine::Log::warning(text);
    }
}

void ConsoleCommands::AddCommandClass(const ConsoleCommandType& type) { rememberType(type); }

const std::vector<CmdMethodInfo>& ConsoleCommands::GetCommand(std::string_view name) {
    // A lookup that finds nothing still has to return a reference, so it needs an empty list that
    // outlives the call.
    static const std::vector<CmdMethodInfo> none;
    const auto it = consoleMethods().find(detail::lower(name));
    return it == consoleMethods().end() ? none : it->second;
}

void ConsoleCommands::Clear() {
    // Drops the stored pointers only; the provider objects themselves are left to their owners.
    registry() = Registry{};
}

std::vector<CmdMethodInfo> ConsoleCommands::FindStaticMethods(std::string_view className, std::string_view methodName) {
    std::vector<CmdMethodInfo> found;
    for (const ConsoleCommandType* type : registry().types) {
        if (!detail::equalsNoCase(type->name(), className)) continue;
        // Reads the type's own table, which still holds the methods with unsupported parameters,
        // so they have to be filtered out here as well.
        for (const CmdMethodInfo& method : type->methods())
            if (method.isStatic && method.supported() && detail::equalsNoCase(method.methodName, methodName))
                found.push_back(method);
    }
    return found;
}

// ---------------------------------------------------------------------------------------
// Reading a command line
// ---------------------------------------------------------------------------------------

CommandToken ConsoleCommands::ParseCommandParameter(std::string_view& text) {
    // Consumes from the caller's view: on return, text begins right after the parameter taken.
    // Blank text gives an empty string token, not an error.
    text = detail::trim(text);
    if (text.empty()) return std::string();
    const char first = text.front();
    if (first == '"') {
        auto quoted = detail::quotedString(text);
        if (!quoted) throw ConsoleCommandException("The quote of " + std::string(text) + " is not closed");
        // The view moves on by the length with quotes, while the token holds the text without
        // them.
        text.remove_prefix(quoted->second);
        return std::move(quoted->first);
    }
    if (first == '[' || first == '{' || first == '(') {
        const auto length = detail::groupLength(text);
        if (!length) throw ConsoleCommandException("The bracket of " + std::string(text) + " is not closed");
        const std::string_view group = text.substr(0, *length);
        text.remove_prefix(*length);
        // Round brackets are dropped and their content becomes a nested command. Square and curly
        // ones stay in the token, because the list and vector parsers look for them later.
        if (first == '(') return ConsoleCommandWrapper{std::string(detail::trim(group.substr(1, group.size() - 2)))};
        return std::string(group);
    }
    // A plain word ends only at a space, so quotes and brackets inside it are ordinary characters:
    // max(1,2) is a single word.
    size_t end = 0;
    while (end < text.size() && !detail::isSpace(text[end])) ++end;
    std::string word(text.substr(0, end));
    text.remove_prefix(end);
    return word;
}

std::vector<CommandToken> ConsoleCommands::SplitParams(std::string_view text) {
    std::vector<CommandToken> tokens;
    text = detail::trim(text);
    while (!text.empty()) {
        tokens.push_back(ParseCommandParameter(text));
        // Trimming before the next test keeps spaces at the end of the line from producing an
        // extra empty parameter.
        text = detail::trim(text);
    }
    return tokens;
}

bool ConsoleCommands::ParametersMatch(const CmdMethodInfo& method, const std::vector<std::string>& parameters,
                                      std::vector<std::any>& values) {
    // The caller reuses one vector for all overloads, so what an earlier failed match left behind
    // is cleared first. After a false result the contents are only partly filled and must not be
    // used.
    values.clear();
    if (method.parameters.size() != parameters.size()) return false;
    values.resize(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
        if (!method.parameters[i].convert(parameters[i], values[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Running a command
// ---------------------------------------------------------------------------------------

namespace {

std::string quotedName(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

std::string ConsoleCommands::Execute(std::string_view command, void* instance) {
    // The whole line is split before anything runs, so an unclosed quote or bracket raises before
    // any nested command has taken effect.
    std::vector<CommandToken> tokens = SplitParams(command);
    std::string name;
    if (!tokens.empty()) {
        // A nested command in first place is not run; its text in parentheses becomes the name to
        // look up.
        if (const auto* word = std::get_if<std::string>(&tokens.front())) name = detail::lower(*word);
        else name = "(" + detail::lower(std::get<ConsoleCommandWrapper>(tokens.front()).command) + ")";
    }
    std::vector<std::string> parameters;
    for (size_t i = 1; i < tokens.size(); ++i) {
        // Nested commands run left to right, innermost first, and before the outer name is looked
        // up, so their effects remain even if the outer command turns out to be unknown. Each
        // result is passed on as one parameter and is not split at its spaces.
        if (const auto* nested = std::get_if<ConsoleCommandWrapper>(&tokens[i])) parameters.push_back(Execute(nested->command, instance));
        else parameters.push_back(std::get<std::string>(tokens[i]));
    }

    // A copy, because class-level methods may be appended below, and so that a command which
    // changes the registry while it runs does not disturb this loop.
    std::vector<CmdMethodInfo> overloads = GetCommand(name);
    // Text is needed on both sides of the dot. "gmcommand.version" has it at index 9, giving class
    // "gmcommand" and method "version".
    if (const size_t dot = name.find('.'); dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
        for (CmdMethodInfo& found : FindStaticMethods(name.substr(0, dot), name.substr(dot + 1)))
            overloads.push_back(std::move(found));
    }
    if (overloads.empty()) throw ConsoleCommandException("Unknown command " + quotedName(name));

    std::vector<std::any> values;
    // The first overload that converts wins, in the order of registration. A string parameter
    // accepts any text, so a string overload registered ahead of an int one also takes "2".
    for (const CmdMethodInfo& overload : overloads) {
        if (!ParametersMatch(overload, parameters, values)) continue;
        void* target = overload.isStatic ? nullptr : overload.instance;
        if (!overload.isStatic && !target && instance && registry().provider == instance) target = instance;
        if (!overload.isStatic && !target) continue;  // no object to run the method on
        return overload.invoke(target, values);
    }
    // Lists the parameters after nested commands were replaced by their results, which shows what
    // the overloads were really matched against.
    std::string list;
    for (size_t i = 0; i < parameters.size(); ++i) list += (i ? ", " : "") + parameters[i];
    throw ConsoleCommandException("Could not find matching parameter list for command " + quotedName(name) +
                                  " with parameters [" + list + "].");
}

std::string ConsoleCommands::ExecuteCommand(std::string_view command, void* instance) {
    try {
        return Execute(command, instance);
    } catch (const ConsoleCommandException& e) {
        // Other exception types, such as one thrown by a command's own handler, pass through to
        // the caller. A failure in a nested command ends the whole line and gives a single error
        // text.
        return std::string("ERROR: ") + e.what();
    }
}

std::string ConsoleCommands::ExecuteCommand(std::string_view command) {
    // Logged before running, so the command line comes ahead of whatever the command itself writes
    // to the log.
    engine::Log::info("Execute:" + std::string(command));
    return ExecuteCommand(command, registry().provider);
}

// ---------------------------------------------------------------------------------------
// Help
// ---------------------------------------------------------------------------------------

namespace {

std::string overloadHelp(const CmdMethodInfo& method) {
    std::string text = "> " + method.declaration + "\n";
    // Empty descriptions are skipped so that they leave no blank indented lines.
    if (!method.briefDescription.empty()) text += "    " + method.briefDescription + "\n";
    if (!method.detailDescription.empty()) text += "    " + method.detailDescription + "\n";
    return text;
}

}  // namespace

std::string ConsoleCommands::GetAllCommandHelps() {
    std::string text = "-----------------------\n";
    for (const auto& [name, overloads] : consoleMethods())  // a std::map: sorted by name
        for (const CmdMethodInfo& method : overloads) text += overloadHelp(method);
    return text;
}

std::string ConsoleCommands::GetCommandHelp(std::string_view name) {
    // The name is matched in any case through GetCommand, and the reference stays valid here
    // because nothing below changes the registry.
    const std::vector<CmdMethodInfo>& overloads = GetCommand(name);
    if (overloads.empty()) return "Command " + quotedName(name) + " not found.";
    std::string text = "-------------------------------------------------\n";
    for (const CmdMethodInfo& method : overloads) text += overloadHelp(method);
    return text;
}

}  // namespace Brantle::GMConsole
