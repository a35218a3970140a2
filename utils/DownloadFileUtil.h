// One download by URL with progress reports, a stall time-out and retries, run as a routine of
// this behaviour (found in the scene or made on first use, then kept across scene loads).
//
// Each attempt polls its request once per frame. A poll that sees no progress since the last
// one (the first poll at progress 0 counts) adds one to a stall count; more than
// secondTimeout × 10 such polls in a row fail the attempt (time-out 5: the 51st), and every
// 21st such poll pauses 0.05 s first. A failed attempt (stalled, or finished with an error) is
// tried again at once up to maxRetry times (default 3: four tries in all); then the result
// callback gets none. A download refused for its size is not tried again. A finished request is handed to the result callback and, with
// isCacheWWW, kept by the resource loader, which answers the next download of that URL at once.
//
// The stall limit counts polls, not seconds: at 60 frames a second, 51 polls are 0.85 s plus
// the pauses. Main thread.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "utils/Singleton.h"
#include "utils/WebRequest.h"

namespace Quillon::Utils {

class DownloadFileUtil : public SingletonMono<DownloadFileUtil> {
public:
    using ResultCallback = std::function<void(WebRequestRef request)>;  // none: failed
    using ProgressCallback = std::function<void(float progress)>;

    void OnDownloadFile(const std::string& url, ResultCallback resultCallback, ProgressCallback processCallback,
                        float secondTimeout, bool isCacheWWW, int maxRetry = 3, float wait = 0);
    engine::Routine OnDownloadFileRoutine(std::string url, ResultCallback resultCallback,
                                          ProgressCallback processCallback, float secondTimeout, bool isCacheWWW,
                                          int maxRetry, int retryCount = 0, float wait = 0);
    void RetryAttempDownloadFile(const std::string& url, ResultCallback resultCallback,
                                 ProgressCallback processCallback, float secondTimeout, bool isCacheWWW, int maxRetry,
                                 int retryCount);

    // Attempts started so far (the first tries and the retries): tests and the benchmarks.
    static long Attempts() { return s_attempts; }

    static constexpr int kFreezeEvery_polls = 21;
    static constexpr float kFreezePause_sec = 0.05f;

protected:
    void start() override;

private:
    static inline long s_attempts = 0;
};

}  // namespace Quillon::Utils
