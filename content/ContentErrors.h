// The errors the content library raises. The reader wraps every cause in "Midi Failed to Load!"
// (the cause stays reachable as the nested exception); decryption raises CryptoError.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace Quillon::Synth::BinaryContent {

// The general load error: its message is always "Midi Failed to Load!", the cause is nested.
class MidiLoadError : public std::runtime_error {
public:
    MidiLoadError() : std::runtime_error("Midi Failed to Load!") {}
};

// A malformed number in the data ("Invalid Var Int").
class MidiFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Quillon::Synth::BinaryContent

namespace Quillon::Content {

// Decryption or key setup failed (damaged data, wrong key, missing content secrets).
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "outer" followed by each nested cause: "Midi Failed to Load! (cause: Invalid Var Int)".
std::string describeError(const std::exception& error);

}  // namespace Quillon::Content
