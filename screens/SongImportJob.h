// One import of a music file dropped on the song list, run on a worker so no frame waits for it:
// the worker updates the stage and the fraction done, which the song list reads each frame for
// its progress bar; the result (or the reason it failed) arrives on the main thread through
// engine::Requests::runAsync, on the frame clock.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "songimport/SongImport.h"

class SongImportJob {
public:
    using Done = std::function<void(const SongImportJob&)>;

    // Starts importing musicPath into the player's songs (data folder). Main thread.
    static std::shared_ptr<SongImportJob> start(const std::string& musicPath, Done done);

    const std::string& musicPath() const { return _musicPath; }
    // Worker-written, read on the main thread: 0..1 and the stage ("read", "analyse", "chart", "pack").
    float progress() const { return _progress.load(std::memory_order_relaxed); }
    const char* stage() const { return _stage.load(std::memory_order_relaxed); }
    // Set when the job is done (main thread): the result, or the error text naming the file.
    bool done() const { return _done; }
    const std::optional<songimport::ImportResult>& result() const { return _result; }
    const std::string& error() const { return _error; }

private:
    std::string _musicPath;
    std::atomic<float> _progress{0.0f};
    std::atomic<const char*> _stage{"read"};
    bool _done = false;
    // Written by the worker, read only after runAsync's completion.
    std::optional<songimport::ImportResult> _result;
    std::string _error;
};
