// The chart tools: pack (encrypt a MIDI chart for the game), unpack (decrypt one) and notes (print
// the notes the game generates from a chart). Failures print the reason and exit with status 1;
// an output file is written whole or not at all.
#include "app/ContentCommands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <system_error>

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

// Pulls "--name VALUE" out of args; nullopt when absent. A missing value is an error.
std::optional<std::string> takeOption(std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) throw CommandError{name + " needs a value"};
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return value;
    }
    return std::nullopt;
}

int usageError(const std::string& message, std::ostream& err) {
    err << message << "\n\n" << contentCommandsUsage();
    return 1;
}

}  // namespace

const char* contentCommandsUsage() {
    return "Chart tools:\n"
           "  beat-kitchen pack IN.mid OUT.bin         check a MIDI chart and encrypt it for the game\n"
           "  beat-kitchen unpack IN.bin OUT.mid       decrypt a chart back to MIDI\n"
           "  beat-kitchen notes FILE.bin [--difficulty NAME]\n"
           "                                           print the chart's notes as a JSON array\n"
           "                                           (NAME: SuperEasy, Easy (default), Normal,\n"
           "                                           Advanced, SuperHard)\n"
           "  Each takes --assets DIR to read the content settings from another assets folder.\n"
           "  On failure the reason goes to stderr and the exit status is 1.\n";
}

bool isContentCommand(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string command = argv[1];
    return command == "pack" || command == "unpack" || command == "notes" || command == "--help-content";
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
    std::vector<std::string> args(argsIn.begin() + 1, argsIn.end());
    const std::string& command = argsIn[0];
    try {
        if (auto assets = takeOption(args, "--assets")) engine::Paths::setAssetsDir(*assets);
        Difficulty difficulty = Difficulty::Easy;
        if (command == "notes") {
            if (auto name = takeOption(args, "--difficulty")) {
                auto parsed = Quillon::Data::difficultyFromName(*name);
                if (!parsed) return usageError("unknown difficulty \"" + *name + "\"", err);
                difficulty = *parsed;
            }
        }
        const size_t wanted = command == "notes" ? 1 : 2;
        if (args.size() != wanted) return usageError(command + ": wrong number of arguments", err);
        if (command == "pack") return pack(args, err);
        if (command == "unpack") return unpack(args, err);
        if (command == "notes") return notes(args, difficulty, out, err);
        return usageError("unknown command " + command, err);
    } catch (const CommandError& e) {
        err << e.message << "\n";
    } catch (const std::exception& e) {
        err << Quillon::Content::describeError(e) << "\n";
    }
    return 1;
}

}  // namespace app
