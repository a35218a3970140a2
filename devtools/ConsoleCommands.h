// The console's command registry: commands are methods of provider objects, typed as their
// names in lower case, with overloads told apart by their parameters, which are parsed from
// text into the methods' own types. A parameter in parentheses is a command of its own, run
// first, whose result text stands in its place:
//
//     quality 2                 → GMCommand::Quality(2)
//     help                      → GMCommand::Help()
//     help quality              → GMCommand::Help("quality")
//     help (checkquality)       → GMCommand::Help(<result of checkquality>)
//     gmcommand.version         → the class-level method Version of GMCommand
//
// A provider type describes its commands once, in a table (the names, parameter types and
// handlers that a run-time type inspection would find):
//
//     struct Tools {
//         std::string Echo(std::string text) { return text; }
//         static void DescribeCommands(CommandTable<Tools>& t) {
//             t.method("Echo", &Tools::Echo, "Says the text back", {"text"});
//         }
//     };
//     ConsoleCommands::AddCommandProvider(&tools, ConsoleCommandType::Of<Tools>());
//
// Parameter types that convert from text: std::string, bool ("true"/"false", "1"/"0",
// "yes"/"no", "on"/"off"), int, long, float, double, engine::Vec2 ("[x, y]", "x,y"), a
// std::vector of any of these ("[1, 2, 3]", "{a b c}"), and any type with a TextConverter<T>
// specialisation. A method with another parameter type is left out, and the names of the
// methods left out are reported as one warning when the provider is added.
//
// Main thread (the console and the command line's --gm-exec run commands on it).
#pragma once

#include <any>
#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Math.h"

namespace Brantle::GMConsole {

// A command name that is not registered, parameters no overload takes, or a command line
// that cannot be read (an unclosed quote or bracket).
class ConsoleCommandException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A nested command given as a parameter: "(checkquality)" holds "checkquality".
struct ConsoleCommandWrapper {
    std::string command;
    bool operator==(const ConsoleCommandWrapper&) const = default;
};

// One parameter as read from the command line: plain text (quotes removed) or a nested command.
using CommandToken = std::variant<std::string, ConsoleCommandWrapper>;

// ---------------------------------------------------------------------------------------
// Conversions from text
// ---------------------------------------------------------------------------------------

// Specialise for a type of your own to make it a parameter type:
//     template <> struct TextConverter<Colour> {
//         static constexpr const char* name = "Colour";
//         static std::optional<Colour> parse(std::string_view text);
//     };
template <class T>
struct TextConverter;

namespace detail {

std::string_view trim(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string lower(std::string_view text);
// The elements of a list written "[a, b]", "{a b}" or "a, b" (quotes and inner brackets kept
// whole); none when the brackets do not close.
std::optional<std::vector<std::string>> listElements(std::string_view text);
// Text of a result: "True"/"False", numbers in their shortest form.
std::string resultText(bool value);
std::string resultText(double value);

template <class T>
std::optional<T> parseNumber(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace detail

// What a parameter type is called in the help, and how it is read; `supported` is false for
// types that cannot be read from text.
template <class T, class = void>
struct CommandParam {
    static constexpr bool supported = false;
    static std::string name() { return "unsupported"; }
    static std::optional<T> parse(std::string_view) { return std::nullopt; }
};

template <>
struct CommandParam<std::string> {
    static constexpr bool supported = true;
    static std::string name() { return "string"; }
    static std::optional<std::string> parse(std::string_view text) { return std::string(text); }
};

template <>
struct CommandParam<bool> {
    static constexpr bool supported = true;
    static std::string name() { return "bool"; }
    static std::optional<bool> parse(std::string_view text);
};

template <class T>
struct CommandParam<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool supported = true;
    static std::string name() {
        if constexpr (std::is_same_v<T, float>) return "float";
        else if constexpr (std::is_same_v<T, double>) return "double";
        else if constexpr (std::is_same_v<T, int>) return "int";
        else if constexpr (std::is_same_v<T, long>) return "long";
        else return "number";
    }
    static std::optional<T> parse(std::string_view text) { return detail::parseNumber<T>(text); }
};

template <>
struct CommandParam<engine::Vec2> {
    static constexpr bool supported = true;
    static std::string name() { return "Vector2"; }
    static std::optional<engine::Vec2> parse(std::string_view text);
};

template <class T>
struct CommandParam<std::vector<T>, std::enable_if_t<CommandParam<T>::supported>> {
    static constexpr bool supported = true;
    static std::string name() { return CommandParam<T>::name() + "[]"; }
    static std::optional<std::vector<T>> parse(std::string_view text) {
        const auto elements = detail::listElements(text);
        if (!elements) return std::nullopt;
        std::vector<T> out;
        out.reserve(elements->size());
        for (const std::string& e : *elements) {
            auto value = CommandParam<T>::parse(e);
            if (!value) return std::nullopt;
            out.push_back(std::move(*value));
        }
        return out;
    }
};

template <class T>
struct CommandParam<T, std::void_t<decltype(TextConverter<T>::parse(std::string_view{}))>> {
    static constexpr bool supported = true;
    static std::string name() { return TextConverter<T>::name; }
    static std::optional<T> parse(std::string_view text) { return TextConverter<T>::parse(text); }
};

// ---------------------------------------------------------------------------------------
// Registered methods
// ---------------------------------------------------------------------------------------

struct CmdParameterInfo {
    std::string typeName;
    std::string name;
    bool supported = true;
    // Reads the text into the parameter's type; false when it cannot.
    std::function<bool(std::string_view text, std::any& value)> convert;
};

struct CmdMethodInfo {
    std::string className;
    std::string methodName;
    bool isStatic = false;
    // The provider the method runs on (none for class-level methods).
    void* instance = nullptr;
    std::type_index instanceType = typeid(void);
    std::vector<CmdParameterInfo> parameters;
    std::function<std::string(void* instance, std::vector<std::any>& args)> invoke;
    std::string declaration;       // "Quality(int value)"
    std::string briefDescription;  // one line
    std::string detailDescription; // the method's detail text (CmdDetail), may be empty

    bool supported() const;
};

// The commands of one provider type, as its DescribeCommands table lists them.
class ConsoleCommandType {
public:
    template <class T>
    static const ConsoleCommandType& Of();

    const std::string& name() const { return _name; }
    std::type_index type() const { return _type; }
    const std::vector<CmdMethodInfo>& methods() const { return _methods; }

private:
    template <class T>
    friend class CommandTable;
    ConsoleCommandType(std::string name, std::type_index type) : _name(std::move(name)), _type(type) {}
    std::string _name;
    std::type_index _type;
    std::vector<CmdMethodInfo> _methods;
};

template <class T>
class CommandTable {
public:
    explicit CommandTable(ConsoleCommandType& type) : _type(type) {}

    // An instance method. paramNames name the parameters in the help.
    template <class R, class... A>
    CommandTable& method(std::string name, R (T::*m)(A...), std::string brief,
                         std::initializer_list<const char*> paramNames = {}, std::string detail = "") {
        CmdMethodInfo info = describe<R, A...>(std::move(name), std::move(brief), paramNames, std::move(detail));
        info.isStatic = false;
        info.invoke = [m](void* instance, std::vector<std::any>& args) {
            return call<R, A...>(args, std::index_sequence_for<A...>{},
                                 [&](auto&&... a) { return (static_cast<T*>(instance)->*m)(std::forward<decltype(a)>(a)...); });
        };
        _type._methods.push_back(std::move(info));
        return *this;
    }

    // A class-level method (found under its own name and as "class.method").
    template <class R, class... A>
    CommandTable& staticMethod(std::string name, R (*f)(A...), std::string brief,
                               std::initializer_list<const char*> paramNames = {}, std::string detail = "") {
        CmdMethodInfo info = describe<R, A...>(std::move(name), std::move(brief), paramNames, std::move(detail));
        info.isStatic = true;
        info.invoke = [f](void*, std::vector<std::any>& args) {
            return call<R, A...>(args, std::index_sequence_for<A...>{},
                                 [&](auto&&... a) { return f(std::forward<decltype(a)>(a)...); });
        };
        _type._methods.push_back(std::move(info));
        return *this;
    }

private:
    template <class A>
    static CmdParameterInfo parameter(const char* name) {
        using P = std::decay_t<A>;
        CmdParameterInfo p;
        p.typeName = CommandParam<P>::name();
        p.name = name ? name : "";
        p.supported = CommandParam<P>::supported;
        p.convert = [](std::string_view text, std::any& value) {
            auto parsed = CommandParam<P>::parse(text);
            if (!parsed) return false;
            value = std::move(*parsed);
            return true;
        };
        return p;
    }

    template <class R, class... A>
    CmdMethodInfo describe(std::string name, std::string brief, std::initializer_list<const char*> paramNames,
                           std::string detail) {
        CmdMethodInfo info;
        info.className = _type._name;
        info.methodName = std::move(name);
        info.instanceType = typeid(T);
        const char* const* names = paramNames.begin();
        size_t i = 0;
        ((info.parameters.push_back(parameter<A>(i < paramNames.size() ? names[i] : nullptr)), ++i), ...);
        info.declaration = info.methodName + "(";
        for (size_t k = 0; k < info.parameters.size(); ++k) {
            const CmdParameterInfo& p = info.parameters[k];
            info.declaration += (k ? ", " : "") + p.typeName + (p.name.empty() ? "" : " " + p.name);
        }
        info.declaration += ")";
        info.briefDescription = std::move(brief);
        info.detailDescription = std::move(detail);
        return info;
    }

    template <class R, class... A, size_t... I, class F>
    static std::string call(std::vector<std::any>& args, std::index_sequence<I...>, F&& f) {
        if constexpr ((!CommandParam<std::decay_t<A>>::supported || ...)) {
            return {};  // never registered: AddCommandProvider leaves such methods out
        } else if constexpr (std::is_void_v<R>) {
            f(std::any_cast<std::decay_t<A>&>(args[I])...);
            return {};
        } else if constexpr (std::is_same_v<R, bool>) {
            return detail::resultText(f(std::any_cast<std::decay_t<A>&>(args[I])...));
        } else if constexpr (std::is_arithmetic_v<R>) {
            return detail::resultText(static_cast<double>(f(std::any_cast<std::decay_t<A>&>(args[I])...)));
        } else {
            return std::string(f(std::any_cast<std::decay_t<A>&>(args[I])...));
        }
    }

    ConsoleCommandType& _type;
};

template <class T>
const ConsoleCommandType& ConsoleCommandType::Of() {
    static const ConsoleCommandType type = [] {
        ConsoleCommandType t(T::kCommandClassName, typeid(T));
        CommandTable<T> table(t);
        T::DescribeCommands(table);
        return t;
    }();
    return type;
}

// ---------------------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------------------

class ConsoleCommands {
public:
    // Registers every method of the type under its lower-case name (except ToString, Equals,
    // GetHashCode and GetType), running on instance. Methods with a parameter type that text
    // cannot be converted to are left out and reported in one warning.
    static void AddCommandProvider(void* instance, const ConsoleCommandType& type);
    template <class T>
    static void AddCommandProvider(T* instance) {
        AddCommandProvider(static_cast<void*>(instance), ConsoleCommandType::Of<T>());
    }
    // Makes the class-level methods of a type findable as "class.method" without a provider.
    static void AddCommandClass(const ConsoleCommandType& type);

    // Every registered command: lower-case name → its overloads.
    static const std::map<std::string, std::vector<CmdMethodInfo>>& GetAllCommands() { return consoleMethods(); }
    // The overloads of one command (empty when there is none).
    static const std::vector<CmdMethodInfo>& GetCommand(std::string_view name);
    static std::string GetAllCommandHelps();
    static std::string GetCommandHelp(std::string_view name);

    // Runs the command and returns its result text; raises ConsoleCommandException for an
    // unknown name or parameters no overload takes. `instance` is the provider a method that
    // was registered without one runs on (when it is of the method's type).
    static std::string Execute(std::string_view command, void* instance);
    // As Execute, with a ConsoleCommandException turned into the result "ERROR: " + message.
    static std::string ExecuteCommand(std::string_view command, void* instance);
    // Writes "Execute:" + command to the engine log, then runs it on the registered provider.
    static std::string ExecuteCommand(std::string_view command);

    // The command line split into parameters; raises ConsoleCommandException when a quote or
    // bracket does not close.
    static std::vector<CommandToken> SplitParams(std::string_view text);
    // Takes one parameter off the front of text (after its leading spaces).
    static CommandToken ParseCommandParameter(std::string_view& text);
    // Converts the texts to the overload's parameter types; false when one does not convert or
    // the count differs.
    static bool ParametersMatch(const CmdMethodInfo& method, const std::vector<std::string>& parameters,
                                std::vector<std::any>& values);
    // The class-level methods named methodName (any case) of the registered type className.
    static std::vector<CmdMethodInfo> FindStaticMethods(std::string_view className, std::string_view methodName);

    // Forgets every command, type and provider (tests).
    static void Clear();

private:
    static std::map<std::string, std::vector<CmdMethodInfo>>& consoleMethods();
};

}  // namespace Brantle::GMConsole
