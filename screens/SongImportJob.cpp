// The song list's import worker; see SongImportJob.h.
#include "screens/SongImportJob.h"

#include <ctime>

#include "engine/core/SystemClock.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"

// The caller and both callbacks share ownership of the job, so it outlives a caller that lets go
// of it before the import ends.
std::shared_ptr<SongImportJob> SongImportJob::start(const std::string& musicPath, Done done) {
    auto job = std::make_shared<SongImportJob>();
    job->_musicPath = musicPath;
    // Everything the worker needs from the engine is read here, on the main thread.
    songimport::ImportRequest request;
    request.musicPath = musicPath;
    request.paths.dataDir = engine::Paths::dataDir();
    const std::tm now = engine::SystemClock::calendarTime();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    request.stamp = stamp;
    engine::Requests::runAsync(
        [job, request] {
            try {
                job->_result = songimport::importSong(request, [&job](const char* stage, double fraction) {
                    // Only the pointer is stored, so the stage text must outlive the job, as a
                    // string literal does. Stage and fraction are separate atomics: a frame may
                    // pair a new stage with the old fraction.
                    job->_stage.store(stage, std::memory_order_relaxed);
                    job->_progress.store(static_cast<float>(fraction), std::memory_order_relaxed);
                });
            } catch (const std::exception& e) {
                // _result stays empty when the import throws.
                job->_error = e.what();
            }
        },
        [job, done = std::move(done)] {
            // Set before the callback, which may ask done().
            job->_done = true;
            if (done) done(*job);
        });
    return job;
}
