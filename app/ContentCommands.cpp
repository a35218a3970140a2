// The chart tools: pack (encrypt a MIDI chart for the game), unpack (decrypt one) and notes (print
// the notes the game generates from a chart). Their arguments are read with CLI11: a wrong one
// is a usage error (exit status 2, the reason and a usage line); a command that fails prints the
// reason and exits with status 1. An output file is written whole or not at all.
#include "app/ContentCommands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <system_error>

#include <CLI/CLI.hpp>

#include "content/ContentErrors.h"
#include "content/CryptoHelper.h"
#include "content/NoteGeneration.h"
#include "engine/platform/Paths.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Quillon::Data::Difficulty;
using Quillon::Data::NoteList;

// A failure with the text to print.
struct CommandError {
    std::string message;
};

Bytes readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CommandError{"cannot open " + path + ": " + std::error_code(errno, std::generic_category()).message()};
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw CommandError{"cannot read " + path};
    return bytes;
}

// Writes beside the target and renames, so a failed write never leaves half a file.
void writeWholeFile(const std::string& path, const Bytes& bytes) {
    const fs::path target(path);
    const fs::path temp = target.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw CommandError{"cannot write " + path};
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw CommandError{"cannot write " + path + ": " + ec.message()};
    }
}

// Refuses to ship a chart the game could not read or time: the same generation the game runs.
void checkChart(const Bytes& midi) {
    std::optional<std::string> error;
    Quillon::Data::ContentNoteGenerator().GenerateNotes(std::span<const uint8_t>(midi), Difficulty::Easy, nullptr,
                                                         nullptr, [&](const std::string& message) { error = message; });
    if (error) throw CommandError{*error};
}

int pack(const std::vector<std::string>& a, std::ostream& err) {
    const Bytes midi = readWholeFile(a[0]);
    checkChart(midi);
    writeWholeFile(a[1], Quillon::Content::CryptoHelper::EnCryptContentFile(midi));
    return 0;
}

int unpack(const std::vector<std::string>& a, std::ostream& err) {
    writeWholeFile(a[1], Quillon::Content::CryptoHelper::DeCryptContentFile(readWholeFile(a[0])));
    return 0;
}

// Shortest text that reads back to the same single-precision value.
std::string formatFloat(float value) {
    char buf[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    return buf;
}

void printNotes(const NoteList& notes, std::ostream& out) {
    out << "[";
    for (size_t i = 0; i < notes.size(); ++i) {
        const auto& n = notes[i];
        out << (i ? ",\n " : "\n ") << "{\"noteOrder\": " << n.noteOrder << ", \"timeAppear\": " << formatFloat(n.timeAppear)
            << ", \"duration\": " << formatFloat(n.duration) << ", \"nodeID\": " << n.nodeID
            << ", \"stringIndex\": " << n.stringIndex << ", \"type\": \"" << Quillon::Data::noteDataTypeName(n.type)
            << "\"}";
    }
    out << (notes.empty() ? "]\n" : "\n]\n");
}

int notes(const std::vector<std::string>& a, Difficulty difficulty, std::ostream& out, std::ostream& err) {
    const Bytes content = readWholeFile(a[0]);
    std::optional<NoteList> result;
    std::optional<std::string> error;
    Quillon::Data::NoteGeneration::LoadFileContent(
        content, difficulty, [&](NoteList list) { result = std::move(list); },
        [&](const std::string& message) { error = message; });
    if (error || !result) throw CommandError{error.value_or("no notes were generated")};
    printNotes(*result, out);
    return 0;
}

// What a command line of a chart tool gave. A command with options of its own adds its fields.
struct Arguments {
    std::vector<std::string> files;  // the command's file arguments, in order
    std::string difficulty = "Easy";
    std::string assets;
};

std::string difficultyList() {
    std::string out;
    for (int i = 0; i < static_cast<int>(Difficulty::NUM_TYPE); ++i)
        out += (i ? ", " : "") + std::string(Quillon::Data::difficultyName(static_cast<Difficulty>(i)));
    return out;
}

// Required file arguments, read into a.files in this order.
void fileArguments(CLI::App& cli, Arguments& a, std::initializer_list<const char*> names) {
    a.files.resize(names.size());
    size_t i = 0;
    for (const char* name : names) cli.add_option(name, a.files[i++])->required();
}

void difficultyOption(CLI::App& cli, Arguments& a) {
    cli.add_option("--difficulty", a.difficulty, "the difficulty whose notes to print (default Easy)")
        ->type_name("NAME")
        ->check(CLI::Validator(
            [](std::string& name) {
                return Quillon::Data::difficultyFromName(name)
                           ? std::string()
                           : "unknown difficulty \"" + name + "\"; expected one of " + difficultyList();
            },
            "NAME"));
}

// One chart tool. Adding one is a row of kCommands: its name, its arguments as the usage line
// shows them, the arguments CLI11 reads for it (into Arguments), and what it does with them.
// Every command also takes --assets DIR; isContentCommand() knows every row.
struct Command {
    const char* name;
    const char* usage;  // "IN.mid OUT.bin"
    void (*define)(CLI::App& cli, Arguments& a);
    int (*run)(const Arguments& a, std::ostream& out, std::ostream& err);
};

const Command kCommands[] = {
    {"pack", "IN.mid OUT.bin", [](CLI::App& cli, Arguments& a) { fileArguments(cli, a, {"IN.mid", "OUT.bin"}); },
     [](const Arguments& a, std::ostream&, std::ostream& err) { return pack(a.files, err); }},
    {"unpack", "IN.bin OUT.mid", [](CLI::App& cli, Arguments& a) { fileArguments(cli, a, {"IN.bin", "OUT.mid"}); },
     [](const Arguments& a, std::ostream&, std::ostream& err) { return unpack(a.files, err); }},
    {"notes", "FILE.bin [--difficulty NAME]",
     [](CLI::App& cli, Arguments& a) {
         fileArguments(cli, a, {"FILE.bin"});
         difficultyOption(cli, a);
     },
     [](const Arguments& a, std::ostream& out, std::ostream& err) {
         return notes(a.files, *Quillon::Data::difficultyFromName(a.difficulty), out, err);
     }},
};

const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// CLI11's message in the words of the rest of the command line.
std::string describe(const CLI::ParseError& e) {
    std::string message = e.what();
    if (message.find(" required ") != std::string::npos && message.find(" missing") != std::string::npos)
        return message.substr(0, message.find(':')) + " needs a value";
    return message;
}

}  // namespace

const char* contentCommandsUsage() {
    return "Chart tools:\n"
           "  beat-kitchen pack IN.mid OUT.bin      check a MIDI chart and encrypt it for\n"
           "                                        the game\n"
           "  beat-kitchen unpack IN.bin OUT.mid    decrypt a chart back to MIDI\n"
           "  beat-kitchen notes FILE.bin [--difficulty NAME]\n"
           "                                        print the chart's notes as a JSON array\n"
           "                                        (NAME: SuperEasy, Easy (default),\n"
           "                                        Normal, Advanced, SuperHard, in any\n"
           "                                        case)\n"
           "  Each takes --assets DIR to read the content settings from another assets\n"
           "  folder. A wrong argument is refused with exit status 2; a command that fails\n"
           "  says why on stderr and exits with status 1.\n";
}

bool isContentCommand(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string command = argv[1];
    return findCommand(command) || command == "--help-content";
}

int runContentCommand(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return runContentCommand(args, std::cout, std::cerr);
}

int runContentCommand(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
    if (argsIn.empty() || argsIn[0] == "--help-content") {
        out << contentCommandsUsage();
        return 0;
    }
    const Command* command = findCommand(argsIn[0]);
    const std::string usageLine = std::string("usage: beat-kitchen ") + argsIn[0] + " " +
                                  (command ? command->usage : "...") + " [--assets DIR]";
    if (!command) {
        err << "beat-kitchen: unknown command " << argsIn[0] << "\n" << contentCommandsUsage();
        return 2;
    }

    Arguments a;
    CLI::App cli{"", std::string("beat-kitchen ") + command->name};
    cli.set_help_flag("-h,--help", "print this help and exit");
    cli.allow_extras(true);  // reported below, by name
    command->define(cli, a);
    cli.add_option("--assets", a.assets, "read the content settings from another assets folder")
        ->type_name("DIR")
        ->check(contentAssetsFolder());
    try {
        std::vector<std::string> rest(argsIn.rbegin(), argsIn.rend() - 1);  // CLI11 reads them back to front
        cli.parse(rest);
        if (const auto extra = cli.remaining(); !extra.empty()) {
            const std::string& first = extra.front();
            err << "beat-kitchen " << command->name << ": "
                << (first.size() > 1 && first[0] == '-' ? "unknown option '" + first.substr(0, first.find('=')) + "'"
                                                        : "unexpected argument '" + first + "'")
                << "\n" << usageLine << "\n";
            return 2;
        }
    } catch (const CLI::CallForHelp&) {
        out << usageLine << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "beat-kitchen " << command->name << ": " << describe(e) << "\n" << usageLine << "\n";
        return 2;
    }

    try {
        if (!a.assets.empty()) engine::Paths::setAssetsDir(a.assets);
        return command->run(a, out, err);
    } catch (const CommandError& e) {
        err << e.message << "\n";
    } catch (const std::exception& e) {
        err << Quillon::Content::describeError(e) << "\n";
    }
    return 1;
}

CLI::Validator contentAssetsFolder() {
    return CLI::Validator(
        [](std::string& dir) {
            const std::string problem = engine::Paths::assetsFolderProblem(dir, "BuildGame/Secrets.json");
            return problem.empty() ? problem : problem + "; expected an assets folder with its content settings";
        },
        "DIR");
}

}  // namespace app
