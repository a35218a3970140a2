// A shared library opened while the game runs rather than when it starts: for a library that
// only one rarely used feature needs (the beat tracker of the music import), so that every
// start of the game does not pay for loading it and everything it brings with it.
//
//     std::string why;
//     auto lib = engine::SharedLibrary::open("libaubio.so.5", why);   // null: why says what failed
//     void* f = lib->symbol("new_aubio_tempo", why);                   // null: why says what failed
//
// An opened library stays loaded until its SharedLibrary goes; symbols taken from it are valid
// as long. Thread-safe (the system's loader is).
#pragma once

#include <memory>
#include <string>

namespace engine {

class SharedLibrary {
public:
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The library by its file name (found the way the system finds the libraries a program
    // needs) or path; null, with what the system's loader said in `error`, when it cannot be
    // loaded.
    static std::unique_ptr<SharedLibrary> open(const std::string& name, std::string& error);

    // The address of a function or variable of the library; null, with the reason in `error`,
    // when the library has no such symbol.
    void* symbol(const char* name, std::string& error) const;

    const std::string& name() const { return _name; }

private:
    SharedLibrary(std::string name, void* handle) : _name(std::move(name)), _handle(handle) {}
    std::string _name;
    void* _handle = nullptr;
};

}  // namespace engine
